/*
 * Loads a movie with the help of a worker and then ties one player to a picture widget and a
 * control bar. openFile() clears the earlier movie and starts the examination;
 * setUpPlaybackOfAsset() receives the answer and gives the player its source. Player statuses are
 * reduced to m_itemStatus, whose changes enable or disable the controls and bring up the bar.
 * Positions flow from the player to the slider and label, while drags flow back as seeks. Pointer
 * events and status changes share one fade timer and one opacity animation.
 */
#include "Capture/MediaPlayer/PZMediaPlayerView.h"

#include "Capture/MediaPlayer/PZMediaPlayerControllerView.h"
#include "Capture/MediaPlayer/PZMediaPlayerLayer.h"
#include "Capture/MediaPlayer/PZMediaPlayerSlider.h"
#include "Capture/MediaPlayer/PZMediaPlayerTimeText.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QEnterEvent>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QtConcurrent>

#include <cmath>

namespace {

constexpr int kFadeOutDelayMs = 1600;
constexpr int kFadeDurationMs = 250;
constexpr int kSpinnerSide = 32;
constexpr int kLabelWidth = 150;
constexpr int kLabelHeight = 25;
constexpr int kBarBottomSpace = 40;

// The player's finer statuses are folded into these three by mediaStatusChanged(); only
// StatusReadyToPlay enables the controls.
enum ItemStatus { StatusUnknown = 0,
                  StatusReadyToPlay = 1,
                  StatusFailed = 2 };

}  // namespace

PZMediaPlayerView::PZMediaPlayerView(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    m_spinner = new PZSpinningIndicatorView(this);
    m_spinner->setColor(QColor(200, 200, 200));
    m_spinner->resize(kSpinnerSide, kSpinnerSide);
    m_spinner->startAnimation();

    // Shown as it stands: the text is not looked up in the string table.
    m_unplayableLabel = new QLabel(QStringLiteral("Preview unavailable"), this);
    m_unplayableLabel->setObjectName(QStringLiteral("unplayableLabel"));
    m_unplayableLabel->setTextFormat(Qt::PlainText);
    m_unplayableLabel->setAlignment(Qt::AlignCenter);
    m_unplayableLabel->setAutoFillBackground(true);
    QPalette labelPalette = m_unplayableLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    labelPalette.setColor(QPalette::Window, Qt::black);
    m_unplayableLabel->setPalette(labelPalette);
    m_unplayableLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_unplayableLabel->resize(kLabelWidth, kLabelHeight);
    m_unplayableLabel->hide();

    // Without tracking Qt reports moves only while a button is held, and hovering would not bring
    // up the bar.
    setMouseTracking(true);

    // With no player the view is still built; setUpPlaybackOfAsset() later turns files down with
    // the message kept here.
    m_player = MoviePlayback::create(&m_playerError);
    if (m_player) {
        connect(m_player.get(), &MoviePlayback::statusChanged, this, &PZMediaPlayerView::mediaStatusChanged);
        connect(m_player.get(), &MoviePlayback::errorOccurred, this, &PZMediaPlayerView::playerError);
        // rate() depends on both the playing state and the playback rate, so both signals lead to
        // the same check.
        connect(m_player.get(), &MoviePlayback::playingChanged, this, &PZMediaPlayerView::rateMayHaveChanged);
        connect(m_player.get(), &MoviePlayback::playbackRateChanged, this, &PZMediaPlayerView::rateMayHaveChanged);
    } else {
        PZ_LOG_ERROR("%@", m_playerError);
    }

    m_controllerView = new PZMediaPlayerControllerView(this);
    m_controllerOpacity = new QGraphicsOpacityEffect(m_controllerView);
    m_controllerOpacity->setOpacity(0);
    m_controllerView->setGraphicsEffect(m_controllerOpacity);
    m_alphaAnimation = new QPropertyAnimation(m_controllerOpacity, "opacity", this);
    m_alphaAnimation->setDuration(kFadeDurationMs);
    // Moves over the bar reach the view too, so resting on it is seen.
    m_controllerView->setMouseTracking(true);
    // Mouse tracking is set per widget and not inherited, so the button, slider and label each
    // need it.
    for (QWidget* child : m_controllerView->findChildren<QWidget*>())
        child->setMouseTracking(true);

    m_controllerView->playPauseButton()->setEnabled(false);
    connect(m_controllerView->playPauseButton(), &QToolButton::clicked, this, &PZMediaPlayerView::playPauseToggle);
    m_controllerView->timeSlider()->setEnabled(false);
    connect(m_controllerView->timeSlider(), &PZMediaPlayerSlider::scrubbed, this, &PZMediaPlayerView::scrubberChanged);

    m_fadeOutTimer.setSingleShot(true);
    m_fadeOutTimer.setInterval(kFadeOutDelayMs);
    connect(&m_fadeOutTimer, &QTimer::timeout, this, &PZMediaPlayerView::fadeOutControllerView);

    // Both calls need the child widgets: the first places them, and the second may resize the
    // view, which places them again.
    layoutSubviews();
    followSuperview();
}

PZMediaPlayerView::~PZMediaPlayerView()
{
    m_fadeOutTimer.stop();
    if (m_superview)
        m_superview->removeEventFilter(this);
    // Signals sent while the player is being torn down must not call into a view that is half
    // destroyed.
    if (m_player)
        disconnect(m_player.get(), nullptr, this, nullptr);
    disconnect(m_timeObserverToken);
    if (m_playerLayer)
        disconnect(m_playerLayer, nullptr, this, nullptr);
    // The player goes first, while the layer it hands pictures to still exists.
    m_player.reset();
}

QRect PZMediaPlayerView::controllerFrame(const QSize& size)
{
    // A 640x480 view puts the bar at x 100, y 400. In a view narrower than 440 x turns negative
    // and the bar is cut at both ends.
    const int w = PZMediaPlayerControllerView::kWidth;
    const int h = PZMediaPlayerControllerView::kHeight;
    return QRect((size.width() - w) / 2, size.height() - kBarBottomSpace - h, w, h);
}

bool PZMediaPlayerView::openFile(const QUrl& fileUrl, unsigned type)
{
    Q_UNUSED(type);
    PZ_LOG("%@", fileUrl.toString());
    m_contentURL = fileUrl;
    // Each opening takes a number. If a second file is opened while the first is examined, the
    // first answer carries 1 against a count of 2 and is dropped.
    const quint64 opening = ++m_openCount;
    // A reused view starts over: spinner on, no stale text, no old picture, no old movie.
    startLoadingAnimation();
    m_unplayableLabel->hide();
    if (m_playerLayer) {
        m_playerLayer->reset();
        m_playerLayer->hide();
    }
    // Cleared before the source changes, so a late status of the old movie finds no preroll to act
    // on.
    m_prerollPending = false;
    if (m_player)
        m_player->setSource(QUrl());
    // The earlier movie is gone: its controls go with it until the new one is ready.
    setItemStatus(StatusUnknown);

    // The file is examined on a worker; only the answer comes back, and only
    // to a view that still exists and has not opened another file since.
    const QString path = fileUrl.isLocalFile() ? fileUrl.toLocalFile() : QString();
    // The watcher is a child of the view and goes with it if the view is destroyed before the
    // answer comes; otherwise it deletes itself after delivering.
    auto* watcher = new QFutureWatcher<PZMediaPlayerAsset::Info>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, opening, fileUrl] {
        watcher->deleteLater();
        if (opening == m_openCount)
            setUpPlaybackOfAsset(fileUrl, watcher->result());
    });
    // The worker holds only its own copy of the path and never touches the view, so it may outlive
    // it.
    watcher->setFuture(QtConcurrent::run([path] {
        if (path.isEmpty()) {
            PZMediaPlayerAsset::Info info;
            info.failed = true;
            info.error = QStringLiteral("Not a local file.");
            return info;
        }
        return PZMediaPlayerAsset::load(path);
    }));
    return false;
}

void PZMediaPlayerView::play()
{
    // The source is empty from openFile() until the file has been accepted, so a call in between
    // does nothing and is not remembered.
    if (m_player && !m_player->source().isEmpty())
        m_player->play();
}

void PZMediaPlayerView::pause()
{
    if (m_player && m_player->isPlaying())
        m_player->pause();
}

double PZMediaPlayerView::duration() const
{
    if (m_itemStatus != StatusReadyToPlay || !m_player)
        return 0;
    const qint64 ms = m_player->duration();
    // The player's own length wins, 12500 ms giving 12.5; the length found by the examination
    // serves while the player reports none.
    return ms > 0 ? ms / 1000.0 : m_assetDuration;
}

double PZMediaPlayerView::currentTime() const
{
    return m_player ? m_player->position() / 1000.0 : 0.0;
}

void PZMediaPlayerView::setCurrentTime(double seconds)
{
    // The fraction is cut off, so 7.9 seeks to 7000 ms. Negative, infinite and NaN values go to
    // the start.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    if (m_player)
        m_player->setPosition(whole * 1000);
}

void PZMediaPlayerView::setScalingMode(unsigned mode)
{
    // Kept even when there is no picture widget yet; setUpPlaybackOfAsset() applies it later. A
    // mode above 2 is stored but leaves the gravity as it was.
    m_scalingMode = mode;
    updateScalingMode();
}

double PZMediaPlayerView::rate() const
{
    return m_player && m_player->isPlaying() ? m_player->playbackRate() : 0.0;
}

void PZMediaPlayerView::rateMayHaveChanged()
{
    // Stopped and paused are both rate 0: only a real change of rate is seen.
    const double now = rate();
    if (now == m_observedRate)
        return;
    m_observedRate = now;
    // Only a rate of exactly 1 counts as playing; at 1.5 the bar is told that nothing plays.
    m_controllerView->setPlaying(now == 1.0);
}

void PZMediaPlayerView::playPauseToggle()
{
    if (!m_player)
        return;
    if (rate() == 1.0) {
        m_player->pause();
        return;
    }
    // A finished movie starts again from its beginning.
    if (currentTime() >= duration())
        setCurrentTime(0);
    m_player->play();
}

void PZMediaPlayerView::scrubberChanged()
{
    if (!m_player)
        return;
    // Dragging pauses a playing movie, and the end of the drag does not resume it.
    if (rate() >= 1.0)
        m_player->pause();
    const double seconds = m_controllerView->timeSlider()->doubleValue();
    // Rounded to the millisecond, not cut to the second as in setCurrentTime(): 3.4567 seeks to
    // 3457 ms.
    m_player->setPosition(std::llround(seconds * 1000));
}

void PZMediaPlayerView::mediaStatusChanged(MoviePlayback::Status status)
{
    int itemStatus = StatusUnknown;
    switch (status) {
    case MoviePlayback::Status::NoMedia:
    case MoviePlayback::Status::Loading:
        break;
    case MoviePlayback::Status::Loaded:
    case MoviePlayback::Status::Stalled:
    case MoviePlayback::Status::Buffering:
    case MoviePlayback::Status::Buffered:
    case MoviePlayback::Status::EndOfMedia:
        itemStatus = StatusReadyToPlay;
        if (m_prerollPending) {
            // Cleared before the pause, so a status sent from within pause() cannot pause a second
            // time.
            m_prerollPending = false;
            // Pausing decodes the first picture without playing.
            m_player->pause();
        }
        break;
    case MoviePlayback::Status::Invalid:
        itemStatus = StatusFailed;
        break;
    }
    setItemStatus(itemStatus);
    // Comes after setItemStatus(), which may just have started the fade timer that is stopped
    // here.
    if (status == MoviePlayback::Status::EndOfMedia) {
        // The bar stays until the pointer moves again.
        m_fadeOutTimer.stop();
        setControllerAlpha(1);
    }
}

void PZMediaPlayerView::playerError(const QString& message)
{
    // With an empty source the error belongs to no current movie, as when openFile() has just
    // cleared the old one.
    if (m_player->source().isEmpty())
        return;
    // Stored before the status changes, because observeItemStatus() reads it for the log.
    m_lastError = message;
    setItemStatus(StatusFailed);
}

// Every outcome sets m_playable before sending playableChanged, so a receiver that asks
// isPlayable() gets the new answer.
void PZMediaPlayerView::setUpPlaybackOfAsset(const QUrl& fileUrl, const PZMediaPlayerAsset::Info& asset)
{
    if (asset.failed) {
        // The file could not be read: the spinner stops and nothing else shows.
        m_playable = false;
        stopLoadingAnimationAndHandleError(asset.error);
        emit playableChanged(false);
        return;
    }
    if (!asset.playable || asset.hasProtectedContent) {
        stopLoadingAnimationAndHandleError();
        m_playable = false;
        m_unplayableLabel->show();
        m_unplayableLabel->raise();
        // Raising the label put it above everything, so the bar is raised again to stay on top.
        m_controllerView->raise();
        PZ_LOG("can't play this. playable=%d protected=%d", int(asset.playable), int(asset.hasProtectedContent));
        emit playableChanged(false);
        return;
    }

    if (!m_player) {
        // Read, but nothing here can play it.
        m_playable = false;
        stopLoadingAnimationAndHandleError(m_playerError);
        emit playableChanged(false);
        return;
    }
    m_playable = true;
    m_assetDuration = asset.duration;
    if (asset.hasVideoTrack) {
        // The picture widget is made once and reused for later movies, so its connections are not
        // doubled.
        if (!m_playerLayer) {
            m_playerLayer = new PZMediaPlayerLayer(this);
            m_playerLayer->setGeometry(rect());
            m_playerLayer->hide();
            m_playerLayer->stackUnder(m_controllerView);
            connect(m_player.get(), &MoviePlayback::frameChanged, m_playerLayer, &PZMediaPlayerLayer::takeFrame);
            m_player->setVideoWanted(true);
            connect(m_playerLayer, &PZMediaPlayerLayer::readyForDisplayChanged, this, &PZMediaPlayerView::readyForDisplayChanged);
        }
        // Must be set before setSource() below, since the status that uses it may follow at once.
        // The spinner keeps turning until the first frame arrives.
        m_prerollPending = true;
    } else {
        // No frame will come to stop the spinner for a movie without a picture, so it stops here.
        stopLoadingAnimationAndHandleError();
    }
    m_lastError.clear();
    m_player->setSource(fileUrl);

    // Without this each opened file would add another handler for the same position signal.
    disconnect(m_timeObserverToken);
    m_timeObserverToken = connect(m_player.get(), &MoviePlayback::positionChanged, this, [this](qint64 position) {
        // setDoubleValue() does not send scrubbed, so following the playback causes no seeks.
        m_controllerView->timeSlider()->setDoubleValue(position / 1000.0);
        updateTimeLabel();
    });
    updateScalingMode();
    emit playableChanged(true);
}

void PZMediaPlayerView::setItemStatus(int status)
{
    if (status == m_itemStatus)
        return;
    // Stored before the observer runs, because duration() returns 0 until m_itemStatus says ready
    // and the slider's maximum is taken from it.
    m_itemStatus = status;
    observeItemStatus(status);
}

void PZMediaPlayerView::observeItemStatus(int status)
{
    bool enable = false;
    if (status == StatusFailed)
        stopLoadingAnimationAndHandleError(m_lastError.isEmpty() ? QStringLiteral("playback failed") : m_lastError);
    else if (status == StatusReadyToPlay)
        enable = true;
    // Any change of status shows the bar, even when its controls are about to be disabled.
    fadeInControllerView();
    m_controllerView->playPauseButton()->setEnabled(enable);
    m_controllerView->timeSlider()->setEnabled(enable);
    if (enable) {
        m_controllerView->timeSlider()->setMaxValue(duration());
        updateTimeLabel();
    }
}

void PZMediaPlayerView::readyForDisplayChanged(bool ready)
{
    // The false sent by reset() needs no work here; openFile() hides the picture itself.
    if (!ready || !m_playerLayer)
        return;
    stopLoadingAnimationAndHandleError();
    m_playerLayer->show();
}

void PZMediaPlayerView::startLoadingAnimation()
{
    m_spinner->show();
    m_spinner->startAnimation();
}

void PZMediaPlayerView::stopLoadingAnimationAndHandleError(const QString& error)
{
    m_spinner->stopAnimation();
    m_spinner->hide();
    if (!error.isEmpty())
        PZ_LOG("%@: %@", QStringLiteral("stopLoadingAnimationAndHandleError"), error);
}

void PZMediaPlayerView::updateTimeLabel()
{
    const MoviePlayback::Status status = m_player ? m_player->status() : MoviePlayback::Status::NoMedia;
    const bool valid = status != MoviePlayback::Status::NoMedia && status != MoviePlayback::Status::Loading
        && status != MoviePlayback::Status::Invalid;
    QLabel* label = m_controllerView->timeLabel();
    label->setText(PZMediaPlayerTimeText::textForTime(currentTime(), valid));
    // The label keeps its natural width: "100:00" is wider than "--:--".
    label->resize(label->sizeHint().width(), label->height());
}

void PZMediaPlayerView::updateScalingMode()
{
    if (!m_playerLayer)
        return;
    switch (m_scalingMode) {
    case 0:
        m_playerLayer->setVideoGravity(PZMediaPlayerLayer::ResizeAspect);
        break;
    case 1:
        m_playerLayer->setVideoGravity(PZMediaPlayerLayer::ResizeAspectFill);
        break;
    case 2:
        m_playerLayer->setVideoGravity(PZMediaPlayerLayer::Resize);
        break;
    default:
        break;
    }
}

void PZMediaPlayerView::setControllerAlpha(double alpha)
{
    m_controllerAlpha = alpha;
    m_alphaAnimation->stop();
    // Starting from the opacity of the moment avoids a jump: a fade-out caught at 0.4 turns round
    // and rises from 0.4 to 1.
    m_alphaAnimation->setStartValue(m_controllerOpacity->opacity());
    m_alphaAnimation->setEndValue(alpha);
    m_alphaAnimation->start();
}

void PZMediaPlayerView::fadeInControllerView()
{
    // Each move restarts the full delay, so the bar fades only after the pointer has been still
    // for that long.
    m_fadeOutTimer.stop();
    setControllerAlpha(1);
    fadeOutContorllerViewDelayed();
}

void PZMediaPlayerView::fadeOutContorllerViewDelayed()
{
    // Both are in the view's coordinates. While the last point lies on the bar no timer is
    // started, and the bar stays.
    if (m_controllerView->geometry().contains(m_lastMousePoint.toPoint()))
        return;
    m_fadeOutTimer.start();
}

void PZMediaPlayerView::fadeOutControllerView()
{
    setControllerAlpha(0);
}

bool PZMediaPlayerView::isTracking() const
{
    // The pointer is followed only in the active window.
    return window() && window()->isActiveWindow();
}

void PZMediaPlayerView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!isTracking())
        return;
    m_lastMousePoint = event->position();
    // Starts no fade-out; the next move or the leaving does.
    setControllerAlpha(1);
}

void PZMediaPlayerView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!isTracking())
        return;
    m_lastMousePoint = event->position();
    fadeInControllerView();
}

void PZMediaPlayerView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!isTracking())
        return;
    // The pointer left the view, so it is not on the bar whatever the cursor reports.
    const QPointF cursor = mapFromGlobal(QCursor::pos());
    // A cursor still reported inside is replaced by a point outside the view, so that an old place
    // on the bar cannot hold it visible.
    m_lastMousePoint = rect().contains(cursor.toPoint()) ? QPointF(-1, -1) : cursor;
    fadeOutContorllerViewDelayed();
}

void PZMediaPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void PZMediaPlayerView::layoutSubviews()
{
    const QRect bounds = rect();
    // QRect::center() rounds down for even sizes, hence the 1: in 640x480 the centre is (319, 239)
    // and the spinner lands at (304, 224), with equal margins.
    m_spinner->move(bounds.center().x() - kSpinnerSide / 2 + 1, bounds.center().y() - kSpinnerSide / 2 + 1);
    m_unplayableLabel->move(bounds.center().x() - kLabelWidth / 2 + 1, bounds.center().y() - kLabelHeight / 2 + 1);
    if (m_playerLayer)
        m_playerLayer->setGeometry(bounds);
    m_controllerView->setGeometry(controllerFrame(bounds.size()));
}

bool PZMediaPlayerView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        followSuperview();
    return QWidget::event(event);
}

void PZMediaPlayerView::followSuperview()
{
    QWidget* superview = parentWidget();
    if (superview == m_superview)
        return;
    // m_superview is a QPointer and turns null when the old parent is destroyed, so the filter is
    // removed only from a living widget.
    if (m_superview)
        m_superview->removeEventFilter(this);
    m_superview = superview;
    if (!superview)
        return;
    // Fills the superview, unless a layout of the superview places it.
    superview->installEventFilter(this);
    if (!superview->layout())
        setGeometry(superview->rect());
}

bool PZMediaPlayerView::eventFilter(QObject* watched, QEvent* event)
{
    // The layout is checked at each resize, so one added or removed later is respected. The event
    // is only watched, and the superview still handles it.
    if (watched == m_superview && event->type() == QEvent::Resize && !m_superview->layout())
        setGeometry(m_superview->rect());
    return QWidget::eventFilter(watched, event);
}
