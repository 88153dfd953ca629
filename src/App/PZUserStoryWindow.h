#pragma once
// The borderless sign-in window: takes keyboard input and moves when dragged
// by its background or logo.
#include <QWidget>

class PZUserStoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZUserStoryWindow(QWidget* parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }
    // Hidden, gives its native window and the picture kept for it back to the
    // window system; shown again, it is made anew.
    void releaseNativeWindow();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
