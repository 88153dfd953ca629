/*
 * Lays out one selectable row: picture at the left, text in the middle, check mark at the right
 * edge. Fixed places are set once; those that depend on the row's size follow in resizeEvent().
 */
#include "Transfer/PZSelectionTopicCellView.h"

#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/Bundle.h"

#include <QLabel>

PZSelectionTopicCellView::PZSelectionTopicCellView(QWidget* parent)
    : QWidget(parent)
    , m_coverImageView(new PZCoverImageView(this))
    , m_groupChatPicView(new UWGroupChatPicView(this))
    , m_selectedImageView(new QLabel(this))
    , m_textField(new QLabel(this))
{
    m_coverImageView->setGeometry(10, 6, 36, 36);
    m_groupChatPicView->setGeometry(10, 6, 36, 36);
    // Markup in the text is shown as typed.
    m_textField->setTextFormat(Qt::PlainText);
    m_selectedImageView->setScaledContents(true);
    setChecked(false);
}

void PZSelectionTopicCellView::setChecked(bool checked)
{
    m_checked = checked;
    m_selectedImageView->setPixmap(Bundle::pixmap(checked ? QStringLiteral("member_check_on") : QStringLiteral("member_check_off")));
}

void PZSelectionTopicCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_selectedImageView->setGeometry(width() - 34, (height() - 20) / 2, 20, 20);
    // A row 300 wide has text from 56 to 260 and the mark from 266; below 96 the text width stays
    // 0.
    m_textField->setGeometry(56, 0, std::max(0, width() - 96), height());
}
