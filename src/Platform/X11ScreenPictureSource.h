#pragma once
// Each screen read from the X server, through the main thread's ScreenCapture.
#include "Platform/ScreenPictureSource.h"

class X11ScreenPictureSource : public ScreenPictureSource {
    Q_OBJECT
public:
    explicit X11ScreenPictureSource(QObject* parent = nullptr);
    void take() override;

private:
    void takeNow();

    bool m_taking = false;
};
