/*
 * Draws a message on a rounded panel and keeps the panel in the middle of whatever widget is its
 * parent. The parent is watched through an event filter, which moves along when the panel gets
 * another parent. Dismissing runs an opacity animation, whose end detaches the panel, and so drops
 * the filter, before deleting it.
 */
#include "Capture/OlderRecorder/PZRecordScreenIndicatorView.h"

#include "Helpers/Categories/StringExtension.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

// The platform's ease-in-ease-out timing curve.
QEasingCurve easeInEaseOut()
{
    // The spline runs from (0, 0) and has to end at (1, 1). Its control points mirror each other,
    // so the fade is slow at both ends and half done at half time.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

PZRecordScreenIndicatorView::PZRecordScreenIndicatorView(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The size comes first because centring uses it. followSuperview is called directly, since a
    // parent given to the base constructor does not reach this class's event().
    resize(panelSizeForMessage(message).toSize());
    followSuperview();
}

PZRecordScreenIndicatorView::~PZRecordScreenIndicatorView() = default;

QFont PZRecordScreenIndicatorView::measureFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(20);
    return font;
}

QFont PZRecordScreenIndicatorView::drawingFont()
{
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setBold(true);
    font.setPixelSize(20);
    return font;
}

QColor PZRecordScreenIndicatorView::backgroundColor()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f);
}

QSizeF PZRecordScreenIndicatorView::panelSizeForMessage(const QString& message)
{
    // The margin counts twice in each direction: a text of 200 by 24 gives a panel of 250 by 74.
    const QSizeF text = StringExtension::caculateSizeWithFontType(message, measureFont());
    return QSizeF(text.width() + 2 * kMargin, text.height() + 2 * kMargin);
}

QRectF PZRecordScreenIndicatorView::textRectInFrame(const QSizeF& frameSize, const QSizeF& textSize)
{
    // A text of 210 by 24 in a panel of 250 by 74 starts at (20, 25).
    return QRectF(QPointF((frameSize.width() - textSize.width()) / 2, (frameSize.height() - textSize.height()) / 2),
                  textSize);
}

void PZRecordScreenIndicatorView::setMessage(const QString& message)
{
    // The panel keeps its size; only the text is centred anew at the next paint.
    m_message = message;
    update();
}

qreal PZRecordScreenIndicatorView::alphaValue() const
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void PZRecordScreenIndicatorView::dismiss()
{
    // A second call during the fade would replace the effect being animated, so it is ignored.
    if (m_fade)
        return;
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(kDismissMs);
    m_fade->setEasingCurve(easeInEaseOut());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        // Losing the parent sends ParentChange, which makes followSuperview remove the filter.
        // Deletion is deferred because the animation, a child of this panel, is still emitting its
        // signal.
        setParent(nullptr);
        deleteLater();
    });
    m_fade->start();
}

bool PZRecordScreenIndicatorView::event(QEvent* event)
{
    // The base class handles the event first, then the new parent is taken up.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        followSuperview();
    return handled;
}

void PZRecordScreenIndicatorView::followSuperview()
{
    // The old parent's filter goes first, or its resizes would still arrive here. Without a parent
    // there is nothing to centre in.
    if (m_superview)
        m_superview->removeEventFilter(this);
    m_superview = parentWidget();
    if (!m_superview)
        return;
    m_superview->installEventFilter(this);
    centreInSuperview();
}

bool PZRecordScreenIndicatorView::eventFilter(QObject* watched, QEvent* event)
{
    // The parent already has its new size when the resize event is delivered. The event is not
    // consumed, so the parent handles it as usual.
    if (watched == m_superview && event->type() == QEvent::Resize)
        centreInSuperview();
    return QWidget::eventFilter(watched, event);
}

void PZRecordScreenIndicatorView::centreInSuperview()
{
    // Needs a parent, which both callers make sure of. In a parent of 800 by 600, a panel of 250
    // by 74 goes to (275, 263).
    const QSize own = size();
    const QSize outer = m_superview->size();
    move((outer.width() - own.width()) / 2, (outer.height() - own.height()) / 2);
}

void PZRecordScreenIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(panel, backgroundColor());

    const QFont font = drawingFont();
    // The text is measured again in the bold drawing font, while the panel was sized with the
    // system font, so the two widths can differ. Clipping to the text rectangle is off for the
    // same reason.
    const QSizeF textSize = StringExtension::caculateSizeWithFontType(m_message, font);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textRectInFrame(QSizeF(size()), textSize), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, m_message);
}
