/*
 * Holds the crop selection of one overlay and turns the mouse into moves and resizes of it. A
 * press or drag, the overlay's own or one relayed by the border view, is converted from widget to
 * bottom-left coordinates and handed to m_selection; the frame that results goes through
 * setContentFrame() to the child widgets. m_selection is the one source of the geometry, and the
 * children's rectangles follow from it and the current height. The children exist only once
 * addContentViews() has run, so the event handlers test for them first.
 */
#include "Capture/Shades/FNResizeableCropOverlayView.h"

#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNCropCoordinates.h"
#include "Capture/Shades/PZGlobalMonitor.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

QFont hintFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

QString rectText(const QRectF& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

FNResizeableCropOverlayView::FNResizeableCropOverlayView(QWidget* parent)
    : QWidget(parent)
{
    // Qt must not fill the background first, since paintEvent() writes every pixel itself,
    // transparent ones included.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

FNResizeableCropOverlayView::FNResizeableCropOverlayView(const QRect& frame, const QRectF& initialContentRect,
                                                         QWidget* parent)
    : FNResizeableCropOverlayView(parent)
{
    m_overlayAlpha = 0;
    // The geometry is set before the children are built, because addContentViews() converts
    // coordinates with height().
    setGeometry(frame);
    m_initialContentRect = initialContentRect;
    addContentViews();
}

FNResizeableCropOverlayView::FNResizeableCropOverlayView(const QRect& frame, qint32 processId, QWidget* parent)
    : FNResizeableCropOverlayView(parent)
{
    m_overlayAlpha = 0;
    setGeometry(frame);
    m_initialPid = processId;
    m_windowArray = PZGlobalMonitor::windowsForPid(quint32(processId));
    // With no window there are no child views: presses and drags are then ignored, and the paint
    // has no selection to clear.
    if (m_windowArray.isEmpty())
        return;
    m_initialContentRect = m_windowArray.first().value(QStringLiteral("WinFrame")).toRectF();
    addContentViews();
    setMouseTracking(true);
}

FNResizeableCropOverlayView::FNResizeableCropOverlayView(const QRect& frame, const QSizeF& initialContentSize,
                                                         QWidget* parent)
    : FNResizeableCropOverlayView(parent)
{
    // Dims nothing, like the overlay around a rectangle.
    m_overlayAlpha = 0;
    setGeometry(frame);
    m_initialContentSize = initialContentSize;
    // m_initialContentRect is still empty here, so the border starts as a 12 by 12 square around
    // the origin, from -6 to 6 on both axes.
    addContentViews();
}

FNResizeableCropOverlayView::~FNResizeableCropOverlayView()
{
    PZ_LOG_ENTRY();
}

void FNResizeableCropOverlayView::showCropOverlayWithFrame(const QRectF& rect, QWidget* toolbar)
{
    PZ_LOG("rect = %@", rectText(rect));
    // The content view also serves as the mark that the selection is built. A later call changes
    // nothing, and its toolbar is not adopted.
    if (m_contentView)
        return;
    m_initialContentRect = rect;
    m_toolbarView = toolbar;
    addContentViews();
}

// Reads m_initialContentRect and m_toolbarView, so both must be set before the call.
void FNResizeableCropOverlayView::addContentViews()
{
    m_contentView = new QWidget(this);
    m_contentView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_contentView->setAttribute(Qt::WA_NoSystemBackground);
    m_cropSize = m_initialContentRect.size();

    m_borderView = new FNCropBorderView(this);
    // Both signals end in the handlers that the overlay's own mouse events use, which take points
    // in this overlay's widget coordinates.
    connect(m_borderView, &FNCropBorderView::pressed, this, &FNResizeableCropOverlayView::pressAt);
    connect(m_borderView, &FNCropBorderView::dragged, this, &FNResizeableCropOverlayView::dragTo);

    if (m_toolbarView) {
        m_toolbarView->setParent(this);
        // setParent() hides a widget, so the toolbar has to be shown again.
        m_toolbarView->show();
    }

    m_indicatorField = new QLabel(localizedString(QStringLiteral("Press ESC key to exit")), this);
    m_indicatorField->setFont(hintFont());
    m_indicatorField->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 204); background: transparent;"));
    m_indicatorField->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_selection = FNCropSelection(m_initialContentRect);
    setContentFrame(m_selection.borderFrame());
    // Shown at creation whatever the selection's width.
    const QSizeF text = hintTextSize();
    const QRectF border = m_selection.borderFrame();
    const qreal w = static_cast<float>(text.width() + 10);
    const qreal h = static_cast<float>(text.height());
    // y grows upwards, so border.y() is the bottom edge and the hint hangs below it with 5 points
    // of overlap. A border ending at x 906 with its bottom at y 194 and a text of 120 by 15 give a
    // hint at 776, 184, sized 130 by 15.
    const QRectF hint(border.right() - w, border.y() - h + 5, w, h);
    m_indicatorField->setGeometry(FNCropCoordinates::viewToWidget(hint, height()).toRect());
    m_indicatorField->show();
    m_contentView->show();
    m_borderView->show();
}

QSizeF FNResizeableCropOverlayView::hintTextSize() const
{
    return QFontMetricsF(hintFont()).size(Qt::TextSingleLine, m_indicatorField->text());
}

// Stores the frame as given, without holding it to any limit, and works before the children exist.
// m_cropSize stays as it was; applyBorderFrame() is the one that updates it.
void FNResizeableCropOverlayView::setContentFrame(const QRectF& frame)
{
    m_selection.setBorderFrame(frame);
    if (m_borderView) {
        const qreal h = height();
        m_borderView->setGeometry(FNCropCoordinates::viewToWidget(frame, h).toRect());
        m_contentView->setGeometry(FNCropCoordinates::viewToWidget(m_selection.contentRect(), h).toRect());
        placeSubviews();
    }
    update();
}

void FNResizeableCropOverlayView::applyBorderFrame(const QRectF& frame)
{
    setContentFrame(frame);
    // The crop size is the content's, 6 points less on every side: a border of 812 by 462 gives
    // 800 by 450.
    m_cropSize = m_selection.contentRect().size();
    if (m_borderView)
        m_borderView->update();
}

void FNResizeableCropOverlayView::setOverlayAlpha(qreal alpha)
{
    m_overlayAlpha = alpha;
    update();
}

QRectF FNResizeableCropOverlayView::preventBorderFrameFromGettingTooSmallOrTooBig(const QRectF& frame) const
{
    const QWidget* superview = parentWidget();
    // An overlay without a parent is bounded by its own rectangle. Nothing is stored; the caller
    // gets the corrected frame back.
    const QRectF bounds = superview ? QRectF(superview->rect()) : QRectF(rect());
    return m_selection.boundedTooSmallOrTooBig(frame, bounds, QSizeF(size()));
}

void FNResizeableCropOverlayView::placeSubviews()
{
    resetToolBarFrame();
    resetIndicatorField();
}

void FNResizeableCropOverlayView::resetToolBarFrame()
{
    if (!m_toolbarView)
        return;
    const QSizeF size = m_toolbarView->size();
    const QPointF origin = FNCropSelection::toolbarOrigin(m_selection.borderFrame(), size);
    m_toolbarView->setGeometry(FNCropCoordinates::viewToWidget(QRectF(origin, size), height()).toRect());
}

void FNResizeableCropOverlayView::resetIndicatorField()
{
    if (!m_indicatorField)
        return;
    const QRectF hint = FNCropSelection::hintFrame(m_selection.borderFrame(), hintTextSize());
    m_indicatorField->setVisible(!hint.isEmpty());
    if (!hint.isEmpty())
        m_indicatorField->setGeometry(FNCropCoordinates::viewToWidget(hint, height()).toRect());
}

// The mode chosen here lasts beyond the button's release, which does not reset it; the next press
// chooses anew.
void FNResizeableCropOverlayView::pressAt(const QPointF& widgetPoint)
{
    if (!m_borderView)
        return;
    m_selection.press(FNCropCoordinates::widgetPointToView(widgetPoint, height()), m_borderView->handleTrackRects());
    placeSubviews();
}

void FNResizeableCropOverlayView::dragTo(const QPointF& widgetPoint)
{
    if (!m_borderView)
        return;
    const FNCropSelection::Mode mode = m_selection.mode();
    // The selection changes its own frame in this step. Applying that frame afterwards brings the
    // widgets and m_cropSize in line with it, which a drag without a mode has no need of.
    m_selection.drag(FNCropCoordinates::widgetPointToView(widgetPoint, height()), size());
    if (mode != FNCropSelection::None)
        applyBorderFrame(m_selection.borderFrame());
    placeSubviews();
}

void FNResizeableCropOverlayView::showOrHiddenProgressIndicator(bool show)
{
    if (!show) {
        if (m_progressIndicator) {
            // The cast holds because only the spinner made below is ever stored in this pointer.
            static_cast<PZSpinningIndicatorView*>(m_progressIndicator.data())->stopAnimation();
            delete m_progressIndicator;
        }
        return;
    }
    // Showing again replaces the old spinner, so the new one sits at the selection's present
    // centre. Deleting null does nothing, and the QPointer clears itself.
    delete m_progressIndicator;
    const QRectF border = m_selection.borderFrame();
    const QRectF frame(border.center().x() - 8, border.center().y() - 8, 16, 16);
    auto* spinner = new PZSpinningIndicatorView(this);
    spinner->setControlSize(PZSpinningIndicatorView::ControlSize::Small);
    spinner->setColor(Qt::white);
    spinner->setGeometry(FNCropCoordinates::viewToWidget(frame, height()).toRect());
    spinner->startAnimation();
    spinner->show();
    spinner->raise();
    m_progressIndicator = spinner;
}

void FNResizeableCropOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces pixels instead of blending. With the default mode the transparent fill
    // below would leave the dimming over the selection.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, m_overlayAlpha));
    if (m_contentView)
        painter.fillRect(m_contentView->geometry(), Qt::transparent);
}

// The children's positions depend on height(), so they have to be placed again whenever it
// changes.
void FNResizeableCropOverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A frame change puts the selection back where it started.
    if (m_borderView)
        setContentFrame(FNCropSelection(m_initialContentRect).borderFrame());
}

void FNResizeableCropOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->position());
}

void FNResizeableCropOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves also arrive while no button is held, and those must not drag.
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->position());
}

void FNResizeableCropOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit cancelSelected(this);
}

void FNResizeableCropOverlayView::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the overlay are consumed; Escape is the owner's.
    event->accept();
}
