/*
 * Builds and paints the player's control bar: a button, a time slider and a time label on a dark
 * rounded ground. One layout routine places all three from the bar's current size, at construction
 * and after each resize. The button's pictures are drawn in code, white on transparent, at the
 * size asked for. setPlaying changes only the button's look and tooltip, not the playback.
 */
#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"

#include "Capture/MediaPlayer/PZMediaPlayerSlider.h"
#include "Platform/LocalizedString.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QToolButton>

namespace {

// Default spaces of the bar's layout: to the bar's edge and between controls.
constexpr int kEdgeSpace = 20;
constexpr int kSiblingSpace = 8;
constexpr int kButtonSide = 18;
constexpr int kSliderHeight = 20;
constexpr int kLabelGap = 5;
constexpr int kLabelHeight = 16;

QImage blankImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it must be cleared before
    // anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

QImage filledPath(const QSize& size, const QPainterPath& path)
{
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
    return image;
}

}  // namespace

PZMediaPlayerControllerView::PZMediaPlayerControllerView(QWidget* parent)
    : QWidget(parent)
{
    resize(kWidth, kHeight);

    m_playPauseButton = new QToolButton(this);
    m_playPauseButton->setObjectName(QStringLiteral("playPauseButton"));
    m_playPauseButton->setAutoRaise(true);
    m_playPauseButton->setFocusPolicy(Qt::NoFocus);
    m_playPauseButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    m_playPauseButton->setIconSize(QSize(kButtonSide, kButtonSide));
    m_playPauseButton->resize(kButtonSide, kButtonSide);
    // Sets the picture only; the tooltip stays empty until setPlaying is first called.
    setButtonImage(playImage(QSize(kButtonSide, kButtonSide)));

    m_timeSlider = new PZMediaPlayerSlider(this);
    m_timeSlider->setObjectName(QStringLiteral("timeSlider"));
    // Width and position are provisional: layoutControls() sets the real geometry at the end of
    // the constructor.
    m_timeSlider->resize(235, kSliderHeight);

    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setTextFormat(Qt::PlainText);
    m_timeLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_timeLabel->setAutoFillBackground(false);
    QPalette palette = m_timeLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_timeLabel->setPalette(palette);
    // Must be set before the layout, which takes the label's width from its text.
    m_timeLabel->setText(QStringLiteral("--:--"));
    m_timeLabel->resize(35, kLabelHeight);

    // A widget not yet shown gets no resizeEvent from the resize() above, so the first layout is
    // asked for directly.
    layoutControls();
}

PZMediaPlayerControllerView::~PZMediaPlayerControllerView() = default;

void PZMediaPlayerControllerView::setButtonImage(const QImage& image)
{
    m_buttonImage = image;
    m_playPauseButton->setIcon(QIcon(QPixmap::fromImage(image)));
}

void PZMediaPlayerControllerView::setPlaying(bool playing)
{
    m_playPauseButton->setToolTip(localizedString(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
    const QSize size = m_playPauseButton->size();
    setButtonImage(playing ? pauseImage(size) : playImage(size));
}

void PZMediaPlayerControllerView::layoutControls()
{
    const int centreY = height() / 2;
    // 20 + 18 + 8 = 46, kept free on both sides. A bar 327 wide leaves 327 - 92 = 235 for the
    // slider, and the label starts at 46 + 235 + 5 = 286. Below 92 the slider's width stays at 0
    // instead of turning negative.
    const int sliderX = kEdgeSpace + kButtonSide + kSiblingSpace;
    // The slider is centred, so its right end keeps the same distance to the bar's edge.
    const int sliderWidth = qMax(0, width() - 2 * sliderX);
    m_timeSlider->setGeometry(sliderX, centreY - kSliderHeight / 2, sliderWidth, kSliderHeight);
    m_playPauseButton->setGeometry(kEdgeSpace, centreY - kButtonSide / 2, kButtonSide, kButtonSide);
    // Measured when the layout runs, so the width fits the text of that moment.
    const int labelWidth = m_timeLabel->sizeHint().width();
    m_timeLabel->setGeometry(sliderX + sliderWidth + kLabelGap, centreY - kLabelHeight / 2, labelWidth, kLabelHeight);
}

void PZMediaPlayerControllerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void PZMediaPlayerControllerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(path, QColor::fromRgbF(40 / 255.0, 40 / 255.0, 40 / 255.0, 0.9));
}

QImage PZMediaPlayerControllerView::playImage(const QSize& size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // At 18 by 18 the corners are (0, 0), (18, 9) and (0, 18): a triangle pointing right.
    path.addPolygon(QPolygonF({QPointF(0, 0), QPointF(w, h / 2), QPointF(0, h)}));
    path.closeSubpath();
    return filledPath(size, path);
}

QImage PZMediaPlayerControllerView::pauseImage(const QSize& size)
{
    const double w = size.width();
    const double h = size.height();
    QImage image = blankImage(size);
    QPainter painter(&image);
    // The gap is 4 at any size: 18 wide gives bars from 0 to 7 and from 11 to 18. The width must
    // exceed 4 for the bars to show.
    painter.fillRect(QRectF(0, 0, w / 2 - 2, h), Qt::white);
    painter.fillRect(QRectF(w / 2 + 2, 0, w - (w / 2 + 2), h), Qt::white);
    return image;
}

QImage PZMediaPlayerControllerView::rewindImage(const QSize& size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // One outline makes two triangles pointing left by passing through the centre twice. At 18 by
    // 18 the left one has its tip at (0, 9), the right one at the centre (9, 9).
    path.addPolygon(QPolygonF({QPointF(0, h / 2), QPointF(w / 2, 0), QPointF(w / 2, h / 2), QPointF(w, 0),
                               QPointF(w, h), QPointF(w / 2, h / 2), QPointF(w / 2, h), QPointF(0, h / 2)}));
    path.closeSubpath();
    return filledPath(size, path);
}

QImage PZMediaPlayerControllerView::fastForwardImage(const QSize& size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // The same single outline facing right: the tips are at the centre and at (w, h / 2), and the
    // path again crosses the centre twice.
    path.addPolygon(QPolygonF({QPointF(0, 0), QPointF(0, h), QPointF(w / 2, h / 2), QPointF(w / 2, h),
                               QPointF(w, h / 2), QPointF(w / 2, 0), QPointF(w / 2, h / 2), QPointF(0, 0)}));
    path.closeSubpath();
    return filledPath(size, path);
}
