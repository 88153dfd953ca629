/*
 * Grabs a rectangle of the screen on request and reports when it has changed. start opens an X
 * connection for the calling thread, which capture and stop then use, so all three belong on one
 * thread. While m_damage exists the changes come from it; when it is null, capture calls the
 * callback itself.
 */
#include "Capture/Recording/PZScreenFrameSource.h"

#include "Capture/Recording/PZRecordingCursor.h"
#include "Platform/Recording/PointerLocation.h"
#include "Platform/Recording/ScreenDamage.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11Display.h"

PZScreenFrameSource::PZScreenFrameSource() = default;

PZScreenFrameSource::~PZScreenFrameSource()
{
    stop();
}

bool PZScreenFrameSource::start(const QRect& rect, const QList<quint32>& exceptWindows, std::function<void()> changed,
                                QString* error)
{
    X11Display::openForThisThread();
    // Set before the display is tested, so that stop() on the failure path closes what was just
    // opened.
    m_open = true;
    if (!X11Display::current().display()) {
        *error = QStringLiteral("there is no X screen");
        stop();
        return false;
    }
    m_rect = rect;
    m_exceptWindows = exceptWindows;
    // Kept as a copy, since the original is moved away below and capture needs one when damage
    // tracking does not start.
    m_changed = changed;
    m_damage = std::make_unique<ScreenDamage>();
    if (!m_damage->start(rect, std::move(changed))) {
        qWarning("the X server has no DAMAGE: the recording takes a picture every quarter second");
        m_damage.reset();
    }
    if (!m_exceptWindows.isEmpty())
        ScreenCapture::current().prepare();
    return true;
}

QImage PZScreenFrameSource::capture()
{
    if (!m_open)
        return {};
    // The movie's colour conversion reads no top byte: setting it would be a
    // pass over every picture for nothing.
    QImage image = ScreenCapture::current().imageRectangleScreen(m_rect, m_exceptWindows, ScreenCapture::TopByte::AsServed);
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (const auto pointer = PointerLocation::current())
            PZRecordingCursor::draw(image, *pointer - m_rect.topLeft());
    }
    if (m_damage)
        m_damage->drain();
    else if (m_changed)
        m_changed();
    return image;
}

void PZScreenFrameSource::stop()
{
    m_damage.reset();
    m_changed = nullptr;
    // m_open keeps a second stop, such as the destructor's, from closing the connection again.
    if (m_open)
        X11Display::closeForThisThread();
    m_open = false;
}
