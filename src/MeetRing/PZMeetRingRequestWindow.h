#pragma once
// The ring's borderless window: above other windows, clear around the panel,
// takes focus like any window, and moves when dragged by its background.
#include <QPoint>
#include <QWidget>

class PZMeetRingRequestWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZMeetRingRequestWindow(QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_grab;
};
