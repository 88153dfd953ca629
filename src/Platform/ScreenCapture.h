#pragma once
// Pictures of the X screen at one pixel per point. With the Composite
// extension every top-level window keeps its own picture, so windows of ours
// can be left out by composing the others; without it they are hidden for the
// grab. shared() on the main thread; current() on a thread that opened an
// X connection of its own.
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

struct WindowDescription;

class ScreenCapture {
public:
    static ScreenCapture& shared();
    static ScreenCapture& current();

    // False in a Wayland session (see PortalScreenshot).
    bool isAvailable();
    bool hasComposite();

    // Starts keeping per-window pictures. Worth calling a moment before the
    // first capture (clients repaint what they had hidden); capture calls it too.
    void prepare();

    // What the top byte of a picture's pixels holds: 0xff, as RGB32 wants, or
    // maybe what the server left there, for a caller that only reads the
    // colours or sets the byte itself where it hands the picture on (a pass
    // over a screen's worth less).
    enum class TopByte {
        Opaque,
        AsServed,
    };

    // What the screen shows in `rect` (global). Parts outside the screen are black.
    QImage grabRect(const QRect& rect, TopByte topByte = TopByte::Opaque);
    // The same composed of the on-screen windows, leaving out the windows of this
    // process whose numbers are listed, where their shape covers `rect` (a shade
    // cut out over it costs nothing); other processes' windows always stay.
    // A null or empty rect gives a null image; the top byte as `topByte` says
    // (where windows were hidden for it, opaque).
    QImage imageRectangleScreen(const QRect& rect, const QList<quint32>& exceptWindows, TopByte topByte = TopByte::Opaque);

    // A part of `drawable` (of the root's depth) through the socket, on the
    // calling thread's connection; its top byte as `topByte` says. Null on failure.
    static QImage drawablePicture(unsigned long drawable, const QRect& rect, TopByte topByte);

    // How long memory kept for the next picture of the screen stays after the
    // last one is let go of; whatever else is kept for the next clip goes with it.
    static int idleMemoryMilliseconds();

    // Whether the last imageRectangleScreen had to hide windows.
    bool lastCaptureHidWindows() const { return m_lastHid; }

    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

private:
    ScreenCapture() = default;

    QImage composeWithout(const QRect& rect, const QList<WindowDescription>& windows, const QList<quint32>& excludedFrames,
                          const QRegion& excluded, QImage base);
    QImage grabHiding(const QRect& rect, const QList<quint32>& excludedNumbers);
    void waitForRepaint(int milliseconds);

    bool m_redirected = false;
    qint64 m_redirectedAt = 0;
    bool m_lastHid = false;
    bool m_warnedNoComposite = false;
};
