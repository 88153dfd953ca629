#pragma once
// The borderless window of a manual update check; it takes keyboard focus
// although it has no title bar, and moves when dragged by its background.
#include <QPoint>
#include <QWidget>

class PZManualUpgradeProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZManualUpgradeProgressWindow(QWidget* parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_dragOffset;
};
