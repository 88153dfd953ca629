#pragma once
// The caller's avatar with the two white rings pulsing out from under it.
// The clock is read once when the view is made; the rings run while it lives.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class PZAvatarImageView;

class PZMeetRingPulseView : public QWidget {
    Q_OBJECT
public:
    // The avatar is `avatarSide` points square, centred in the view.
    PZMeetRingPulseView(int avatarSide, QWidget* parent = nullptr);

    PZAvatarImageView* avatarImageView() const { return m_avatar; }
    // Seconds since the view was made, as the rings see it.
    double elapsedSeconds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PZAvatarImageView* m_avatar;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
