#pragma once
// The sign-in window's logo; a press on it drags the window.
#include <QLabel>

class PZUserStoryLogoImageView : public QLabel {
    Q_OBJECT
public:
    explicit PZUserStoryLogoImageView(QWidget* parent = nullptr);
    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
