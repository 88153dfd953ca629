/*
 * Veils a view, shows a spinner with an optional message and swallows mouse input until stopped.
 * The constructor lays everything out for the given frame; startAnimationForView() makes the cover
 * a child of the view and watches its resizes through an event filter, and stopAnimation() undoes
 * both. Positions are worked out from the bottom left and flipped with the cover's height, so the
 * geometry has to be set before the indicator is placed.
 */
#include "Helpers/Views/PZProgressCoverView.h"

#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Platform/Geometry.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

QFont messageFont(bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

}  // namespace

// Made without a parent: the caller owns the cover until startAnimationForView() hands it to a
// view.
PZProgressCoverView* PZProgressCoverView::progressCoverViewWithFrame(const QRect& frame, const QString& message)
{
    return new PZProgressCoverView(frame, message);
}

PZProgressCoverView::PZProgressCoverView(const QRect& frame, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_indicatorMessage(message)
{
    setGeometry(frame);
    // Without tracking, moves with no button held could pass to a parent that tracks them.
    setMouseTracking(true);
    const qreal W = frame.width();
    const qreal H = frame.height();
    m_coverLayerWidth = QFontMetricsF(messageFont(false)).horizontalAdvance(message) + 40;
    if (!message.isEmpty()) {
        // No spinner exists yet, so this just stores the frame setProgressIndicator() uses below.
        // In a 400 by 300 cover the spinner runs from 300 - 142 - 40 = 118 down to 158, and the
        // label starts at 160.
        placeIndicator(QRectF((W - 40) / 2, (H - 40) / 2 + 12, 40, 40));
        m_messageTextField = new QLabel(this);
        m_messageTextField->setTextFormat(Qt::PlainText);
        m_messageTextField->setText(message);
        m_messageTextField->setAlignment(Qt::AlignCenter);
        m_messageTextField->setFont(messageFont(true));
        m_messageTextField->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        m_messageTextField->setGeometry(
            flipRect(QRectF((W - m_coverLayerWidth) / 2, (H - 20) / 2 - 20, m_coverLayerWidth, 20), H).toRect());
        m_messageTextField->raise();
    } else {
        placeIndicator(QRectF((W - 60) / 2, (H - 60) / 2, 60, 60));
    }
    auto* spinner = new PZSpinningIndicatorView(this);
    spinner->setColor(Qt::black);
    spinner->setLineLength(7);
    spinner->setLineWidth(2);
    spinner->setLineCount(12);
    spinner->setInnerMargin(6);
    spinner->setSpinsWhileShown(true);
    setProgressIndicator(spinner);
}

void PZProgressCoverView::placeIndicator(const QRectF& bottomLeftFrame)
{
    m_indicatorFrame = flipRect(bottomLeftFrame, height());
    if (m_progressIndicator) {
        m_progressIndicator->setGeometry(m_indicatorFrame.toRect());
        m_progressIndicator->raise();
    }
}

void PZProgressCoverView::setProgressIndicator(QWidget* indicator)
{
    // deleteLater() lets an indicator be replaced from within its own event handling. Passing null
    // removes the present one.
    if (m_progressIndicator && m_progressIndicator != indicator)
        m_progressIndicator->deleteLater();
    m_progressIndicator = indicator;
    if (!indicator)
        return;
    indicator->setParent(this);
    indicator->setGeometry(m_indicatorFrame.toRect());
    indicator->raise();
    indicator->show();
}

void PZProgressCoverView::startAnimationForView(QWidget* view)
{
    if (!view)
        return;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Changing the parent hides a widget, hence the show() at the end.
    setParent(view);
    view->installEventFilter(this);
    raise();
    show();
}

void PZProgressCoverView::stopAnimation()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    // From here no parent will delete the cover; the caller has to, or start it again.
    setParent(nullptr);
}

void PZProgressCoverView::setFrame(const QRect& frame)
{
    setGeometry(frame);
    if (m_indicatorMessage.isEmpty())
        placeIndicator(QRectF((frame.width() - 40) / 2.0, (frame.height() - 40) / 2.0, 40, 40));
}

bool PZProgressCoverView::eventFilter(QObject* watched, QEvent* event)
{
    // Width and height follow the parent's, the margins stay.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // A first resize event carries an invalid old size, which would give a wrong difference.
        // When the parent goes from 400 by 300 to 500 by 320, the cover grows by 100 and 20.
        if (resize->oldSize().isValid()) {
            const QSize delta = resize->size() - resize->oldSize();
            setFrame(QRect(pos(), size() + delta));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PZProgressCoverView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.8f));
}

// Mouse input ends at the cover; keys are not taken.
void PZProgressCoverView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void PZProgressCoverView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void PZProgressCoverView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void PZProgressCoverView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
// Left unaccepted, the wheel would go on to the cover's parent, the very view being covered.
void PZProgressCoverView::wheelEvent(QWheelEvent* event) { event->accept(); }
void PZProgressCoverView::enterEvent(QEnterEvent* event) { event->accept(); }
void PZProgressCoverView::leaveEvent(QEvent* event) { event->accept(); }
