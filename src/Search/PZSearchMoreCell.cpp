/*
 * Shows a centred button or, while loading, a spinner in its place; showProgress switches between
 * them.
 */
#include "Search/PZSearchMoreCell.h"

#include "Platform/LocalizedString.h"

#include <QHBoxLayout>

PZSearchMoreCell::PZSearchMoreCell(QWidget* parent)
    : QWidget(parent)
    , m_more(new QPushButton(this))
    , m_progress(new PZSpinningIndicatorView(this))
{
    setObjectName(QStringLiteral("SearchMoreCell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_more->setFlat(true);
    m_progress->setFixedSize(16, 16);
    // Equal stretches on both sides keep whichever widget is visible in the middle.
    layout->addStretch();
    layout->addWidget(m_more);
    layout->addWidget(m_progress);
    layout->addStretch();
    // Also gives the button its first text, which is set nowhere else.
    showProgress(false);
}

void PZSearchMoreCell::showProgress(bool progress)
{
    if (progress) {
        // Hidden while loading, the button cannot be clicked a second time.
        m_more->hide();
        m_progress->show();
        m_progress->startAnimation();
    } else {
        m_progress->stopAnimation();
        m_progress->hide();
        m_more->setText(localizedString(QStringLiteral("More...")));
        m_more->show();
    }
}
