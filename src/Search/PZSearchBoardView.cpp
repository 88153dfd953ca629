#include "Search/PZSearchBoardView.h"

#include "Platform/Bundle.h"
#include "Search/PZGlobalSearchResultItem.h"

#include <QHBoxLayout>

PZSearchBoardView::PZSearchBoardView(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchBoardCell"), true, false, parent)
    , m_more(new PZCursorButton(this))
    , m_progress(new PZSpinningIndicatorView(this))
{
    m_more->setFlat(true);
    m_more->setFixedSize(22, 22);
    m_more->setButtonCursor(QCursor(Qt::PointingHandCursor));
    m_progress->setFixedSize(16, 16);
    rowLayout()->addWidget(m_progress);
    rowLayout()->addWidget(m_more);
    showState(PZGlobalSearchResultItem::NoExpansion);
}

void PZSearchBoardView::showState(qint64 state)
{
    auto setImage = [this](const QString& name, const QString& fallback) {
        m_more->setProperty("imageName", name);
        const QPixmap pixmap = Bundle::pixmap(name);
        m_more->setIcon(QIcon(pixmap));
        m_more->setText(pixmap.isNull() ? fallback : QString());
    };
    switch (state) {
    case PZGlobalSearchResultItem::NoExpansion:
        m_more->hide();
        m_progress->stopAnimation();
        m_progress->hide();
        break;
    case PZGlobalSearchResultItem::Collapsed:
        setImage(QStringLiteral("search_collapse"), QStringLiteral("\u25b8"));
        m_more->show();
        m_progress->stopAnimation();
        m_progress->hide();
        break;
    case PZGlobalSearchResultItem::Searching:
        m_more->hide();
        m_progress->show();
        m_progress->startAnimation();
        break;
    case PZGlobalSearchResultItem::Expanded:
        setImage(QStringLiteral("search_expand"), QStringLiteral("\u25be"));
        m_more->show();
        m_progress->stopAnimation();
        m_progress->hide();
        break;
    default:
        break;
    }
}
