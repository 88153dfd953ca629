#pragma once
// Preview of a recorded movie before it is saved: the picture on black, a
// spinner while the movie loads, "Preview unavailable" for a file that is no
// playable movie, and a control bar that shows while the pointer moves over
// the view and fades 1.6 s after it stops or leaves, unless it rests on the bar.
#include "Capture/MediaPlayer/PZMediaPlayerAsset.h"
#include "Platform/MoviePlayback.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class PZMediaPlayerControllerView;
class PZMediaPlayerLayer;
class PZSpinningIndicatorView;

class PZMediaPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit PZMediaPlayerView(QWidget* parent = nullptr);
    ~PZMediaPlayerView() override;

    // Starts loading and returns at once; the answer is always false and the type is unused.
    bool openFile(const QUrl& fileUrl, unsigned type);
    void play();
    void pause();
    // Seconds; 0 while the movie is not ready to play.
    double duration() const;
    double currentTime() const;
    // Seeks to the whole second, exactly.
    void setCurrentTime(double seconds);
    // 0 fit keeping proportions, 1 fill keeping proportions, 2 stretch.
    unsigned scalingMode() const { return m_scalingMode; }
    void setScalingMode(unsigned mode);
    QUrl contentURL() const { return m_contentURL; }
    bool isPlayable() const { return m_playable; }

    PZMediaPlayerControllerView* controllerView() const { return m_controllerView; }
    // The bar's alpha as last set (the fade may still run).
    double controllerAlpha() const { return m_controllerAlpha; }
    PZSpinningIndicatorView* spinner() const { return m_spinner; }
    QLabel* unplayableLabel() const { return m_unplayableLabel; }
    // Made for the first movie with a picture.
    PZMediaPlayerLayer* playerLayer() const { return m_playerLayer; }
    bool isPlaying() const { return rate() == 1.0; }

    // Where the control bar sits in a view of `size`.
    static QRect controllerFrame(const QSize& size);

signals:
    // Sent once for every opened file, when its loading ended, with isPlayable().
    void playableChanged(bool playable);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rateMayHaveChanged();
    void playPauseToggle();
    void scrubberChanged();
    void mediaStatusChanged(MoviePlayback::Status status);
    void playerError(const QString& message);
    void setUpPlaybackOfAsset(const QUrl& fileUrl, const PZMediaPlayerAsset::Info& asset);
    void setItemStatus(int status);
    void observeItemStatus(int status);
    void readyForDisplayChanged(bool ready);
    void stopLoadingAnimationAndHandleError(const QString& error = QString());
    void startLoadingAnimation();
    void updateTimeLabel();
    void updateScalingMode();
    void fadeInControllerView();
    void fadeOutContorllerViewDelayed();
    void fadeOutControllerView();
    void setControllerAlpha(double alpha);
    void followSuperview();
    void layoutSubviews();
    bool isTracking() const;
    double rate() const;

    QUrl m_contentURL;
    unsigned m_scalingMode = 0;
    bool m_playable = false;
    // Null when the media module is missing: then no movie plays.
    std::unique_ptr<MoviePlayback> m_player;
    QString m_playerError;
    PZMediaPlayerLayer* m_playerLayer = nullptr;
    QMetaObject::Connection m_timeObserverToken;
    PZSpinningIndicatorView* m_spinner = nullptr;
    QLabel* m_unplayableLabel = nullptr;
    PZMediaPlayerControllerView* m_controllerView = nullptr;
    QGraphicsOpacityEffect* m_controllerOpacity = nullptr;
    QPropertyAnimation* m_alphaAnimation = nullptr;
    double m_controllerAlpha = 0;
    QPointF m_lastMousePoint;
    QTimer m_fadeOutTimer;
    QPointer<QWidget> m_superview;
    // 0 not ready, 1 ready to play, 2 failed.
    int m_itemStatus = 0;
    double m_observedRate = 0;
    bool m_prerollPending = false;
    double m_assetDuration = 0;
    quint64 m_openCount = 0;
    QString m_lastError;
};
