#pragma once
// The preview player's control bar: a dark translucent rounded bar with a
// play/pause button, the time slider and the time label. It has no behaviour
// of its own; the player view drives it.
#include <QImage>
#include <QWidget>

class QLabel;
class QToolButton;
class PZMediaPlayerSlider;

class PZMediaPlayerControllerView : public QWidget {
    Q_OBJECT
public:
    explicit PZMediaPlayerControllerView(QWidget* parent = nullptr);
    ~PZMediaPlayerControllerView() override;

    QToolButton* playPauseButton() const { return m_playPauseButton; }
    PZMediaPlayerSlider* timeSlider() const { return m_timeSlider; }
    QLabel* timeLabel() const { return m_timeLabel; }

    void setPlaying(bool playing);
    // The icon the button shows now.
    QImage buttonImage() const { return m_buttonImage; }

    // White icons on a transparent ground.
    static QImage playImage(const QSize& size);
    static QImage pauseImage(const QSize& size);
    static QImage rewindImage(const QSize& size);
    static QImage fastForwardImage(const QSize& size);

    static constexpr int kWidth = 440;
    static constexpr int kHeight = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setButtonImage(const QImage& image);
    void layoutControls();

    QToolButton* m_playPauseButton = nullptr;
    PZMediaPlayerSlider* m_timeSlider = nullptr;
    QLabel* m_timeLabel = nullptr;
    QImage m_buttonImage;
};
