/*
 * Passes each take() on to the screenshot object, splits the resulting desktop picture by screen
 * before emitting it, and forwards failures with their reason unchanged.
 */
#include "Platform/PortalScreenPictureSource.h"

#include "Platform/PortalScreenshot.h"

PortalScreenPictureSource::PortalScreenPictureSource(QObject* parent)
    : ScreenPictureSource(parent)
    , m_shot(new PortalScreenshot(this))
{
    connect(m_shot, &PortalScreenshot::taken, this,
            [this](const QImage& picture) { emit taken(PortalScreenshot::partsForScreens(picture)); });
    connect(m_shot, &PortalScreenshot::failed, this, &ScreenPictureSource::failed);
}

void PortalScreenPictureSource::take()
{
    m_shot->take();
}
