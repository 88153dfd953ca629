#pragma once
// A part of the X screen copied into the server's own memory, on the calling
// thread's connection (X11Display::current()). The server copies a screen's
// worth into memory of its own in a fraction of what writing it into fresh
// shared memory costs, so the screen can be covered at once and its picture
// fetched afterwards. Hold one for moments. On the application's thread the
// server's memory stays for the next copy of its size (fresh, the server
// takes it a page at a time), let go of with the grab's idle memory.
#include <QImage>
#include <QRect>

class ServerScreenCopy {
public:
    enum class Wait { Now,
                      Later };
    // Copies `rect` (global, inside the root) and waits until the server has;
    // isNull() when there is no X server or it refused. With Wait::Later the
    // copy is only sent: the caller goes on while the server copies, and
    // waits with finish() before anything covers the screen.
    explicit ServerScreenCopy(const QRect& rect, Wait wait = Wait::Now);
    ~ServerScreenCopy();

    // Waits until the server has copied; false, the copy let go of, when it
    // refused. Once done, true at once.
    bool finish();
    bool isFinished() const { return m_finished; }
    bool isNull() const { return m_pixmap == 0; }
    // The server's pixmap that holds the copy.
    unsigned long pixmap() const { return m_pixmap; }
    QRect rect() const { return m_rect; }
    // What the screen showed in rect() when the copy was made; the pixels'
    // top byte as the server wrote it unless `opaque`. Null when none is held.
    QImage picture(bool opaque) const;
    // What the screen showed in `part` (of rect(), in its coordinates), as
    // served, through the socket: a small part needs no shared memory.
    QImage pictureOf(const QRect& part) const;

    ServerScreenCopy(const ServerScreenCopy&) = delete;
    ServerScreenCopy& operator=(const ServerScreenCopy&) = delete;

private:
    QRect m_rect;
    unsigned long m_pixmap = 0;
    bool m_finished = false;
};
