#pragma once
// Pictures of a rectangle of the X screen on the video queue's own X
// connection, our listed windows left out and the arrow drawn; changes come
// from DAMAGE, or, where the server has none, every picture counts as changed.
#include "Capture/Recording/PZCaptureFrameSource.h"

#include <memory>

class ScreenDamage;

class PZScreenFrameSource : public PZCaptureFrameSource {
public:
    PZScreenFrameSource();
    ~PZScreenFrameSource() override;

    bool start(const QRect& rect, const QList<quint32>& exceptWindows, std::function<void()> changed,
               QString* error) override;
    QImage capture() override;
    void stop() override;

private:
    QRect m_rect;
    QList<quint32> m_exceptWindows;
    std::function<void()> m_changed;
    std::unique_ptr<ScreenDamage> m_damage;
    bool m_open = false;
};
