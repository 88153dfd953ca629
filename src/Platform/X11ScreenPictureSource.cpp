/*
 * Grabs each screen as an image and delivers them together, keyed by screen. Calling take only
 * queues takeNow, and m_taking merges further calls made before it runs into the same answer. Each
 * run ends in one signal, failed or taken; a single unreadable screen fails the whole set.
 */
#include "Platform/X11ScreenPictureSource.h"

#include "Platform/ScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

X11ScreenPictureSource::X11ScreenPictureSource(QObject* parent)
    : ScreenPictureSource(parent)
{
}

void X11ScreenPictureSource::take()
{
    if (m_taking)
        return;
    m_taking = true;
    // Answered later, as the portal's picture is: a caller need not tell them apart.
    QTimer::singleShot(0, this, &X11ScreenPictureSource::takeNow);
}

void X11ScreenPictureSource::takeNow()
{
    // Cleared before any signal goes out, so a slot that calls take again gets a new run.
    m_taking = false;
    ScreenCapture& capture = ScreenCapture::shared();
    if (!capture.isAvailable()) {
        emit failed(QStringLiteral("the X server's screen cannot be read"));
        return;
    }
    QHash<QScreen*, QImage> pictures;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QImage picture = capture.grabRect(screen->geometry());
        if (picture.isNull()) {
            emit failed(QStringLiteral("the screen \"%1\" could not be read").arg(screen->name()));
            return;
        }
        pictures.insert(screen, picture);
    }
    emit taken(pictures);
}
