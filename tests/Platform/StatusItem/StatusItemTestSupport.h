/*
 * Helpers for the status item tests: they drive the pointer with xdotool, run trayer as the tray
 * host and draw a small image to show. Both programs must be installed and reach the same display
 * as the test. The functions hold no state; the caller owns the tray host's process and has to end
 * it.
 */
#pragma once
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QProcess>
#include <QStringList>

inline bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A program that cannot be started or runs beyond ten seconds counts as failure, as does a
    // nonzero exit code.
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

inline bool clickAt(const QPoint& point, int button = 1)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// A tray host 200 by 24 at the top right of the screen.
inline bool startTrayHost(QProcess& trayer)
{
    trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                  QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                  QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("24")});
    // True means only that the process runs. The tray may not be ready yet, so callers go on to
    // wait for it.
    return trayer.waitForStarted();
}

// A stand-in logo: an opaque disc.
inline QImage testLogo()
{
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    // The corners outside the disc stay transparent, which the tests that compare or count pixels
    // rely on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 30, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect());
    return image;
}
