#pragma once
// The screens cut out of one picture of the desktop the Screenshot portal takes.
#include "Platform/ScreenPictureSource.h"

class PortalScreenshot;

class PortalScreenPictureSource : public ScreenPictureSource {
    Q_OBJECT
public:
    explicit PortalScreenPictureSource(QObject* parent = nullptr);
    void take() override;

private:
    PortalScreenshot* m_shot = nullptr;
};
