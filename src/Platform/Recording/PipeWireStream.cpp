/*
 * Reads one node of a PipeWire connection and hands each video frame to a callback as a QImage
 * with its own pixels. start() builds the loop, context, core and stream in that order and offers
 * the formats it can read. The chosen format arrives later on the loop's thread, where
 * onParamChanged() notes it and onProcess() uses it to turn buffers into images. start() and
 * stop() hold the loop's lock while they touch the core or the stream. stop() takes things down in
 * reverse order and also clears up after a start that failed halfway.
 */
#include "Platform/Recording/PipeWireStream.h"

#include "Platform/SystemLibrary.h"

// PipeWire's headers and the pod builder's macros are C: compound literals.
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <QSize>
#include <unistd.h>

namespace {

// The few functions of libpipewire a stream needs, bound by name.
struct Api {
    void (*init)(int*, char***) = nullptr;
    pw_thread_loop* (*loopNew)(const char*, const spa_dict*) = nullptr;
    int (*loopStart)(pw_thread_loop*) = nullptr;
    void (*loopStop)(pw_thread_loop*) = nullptr;
    void (*loopDestroy)(pw_thread_loop*) = nullptr;
    void (*loopLock)(pw_thread_loop*) = nullptr;
    void (*loopUnlock)(pw_thread_loop*) = nullptr;
    pw_loop* (*loopGetLoop)(pw_thread_loop*) = nullptr;
    pw_context* (*contextNew)(pw_loop*, pw_properties*, size_t) = nullptr;
    void (*contextDestroy)(pw_context*) = nullptr;
    pw_core* (*connectFd)(pw_context*, int, pw_properties*, size_t) = nullptr;
    int (*coreDisconnect)(pw_core*) = nullptr;
    pw_stream* (*streamNew)(pw_core*, const char*, pw_properties*) = nullptr;
    void (*streamAddListener)(pw_stream*, spa_hook*, const pw_stream_events*, void*) = nullptr;
    int (*streamConnect)(pw_stream*, spa_direction, uint32_t, pw_stream_flags, const spa_pod**, uint32_t) = nullptr;
    int (*streamUpdateParams)(pw_stream*, const spa_pod**, uint32_t) = nullptr;
    pw_buffer* (*dequeue)(pw_stream*) = nullptr;
    int (*queue)(pw_stream*, pw_buffer*) = nullptr;
    void (*streamDestroy)(pw_stream*) = nullptr;
    // True only when every name was found. Binding stops at the first missing one and leaves the
    // later pointers null, so start() and stop() check this before they call anything.
    bool complete = false;
};

const Api& api()
{
    // Bound on first use and shared by all streams. A local static is initialised once even when
    // threads race, so pw_init runs at most once, and only with a complete set.
    static const Api bound = [] {
        Api a;
        const SystemLibrary library("libpipewire-0.3.so.0");
        a.complete = library.bind(a.init, "pw_init") && library.bind(a.loopNew, "pw_thread_loop_new")
            && library.bind(a.loopStart, "pw_thread_loop_start") && library.bind(a.loopStop, "pw_thread_loop_stop")
            && library.bind(a.loopDestroy, "pw_thread_loop_destroy") && library.bind(a.loopLock, "pw_thread_loop_lock")
            && library.bind(a.loopUnlock, "pw_thread_loop_unlock")
            && library.bind(a.loopGetLoop, "pw_thread_loop_get_loop") && library.bind(a.contextNew, "pw_context_new")
            && library.bind(a.contextDestroy, "pw_context_destroy") && library.bind(a.connectFd, "pw_context_connect_fd")
            && library.bind(a.coreDisconnect, "pw_core_disconnect") && library.bind(a.streamNew, "pw_stream_new")
            && library.bind(a.streamAddListener, "pw_stream_add_listener")
            && library.bind(a.streamConnect, "pw_stream_connect")
            && library.bind(a.streamUpdateParams, "pw_stream_update_params")
            && library.bind(a.dequeue, "pw_stream_dequeue_buffer") && library.bind(a.queue, "pw_stream_queue_buffer")
            && library.bind(a.streamDestroy, "pw_stream_destroy");
        if (a.complete)
            a.init(nullptr, nullptr);
        return a;
    }();
    return bound;
}

}  // namespace

// The listener gets a raw pointer to this struct as its data, so it must stay at one address until
// the stream is destroyed.
struct PipeWireStream::Private {
    int fd = -1;
    quint32 node = 0;
    Frame frame;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // PipeWire keeps pointers to the hook and the event table instead of copying them, so both
    // live here and not on the stack of start().
    spa_hook listener{};
    pw_stream_events events{};
    // Size and format are written in onParamChanged() and read in onProcess(), both on the loop's
    // thread, so they need no lock of their own.
    QSize size;
    QImage::Format format = QImage::Format_Invalid;

    static void onParamChanged(void* data, uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Private*>(data);
        // Other parameters are reported here too, and a null one means the format was cleared.
        // Both leave the last size and format as they were.
        if (!param || id != SPA_PARAM_Format)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return;
        self->size = QSize(int(info.size.width), int(info.size.height));
        // A format we do not read becomes Format_Invalid, which makes onProcess() drop the frames.
        self->format = imageFormatFor(info.format);
        // Buffers in memory we can read, not on a graphics card.
        uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))))};
        api().streamUpdateParams(self->stream, params, 1);
    }

    static void onProcess(void* data)
    {
        auto* self = static_cast<Private*>(data);
        pw_buffer* buffer = api().dequeue(self->stream);
        if (!buffer)
            return;
        const spa_buffer* spa = buffer->buffer;
        if (spa && spa->n_datas > 0 && spa->datas[0].data && spa->datas[0].chunk && self->size.isValid()
            && self->format != QImage::Format_Invalid && self->frame) {
            const spa_data& plane = spa->datas[0];
            // Without a positive stride the rows are taken as unpadded, at 4 bytes a pixel: a
            // width of 1920 gives 7680. This holds because each format imageFormatFor() accepts
            // has 32-bit pixels.
            const int stride = plane.chunk->stride > 0 ? plane.chunk->stride : self->size.width() * 4;
            if (qint64(stride) * self->size.height() <= qint64(plane.maxsize)) {
                const auto* bits = static_cast<const uchar*>(plane.data) + plane.chunk->offset;
                // Copied before the buffer goes back to the stream.
                self->frame(QImage(bits, self->size.width(), self->size.height(), stride, self->format).copy());
            }
        }
        // Skipped frames give their buffer back too; the stream has a fixed set of them and would
        // run dry if any were kept.
        api().queue(self->stream, buffer);
    }
};

PipeWireStream::PipeWireStream(int fd, quint32 node)
    : d(std::make_unique<Private>())
{
    d->fd = fd;
    d->node = node;
}

PipeWireStream::~PipeWireStream()
{
    stop();
    if (d->fd >= 0)
        ::close(d->fd);
}

QImage::Format PipeWireStream::imageFormatFor(unsigned spaVideoFormat)
{
    // SPA names the channels in memory order. QImage's RGB32 and ARGB32 are native 32-bit words,
    // which a little-endian machine stores as B, G, R, A, so they match the BGR forms; the 8888
    // formats are defined by byte order and match the RGB ones.
    switch (spaVideoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

bool PipeWireStream::start(Frame frame, QString* error)
{
    // Calls stop() first, so each early return below releases whatever had been built by then.
    auto fail = [&](const QString& why) {
        stop();
        if (error)
            *error = why;
        return false;
    };
    const Api& pw = api();
    if (!pw.complete)
        return fail(QStringLiteral("PipeWire (libpipewire-0.3) is not installed"));
    // A connection serves one successful connect: the descriptor is -1 from then on, so a later
    // start() ends here, even after stop().
    if (d->fd < 0)
        return fail(QStringLiteral("no PipeWire connection"));
    d->frame = std::move(frame);
    d->loop = pw.loopNew("ravelo-screen", nullptr);
    if (!d->loop)
        return fail(QStringLiteral("PipeWire gave no thread"));
    d->context = pw.contextNew(pw.loopGetLoop(d->loop), nullptr, 0);
    if (!d->context)
        return fail(QStringLiteral("PipeWire gave no context"));
    // The context is made before the thread runs and so needs no lock. From here on the loop has
    // its own thread, and the core and stream are created under the lock.
    if (pw.loopStart(d->loop) < 0)
        return fail(QStringLiteral("PipeWire's thread did not start"));
    pw.loopLock(d->loop);
    // The connection now belongs to PipeWire.
    d->core = pw.connectFd(d->context, d->fd, nullptr, 0);
    const bool connected = d->core != nullptr;
    if (connected)
        d->fd = -1;
    if (connected)
        d->stream = pw.streamNew(d->core, "ravelo-screen", nullptr);
    bool streaming = false;
    if (d->stream) {
        d->events.version = PW_VERSION_STREAM_EVENTS;
        d->events.param_changed = &Private::onParamChanged;
        d->events.process = &Private::onProcess;
        pw.streamAddListener(d->stream, &d->listener, &d->events, d.get());
        // The built parameters point into this buffer, so it has to stay in scope until
        // streamConnect() has returned.
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_rectangle smallest = SPA_RECTANGLE(1, 1);
        const spa_rectangle largest = SPA_RECTANGLE(16384, 16384);
        const spa_rectangle usual = SPA_RECTANGLE(1920, 1080);
        const spa_fraction none = SPA_FRACTION(0, 1);
        const spa_fraction most = SPA_FRACTION(240, 1);
        const spa_fraction usualRate = SPA_FRACTION(30, 1);
        // Each choice lists its default first. That is why the enum counts 5 values for four
        // formats, with BGRx given twice, and why the ranges read usual, smallest, largest.
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&usual, &smallest, &largest),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&usualRate, &none, &most)))};
        // MAP_BUFFERS has PipeWire map the memory, which gives onProcess() its data pointer.
        // Success here only means the request was taken; the format and the first frame come
        // later, or an unsuitable format brings none.
        streaming = pw.streamConnect(d->stream, SPA_DIRECTION_INPUT, d->node,
                                     pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params,
                                     1)
            >= 0;
    }
    // Unlocked before the failures are reported, because fail() runs stop(), which waits for the
    // loop's thread, and that thread may itself be waiting for this lock.
    pw.loopUnlock(d->loop);
    if (!connected)
        return fail(QStringLiteral("PipeWire refused the portal's connection"));
    if (!streaming)
        return fail(QStringLiteral("PipeWire did not connect the stream of the screen"));
    return true;
}

void PipeWireStream::stop()
{
    const Api& pw = api();
    if (!pw.complete)
        return;
    // Each pointer is cleared once released, so a second stop() does nothing and a partly built
    // stream is handled as well.
    if (d->loop) {
        pw.loopLock(d->loop);
        if (d->stream)
            pw.streamDestroy(d->stream);
        d->stream = nullptr;
        if (d->core)
            pw.coreDisconnect(d->core);
        d->core = nullptr;
        pw.loopUnlock(d->loop);
        // Joins the thread, so it must be called without the lock, and stop() must not be called
        // from the frame handler, which runs on that thread.
        pw.loopStop(d->loop);
    }
    if (d->context)
        pw.contextDestroy(d->context);
    d->context = nullptr;
    if (d->loop)
        pw.loopDestroy(d->loop);
    d->loop = nullptr;
    // Cleared last, when no thread is left that could be calling it.
    d->frame = nullptr;
}
