/*
 * Places four buttons in a centred row and follows the pointer across them. Mouse events from the
 * bar and, through an event filter, from the buttons all end in pointerMovedTo(), which compares
 * the point with the current frames and the remembered state and emits signals only on a change.
 * The static functions hold the geometry and the names, free of any widget.
 */
#include "Popup/PZTimelineStatusBarView.h"

#include "Helpers/Views/PZCursorButton.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace {

constexpr int kButtonSize = 32;
constexpr int kButtonGap = 12;

}  // namespace

int PZTimelineStatusBarView::buttonAtPoint(const QList<QRect>& frames, const QPoint& point)
{
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).contains(point))
            return i;
    }
    return -1;
}

// The bounding rectangle, so the gaps between buttons belong to it. No frames give a null
// rectangle, which contains no point.
QRect PZTimelineStatusBarView::buttonsArea(const QList<QRect>& frames)
{
    QRect area;
    for (const QRect& frame : frames)
        area = area.united(frame);
    return area;
}

QList<QRect> PZTimelineStatusBarView::buttonFrames(const QSize& size)
{
    // For a bar of 400 by 40 the row is 4 * 32 + 3 * 12 = 164 wide, so left is 118, top is 4 and
    // the buttons start at 118, 162, 206 and 250.
    const int total = kButtonCount * kButtonSize + (kButtonCount - 1) * kButtonGap;
    const int left = (size.width() - total) / 2;
    const int top = (size.height() - kButtonSize) / 2;
    QList<QRect> frames;
    for (int i = 0; i < kButtonCount; ++i)
        frames.append(QRect(left + i * (kButtonSize + kButtonGap), top, kButtonSize, kButtonSize));
    return frames;
}

QString PZTimelineStatusBarView::imageName(int button, bool hover)
{
    // Indexed by the Button values, so the order must match the enum; the index is not checked.
    // The same goes for tipKey().
    static const char* const names[kButtonCount] = {"upload", "screencut", "record", "meet"};
    const QString name = QString::fromLatin1(names[button]);
    return hover ? name + QStringLiteral("_mouseover") : name;
}

QString PZTimelineStatusBarView::tipKey(int button)
{
    static const char* const tips[kButtonCount] = {"Upload File", "Capture Screen", "Record Screen Clip", "Start Meet"};
    return QString::fromLatin1(tips[button]);
}

PZTimelineStatusBarView::PZTimelineStatusBarView(QWidget* parent)
    : PZView(parent)
{
    setMouseTracking(true);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new PZCursorButton(this);
        button->setFlat(true);
        button->setIconSize(QSize(kButtonSize - 8, kButtonSize - 8));
        button->setMouseTracking(true);
        // The buttons receive the mouse events over them, so without the filter the bar would miss
        // the pointer there.
        button->installEventFilter(this);
        m_buttons.append(button);
    }
    showImages(-1);
    setFixedHeight(kHeight);
}

QList<QRect> PZTimelineStatusBarView::currentFrames() const
{
    QList<QRect> frames;
    for (const PZCursorButton* button : m_buttons)
        frames.append(button->geometry());
    return frames;
}

void PZTimelineStatusBarView::showImages(int hovered)
{
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons.at(i)->setIcon(QPixmap::fromImage(Bundle::image(imageName(i, i == hovered))));
}

void PZTimelineStatusBarView::pointerMovedTo(const QPoint& point)
{
    const QList<QRect> frames = currentFrames();
    const bool inArea = buttonsArea(frames).contains(point);
    if (inArea && !m_inArea) {
        m_inArea = true;
        emit mouseEnteredButtons();
    }
    // In a gap this is -1: the highlight goes and no title is sent, yet the area is not left.
    // Entering is announced before a title, leaving after the highlight is cleared.
    const int hovered = inArea ? buttonAtPoint(frames, point) : -1;
    if (hovered != m_hovered) {
        m_hovered = hovered;
        showImages(hovered);
        if (hovered >= 0)
            emit updateButtonWithTitle(hovered, localizedString(tipKey(hovered)));
    }
    if (!inArea && m_inArea) {
        m_inArea = false;
        emit mouseExitedButtons();
    }
}

bool PZTimelineStatusBarView::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QWidget*>(watched);
    // A button reports positions in its own coordinates, while the frames are in the bar's.
    if (button && event->type() == QEvent::MouseMove)
        pointerMovedTo(button->mapToParent(static_cast<QMouseEvent*>(event)->position().toPoint()));
    else if (button && event->type() == QEvent::Enter)
        pointerMovedTo(mapFromGlobal(QCursor::pos()));
    return PZView::eventFilter(watched, event);
}

void PZTimelineStatusBarView::leaveEvent(QEvent* event)
{
    PZView::leaveEvent(event);
    // Ignored while the cursor is still within the bar; otherwise a point outside every frame
    // clears both the hover and the area.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        pointerMovedTo(QPoint(-1, -1));
}

void PZTimelineStatusBarView::mouseMoveEvent(QMouseEvent* event)
{
    PZView::mouseMoveEvent(event);
    pointerMovedTo(event->position().toPoint());
}

void PZTimelineStatusBarView::resizeEvent(QResizeEvent* event)
{
    PZView::resizeEvent(event);
    // No layout manages the buttons; they are placed here, and currentFrames() reads their
    // geometry back.
    const QList<QRect> frames = buttonFrames(size());
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons.at(i)->setGeometry(frames.at(i));
}
