#pragma once
// Pictures of the root window through MIT shared memory, on whichever X
// connection the calling thread uses (X11Display::current()). Copying a large
// picture through the socket costs several times as much. The picture is
// handed out in the segment itself: fresh memory for 33 MB costs more than the
// grab, so each connection keeps its largest idle segment for reuse once its
// picture is gone (on the application's thread for some seconds). A
// picture may outlive its connection and be dropped on any thread.
#include <QImage>
#include <QRect>

struct _XImage;

class RootSharedMemory {
public:
    // How long idle segments stay on the application's thread after the last use.
    static constexpr int kIdleMilliseconds = 10000;

    // Null when the connection has no shared memory or the grab failed.
    // `rect` lies inside the root window, or inside `drawable` (of the root's
    // depth) when one is named. Unless `opaque`, the pixels' unused top byte
    // is left as the server wrote it: the caller sets it itself.
    static QImage grab(const QRect& rect, bool opaque = true, unsigned long drawable = 0);
    // Whether a grab of `size` on this thread's connection would reuse an idle
    // segment, which the server has already mapped, rather than take new memory.
    static bool holdsIdleSegmentFor(const QSize& size);

    // 32-bit pixels laid out as QImage's RGB32 and ARGB32.
    static bool isDirect(const _XImage* image);
    // Copies pixels setting their unused top byte, sixteen bytes at a time;
    // `target` may be `source`.
    static void copyOpaque(quint32* target, const quint32* source, int count);
};
