/*
 * Lays out a meeting row by hand: title, time, host and duration, with a column on the right for
 * the buttons. All four buttons start hidden, and each one emits its own signal with the row's
 * binder id. Geometry depends on the row size alone, so relayout() runs at construction and on
 * each resize.
 */
#include "Popup/PZTimeLineTopicMeetCellView.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/LocalizedString.h"

#include <QFont>
#include <QPalette>

namespace {

constexpr int kButtonWidth = 64;

// The size change needs a parent font set in pixels, otherwise the inherited size is kept. An
// empty style leaves the label without a style sheet of its own.
QLabel* plainLabel(QWidget* parent, int pixelDelta, Qt::Alignment alignment, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QFont font = parent->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + pixelDelta);
    label->setFont(font);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// The key is the English title and is looked up for translation here. The button stays hidden
// until the row is known to need it.
PZButton* rowButton(const char* key, QWidget* parent)
{
    auto* button = new PZButton(localizedString(QString::fromUtf8(key)), parent);
    button->setTextColor(ColorPlenzo::plenzoWhiteColor());
    // White titles need a coloured face.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, ColorPlenzo::plenzoBlueColor());
    button->setPalette(palette);
    button->hide();
    return button;
}

}  // namespace

// In a row 320 wide the buttons start at 246, the title is 240 - 4 - 12 = 224 wide, and host and
// duration are 230. Those two lines leave the button column free even when no button shows.
PZTimeLineTopicMeetCellView::Frames PZTimeLineTopicMeetCellView::framesFor(const QSize& size)
{
    const int w = size.width();
    const int buttonLeft = w - kButtonWidth - 10;
    Frames f;
    f.updateTime = QRect(w - 80, 6, 70, 18);
    f.title = QRect(12, 6, f.updateTime.left() - 4 - 12, 18);
    f.host = QRect(12, 25, buttonLeft - 4 - 12, 16);
    f.duration = QRect(12, 42, buttonLeft - 4 - 12, 16);
    f.accept = QRect(buttonLeft, 27, kButtonWidth, 16);
    f.reject = QRect(buttonLeft, 45, kButtonWidth, 16);
    // Join covers 32 to 54 and so overlaps Accept, 27 to 43, and Reject, 45 to 61. Start shares
    // its rectangle. Show either the Accept and Reject pair, or one of Join and Start.
    f.join = QRect(buttonLeft, 32, kButtonWidth, 22);
    f.start = f.join;
    return f;
}

PZTimeLineTopicMeetCellView::PZTimeLineTopicMeetCellView(QWidget* parent)
    : QWidget(parent)
{
    m_title = plainLabel(this, 0, Qt::AlignLeft | Qt::AlignVCenter, QString());
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_updateTime = plainLabel(this, -2, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("color: #8a8a8a"));
    m_host = plainLabel(this, -1, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("color: #555555"));
    m_duration = plainLabel(this, -1, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("color: #555555"));
    m_accept = rowButton("Accept", this);
    m_reject = rowButton("Reject", this);
    m_join = rowButton("Join", this);
    m_start = rowButton("Start", this);
    // The handlers read m_boardId when clicked, so the id has to be set before the row can be
    // used, and a later change takes effect without reconnecting.
    connect(m_accept, &QAbstractButton::clicked, this, [this] { emit acceptClicked(m_boardId); });
    connect(m_reject, &QAbstractButton::clicked, this, [this] { emit rejectClicked(m_boardId); });
    connect(m_join, &QAbstractButton::clicked, this, [this] { emit joinClicked(m_boardId); });
    connect(m_start, &QAbstractButton::clicked, this, [this] { emit startClicked(m_boardId); });
    resize(kRowWidth, kRowHeight);
    // Needed besides the resize, whose event Qt delivers only before the widget is first shown.
    relayout();
}

void PZTimeLineTopicMeetCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places hidden buttons as well, so showing one later needs no new layout.
void PZTimeLineTopicMeetCellView::relayout()
{
    const Frames f = framesFor(size());
    m_title->setGeometry(f.title);
    m_updateTime->setGeometry(f.updateTime);
    m_host->setGeometry(f.host);
    m_duration->setGeometry(f.duration);
    m_accept->setGeometry(f.accept);
    m_reject->setGeometry(f.reject);
    m_join->setGeometry(f.join);
    m_start->setGeometry(f.start);
}
