/*
 * Asks the PulseAudio server which sources it has and which is the default, then matches the
 * answer to Qt's list of inputs. device() joins the two halves: askServer() talks to the server
 * over a private main loop, run on the calling thread until both replies are in or time is up, and
 * choose() picks from the result without any further calls. The client library is bound at run
 * time, and when it cannot be, the server counts as not having answered.
 */
#include "ModuleBodies/Media/MediaDefaultSource.h"

#include "Platform/SystemLibrary.h"

#include <QDeadlineTimer>
#include <QMediaDevices>
#include <cstdint>

namespace {

// The few parts of the sound server's client library asked for here, as its
// stable interface lays them out; the library is the one Qt Multimedia loads.
struct pa_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_operation;
struct pa_sample_spec {
    int format;
    uint32_t rate;
    uint8_t channels;
};
// The fields are read in place from the library's memory, so their order and types must stay as
// they are, including those nobody reads: they put default_source_name at its right offset.
struct pa_server_info {
    const char* user_name;
    const char* host_name;
    const char* server_version;
    const char* server_name;
    pa_sample_spec sample_spec;
    const char* default_sink_name;
    const char* default_source_name;
    // More follows that is not read here.
};
// Its first member is all that is read here.
struct pa_source_info {
    const char* name;
};
using ServerInfoCallback = void (*)(pa_context*, const pa_server_info*, void*);
using SourceInfoCallback = void (*)(pa_context*, const pa_source_info*, int, void*);

constexpr int kNoAutospawn = 1;
constexpr int kContextReady = 4;
constexpr int kContextFailed = 5;
constexpr int kContextTerminated = 6;

// The library's functions as pointers. `bound` is true only when every one was found, so it must
// be checked before any is called.
struct PulseClient {
    pa_mainloop* (*mainloopNew)() = nullptr;
    pa_mainloop_api* (*mainloopApi)(pa_mainloop*) = nullptr;
    void (*mainloopFree)(pa_mainloop*) = nullptr;
    int (*mainloopPrepare)(pa_mainloop*, int) = nullptr;
    int (*mainloopPoll)(pa_mainloop*) = nullptr;
    int (*mainloopDispatch)(pa_mainloop*) = nullptr;
    pa_context* (*contextNew)(pa_mainloop_api*, const char*) = nullptr;
    int (*contextConnect)(pa_context*, const char*, int, const void*) = nullptr;
    int (*contextState)(pa_context*) = nullptr;
    pa_operation* (*serverInfo)(pa_context*, ServerInfoCallback, void*) = nullptr;
    pa_operation* (*sourceList)(pa_context*, SourceInfoCallback, void*) = nullptr;
    void (*operationUnref)(pa_operation*) = nullptr;
    void (*contextDisconnect)(pa_context*) = nullptr;
    void (*contextUnref)(pa_context*) = nullptr;
    bool bound = false;

    PulseClient()
    {
        static const SystemLibrary library("libpulse.so.0");
        bound = library.bind(mainloopNew, "pa_mainloop_new") && library.bind(mainloopApi, "pa_mainloop_get_api")
            && library.bind(mainloopFree, "pa_mainloop_free") && library.bind(mainloopPrepare, "pa_mainloop_prepare")
            && library.bind(mainloopPoll, "pa_mainloop_poll") && library.bind(mainloopDispatch, "pa_mainloop_dispatch")
            && library.bind(contextNew, "pa_context_new") && library.bind(contextConnect, "pa_context_connect")
            && library.bind(contextState, "pa_context_get_state")
            && library.bind(serverInfo, "pa_context_get_server_info")
            && library.bind(sourceList, "pa_context_get_source_info_list")
            && library.bind(operationUnref, "pa_operation_unref")
            && library.bind(contextDisconnect, "pa_context_disconnect")
            && library.bind(contextUnref, "pa_context_unref");
    }
};

// What the two callbacks fill in. It lives on askServer()'s stack and reaches them as their user
// data; they run on the same thread, from the loop, so no lock is needed.
struct Answer {
    bool serverDone = false;
    bool sourcesDone = false;
    MediaDefaultSource::ServerSources sources;
};

}  // namespace

MediaDefaultSource::ServerSources MediaDefaultSource::askServer(int timeoutMs)
{
    static const PulseClient pulse;
    if (!pulse.bound)
        return {};
    pa_mainloop* loop = pulse.mainloopNew();
    if (!loop)
        return {};
    Answer answer;
    pa_context* context = pulse.contextNew(pulse.mainloopApi(loop), "Ravelo");
    // Connecting only begins here; the loop below carries it on until the context is ready. The
    // flag keeps the library from starting a server when none is running.
    if (context && pulse.contextConnect(context, nullptr, kNoAutospawn, nullptr) >= 0) {
        const QDeadlineTimer deadline(timeoutMs);
        bool asked = false;
        while (!(answer.serverDone && answer.sourcesDone) && !deadline.hasExpired()) {
            const int state = pulse.contextState(context);
            if (state == kContextFailed || state == kContextTerminated)
                break;
            // Requests are accepted only once the context is ready, and `asked` keeps later turns
            // from sending them again.
            if (state == kContextReady && !asked) {
                asked = true;
                pa_operation* server = pulse.serverInfo(
                    context,
                    [](pa_context*, const pa_server_info* info, void* data) {
                        auto* out = static_cast<Answer*>(data);
                        if (info && info->default_source_name)
                            out->sources.defaultSource = QByteArray(info->default_source_name);
                        // Set even when no info came, so an error reply ends the wait too.
                        out->serverDone = true;
                    },
                    &answer);
                pa_operation* sources = pulse.sourceList(
                    context,
                    [](pa_context*, const pa_source_info* info, int last, void* data) {
                        auto* out = static_cast<Answer*>(data);
                        // Called once for each source with `last` zero, then a final time with it
                        // non-zero and no source to read.
                        if (last)
                            out->sourcesDone = true;
                        else if (info && info->name)
                            out->sources.names.append(QByteArray(info->name));
                    },
                    &answer);
                // This drops only our own reference; the request itself stays under way in the
                // context.
                if (server)
                    pulse.operationUnref(server);
                if (sources)
                    pulse.operationUnref(sources);
                // A request that could not be made will never be answered, so waiting would only
                // use up the time.
                if (!server || !sources)
                    break;
            }
            const qint64 left = deadline.remainingTime();
            // The wait is in microseconds: 250 ms left becomes 250000. It is held between 0 and
            // one second, as a negative value would mean waiting without end.
            if (pulse.mainloopPrepare(loop, int(qBound(qint64(0), left, qint64(1000)) * 1000)) < 0 || pulse.mainloopPoll(loop) < 0
                || pulse.mainloopDispatch(loop) < 0)
                break;
        }
        pulse.contextDisconnect(context);
    }
    if (context)
        pulse.contextUnref(context);
    // Freed after the context, which works through this loop's API.
    pulse.mainloopFree(loop);
    // A list cut short by the deadline may lack sources, so half an answer counts as none.
    answer.sources.answered = answer.serverDone && answer.sourcesDone;
    return answer.sources;
}

QAudioDevice MediaDefaultSource::choose(const QList<QAudioDevice>& inputs, const ServerSources& server,
                                        const QAudioDevice& fallback)
{
    if (!server.answered)
        return {};
    // The default must be in both lists: the server's, to show it is still there, and Qt's, to
    // have a device to open. If either lacks it, the fallback gets the same check against the
    // server's names.
    if (!server.defaultSource.isEmpty() && server.names.contains(server.defaultSource))
        for (const QAudioDevice& input : inputs)
            if (input.id() == server.defaultSource)
                return input;
    if (!fallback.isNull() && server.names.contains(fallback.id()))
        return fallback;
    return {};
}

QAudioDevice MediaDefaultSource::device()
{
    // A local server answers at once; one that hangs costs the start no more than this.
    constexpr int kAskMs = 1000;
    return choose(QMediaDevices::audioInputs(), askServer(kAskMs), QMediaDevices::defaultAudioInput());
}
