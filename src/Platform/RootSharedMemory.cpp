#include "Platform/RootSharedMemory.h"

#include "Platform/MemoryPages.h"
#include "Threading/ParallelFor.h"
#include "Platform/X11Display.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtGlobal>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Idle segments a connection keeps for the next picture (on the application's
// thread for kIdleMilliseconds, where pictures come seldom: a clip, not a
// recording's frames): a screen's picture is tens of megabytes.
constexpr int kKeptIdle = 1;

struct Pool;

struct Segment {
    XShmSegmentInfo info{};
    size_t size = 0;
    bool busy = false;
    // Whether its pages have been mapped into this process.
    bool mappedHere = false;
    std::shared_ptr<Pool> pool;  // the pool outlives its last picture
};

// The segments of one connection. X requests only on the thread that owns
// the connection; a picture may be let go of on any thread.
struct Pool {
    std::mutex lock;
    Display* display = nullptr;
    std::thread::id owner;
    bool available = false;
    bool closed = false;
    // Counts the uses, so that a later use cancels the release of idle segments.
    quint64 uses = 0;
    std::vector<Segment*> segments;
};

std::mutex& poolsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<X11Display*, std::shared_ptr<Pool>>& pools()
{
    // Never destroyed: a picture may outlive the statics.
    static auto* all = new std::map<X11Display*, std::shared_ptr<Pool>>;
    return *all;
}

// On the owner's thread, under the pool's lock.
void destroySegment(Pool& pool, Segment* segment)
{
    XShmDetach(pool.display, &segment->info);
    XSync(pool.display, False);
    shmdt(segment->info.shmaddr);
    pool.segments.erase(std::find(pool.segments.begin(), pool.segments.end(), segment));
    segment->pool.reset();
    delete segment;
}

// The largest idle segments stay: they serve a picture of any size, and one
// of the screen's size is what a fresh segment costs the most for.
void trimIdle(Pool& pool)
{
    auto idle = std::count_if(pool.segments.begin(), pool.segments.end(), [](const Segment* each) { return !each->busy; });
    while (idle > kKeptIdle) {
        Segment* smallest = nullptr;
        for (Segment* each : pool.segments) {
            if (!each->busy && (!smallest || each->size < smallest->size))
                smallest = each;
        }
        destroySegment(pool, smallest);
        --idle;
    }
}

void releaseIdle(const std::weak_ptr<Pool>& weak, quint64 uses)
{
    const std::shared_ptr<Pool> pool = weak.lock();
    if (!pool)
        return;
    std::lock_guard<std::mutex> locker(pool->lock);
    if (pool->closed || pool->uses != uses)
        return;
    for (Segment* segment : std::vector<Segment*>(pool->segments)) {
        if (!segment->busy)
            destroySegment(*pool, segment);
    }
}

// On the owner's thread, under the pool's lock.
void releaseIdleLater(const std::shared_ptr<Pool>& pool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    const quint64 uses = ++pool->uses;
    QTimer::singleShot(RootSharedMemory::kIdleMilliseconds, application, [weak = std::weak_ptr<Pool>(pool), uses] { releaseIdle(weak, uses); });
}

void releaseSegment(void* info)
{
    auto* segment = static_cast<Segment*>(info);
    const std::shared_ptr<Pool> pool = segment->pool;
    std::lock_guard<std::mutex> locker(pool->lock);
    segment->busy = false;
    if (pool->closed) {
        // The server let go of it with the connection.
        shmdt(segment->info.shmaddr);
        segment->pool.reset();
        delete segment;
        return;
    }
    if (std::this_thread::get_id() == pool->owner) {
        trimIdle(*pool);
        releaseIdleLater(pool);
    }
}

void closePool(X11Display* connection)
{
    std::shared_ptr<Pool> pool;
    {
        std::lock_guard<std::mutex> locker(poolsLock());
        const auto found = pools().find(connection);
        if (found == pools().end())
            return;
        pool = found->second;
        pools().erase(found);
    }
    std::lock_guard<std::mutex> locker(pool->lock);
    pool->closed = true;
    for (Segment* segment : pool->segments) {
        XShmDetach(pool->display, &segment->info);
        if (!segment->busy) {
            shmdt(segment->info.shmaddr);
            segment->pool.reset();
            delete segment;
        }
    }
    pool->segments.clear();
    XSync(pool->display, False);
    connection->takeErrorCount();
}

std::shared_ptr<Pool> poolFor(X11Display& connection, Display* dpy)
{
    std::lock_guard<std::mutex> locker(poolsLock());
    std::shared_ptr<Pool>& pool = pools()[&connection];
    if (!pool) {
        pool = std::make_shared<Pool>();
        pool->display = dpy;
        pool->owner = std::this_thread::get_id();
        pool->available = XShmQueryExtension(dpy);
        X11Display* key = &connection;
        connection.whenClosing([key] { closePool(key); });
    }
    return pool;
}

Segment* createSegment(X11Display& connection, const std::shared_ptr<Pool>& pool, size_t size)
{
    auto* segment = new Segment;
    segment->info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment->info.shmid < 0) {
        delete segment;
        return nullptr;
    }
    segment->info.shmaddr = static_cast<char*>(shmat(segment->info.shmid, nullptr, 0));
    segment->info.readOnly = False;
    const bool mapped = segment->info.shmaddr != reinterpret_cast<char*>(-1);
    bool attached = false;
    if (mapped) {
        attached = XShmAttach(pool->display, &segment->info);
        XSync(pool->display, False);
        attached = connection.takeErrorCount() == 0 && attached;
    }
    // Removed once both sides have let go of it.
    shmctl(segment->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (mapped)
            shmdt(segment->info.shmaddr);
        delete segment;
        return nullptr;
    }
    segment->size = size;
    segment->pool = pool;
    return segment;
}

// An idle segment of at least `size` bytes (the smallest such), else a new one.
Segment* acquireSegment(X11Display& connection, const std::shared_ptr<Pool>& pool, size_t size)
{
    std::lock_guard<std::mutex> locker(pool->lock);
    Segment* best = nullptr;
    for (Segment* each : pool->segments) {
        if (!each->busy && each->size >= size && (!best || each->size < best->size))
            best = each;
    }
    if (!best) {
        best = createSegment(connection, pool, size);
        if (!best)
            return nullptr;
        pool->segments.push_back(best);
    }
    best->busy = true;
    if (std::this_thread::get_id() == pool->owner) {
        trimIdle(*pool);
        ++pool->uses;
    }
    return best;
}

}  // namespace

bool RootSharedMemory::isDirect(const _XImage* image)
{
    return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
        && image->blue_mask == 0xff && image->byte_order == LSBFirst && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
}

void RootSharedMemory::copyOpaque(quint32* target, const quint32* source, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(pixels, opaque));
    }
#endif
    for (; x < count; ++x)
        target[x] = source[x] | 0xff000000u;
}

bool RootSharedMemory::holdsIdleSegmentFor(const QSize& size)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || size.isEmpty())
        return false;
    const std::shared_ptr<Pool> pool = poolFor(connection, dpy);
    // Pixels of 32 bits, rows unpadded: what a direct grab takes.
    const size_t bytes = size_t(size.width()) * 4 * size_t(size.height());
    std::lock_guard<std::mutex> locker(pool->lock);
    return pool->available && std::any_of(pool->segments.begin(), pool->segments.end(), [bytes](const Segment* each) {
               return !each->busy && each->size >= bytes;
           });
}

QImage RootSharedMemory::grab(const QRect& rect, bool opaque, unsigned long drawable)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || rect.isEmpty())
        return {};
    const std::shared_ptr<Pool> pool = poolFor(connection, dpy);
    if (!pool->available)
        return {};
    const int screen = DefaultScreen(dpy);
    XShmSegmentInfo probe{};
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)), ZPixmap,
                                    nullptr, &probe, unsigned(rect.width()), unsigned(rect.height()));
    if (!image)
        return {};
    QImage result;
    Segment* segment = isDirect(image) ? acquireSegment(connection, pool, size_t(image->bytes_per_line) * size_t(image->height)) : nullptr;
    if (segment) {
        image->data = segment->info.shmaddr;
        image->obdata = reinterpret_cast<char*>(&segment->info);
        // A fresh segment's pages are mapped on our side while the server
        // writes them, rather than by the first pass that reads the picture.
        const bool fresh = !segment->mappedHere;
        segment->mappedHere = true;
        bool taken = false;
        parallelFor(fresh ? 2 : 1, [&](int part) {
            if (part == 0)
                taken = XShmGetImage(dpy, drawable ? Drawable(drawable) : DefaultRootWindow(dpy), image, rect.x(), rect.y(), AllPlanes);
            else
                MemoryPages::populateInParts(segment->info.shmaddr, segment->size, 3);
        });
        connection.takeErrorCount();
        if (taken) {
            auto* bits = reinterpret_cast<uchar*>(image->data);
            for (int y = 0; opaque && y < image->height; ++y) {
                auto* row = reinterpret_cast<quint32*>(bits + qsizetype(y) * image->bytes_per_line);
                copyOpaque(row, row, image->width);
            }
            // A small picture is copied out rather than keep a large segment from reuse.
            const bool keep = size_t(image->bytes_per_line) * size_t(image->height) * 2 >= segment->size;
            QImage inSegment(bits, image->width, image->height, image->bytes_per_line, QImage::Format_RGB32,
                             releaseSegment, segment);
            if (inSegment.isNull())
                releaseSegment(segment);
            else
                result = keep ? inSegment : inSegment.copy();
        } else {
            releaseSegment(segment);
        }
    }
    image->data = nullptr;
    XDestroyImage(image);
    return result;
}
