/*
 * Builds a section header with a bold title and a fold button, whose icon setExpanded chooses.
 */
#include "Search/PZSearchResultSectionCell.h"

#include "Search/PZSearchDisclosurePicture.h"

#include <QHBoxLayout>

PZSearchResultSectionCell::PZSearchResultSectionCell(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_expand(new PZCursorButton(this))
{
    setObjectName(QStringLiteral("SectionCell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    m_title->setTextFormat(Qt::PlainText);
    // A click on the title falls through to the header itself, while the button still gets its
    // own.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_expand->setFlat(true);
    m_expand->setFixedSize(20, 20);
    m_expand->setButtonCursor(QCursor(Qt::PointingHandCursor));
    // The stretch gives the title all spare width and keeps the button at the right.
    layout->addWidget(m_title, 1);
    layout->addWidget(m_expand);
}

// The constructor does not call this, so the button has no icon until the caller does. When no
// picture is shipped, the flag passed on draws the chevron down for expanded and right for folded.
void PZSearchResultSectionCell::setExpanded(bool expanded)
{
    const QString name = expanded ? QStringLiteral("search_collapse") : QStringLiteral("search_expand");
    m_expand->setProperty("imageName", name);
    m_expand->setText(QString());
    m_expand->setIcon(PZSearchDisclosurePicture::icon(name, expanded, 16));
    m_expand->setIconSize(QSize(16, 16));
}
