/*
 * Turns a fatal signal or an uncaught exception into a report kept in static memory, then ends the
 * process with the default action of the signal. enable() does the allocating work and installs
 * the handlers; afterwards both handlers pass through handleCrash(), which lets one thread in,
 * fills g_report, raises its flag and runs the callback. The callback can read the report through
 * writePendingCrashReport(). Since neither handler returns to the program, g_handlingThread is not
 * reset after a crash.
 */
#include "Helpers/Utilities/CrashCatcher.h"

#include "Helpers/Utilities/PZSignalSafeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <pthread.h>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kMaxFrames = 64;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// Fixed arrays keep the report off the heap, which may be damaged or locked during a crash. The
// other fields mean something only while present is non-zero.
struct PendingReport {
    volatile sig_atomic_t present = 0;
    int signal = 0;
    int code = 0;
    uintptr_t address = 0;
    long threadId = 0;
    int frameCount = 0;
    void* frames[kMaxFrames] = {};
    char reason[512] = {};
};

PendingReport g_report;
CrashCatcher::PostCrashCallbacks g_callbacks;
// Zero means no crash is being handled; otherwise this is the id of the thread that got in first.
std::atomic<long> g_handlingThread{0};
char g_processLine[1024] = {};
alignas(16) char g_alternateStack[64 * 1024];

long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "SIGNAL";
    }
}

// Restores the default action before raising, so that the process ends by the signal itself and
// its parent sees that cause. The fallback status follows the shell convention: SIGSEGV, 11, gives
// 139.
void dieWithDefault(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Inside a handler the signal is blocked: unblock it so the raise below ends the process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Still alive (a blocked or ignored signal): end without running anything else.
    ::_exit(128 + signal);
}

void crashSignalHandler(int signal, siginfo_t* info, void*)
{
    CrashCatcher::sharedInstance().handleCrash(signal, info, nullptr);
    dieWithDefault(signal);
}

void uncaughtExceptionHandler()
{
    char reason[sizeof g_report.reason] = "uncaught C++ exception";
    // Rethrowing is the way to reach what() through an exception_ptr; something not derived from
    // std::exception keeps the general text above.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            SignalSafeText::Buffer buffer(reason, sizeof reason);
            buffer.append("uncaught C++ exception: ");
            buffer.append(e.what());
        } catch (...) {
        }
    }
    CrashCatcher::sharedInstance().handleCrash(SIGABRT, nullptr, reason);
    dieWithDefault(SIGABRT);
}

}  // namespace

CrashCatcher& CrashCatcher::sharedInstance()
{
    static CrashCatcher instance;
    return instance;
}

bool CrashCatcher::enable()
{
    if (m_enabled)
        return true;

    // The first call of backtrace() loads its unwinder, which allocates: do it now, not in a crash.
    // It loads it before it looks at the size, and asked for no frame it reads none of the
    // program's unwind tables, which a crash alone needs resident.
    void* warmUp[1];
    ::backtrace(warmUp, 0);

    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                      : QFileInfo(executable).fileName();
    SignalSafeText::Buffer line(g_processLine, sizeof g_processLine);
    line.append("Process:         ");
    line.append(QFile::encodeName(name).constData());
    line.append("\nPath:            ");
    line.append(QFile::encodeName(executable).constData());
    line.append("\n");

    // A thread that overflowed its stack has no room left for a handler, hence SA_ONSTACK below.
    // The alternate stack serves just the thread that calls enable().
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);

    bool installed = true;
    for (int signal : kCrashSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = crashSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // sigaction stands before the && so that one failure does not skip the remaining signals.
        // After a failure m_enabled stays false and the next enable() tries them all again.
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    }
    std::set_terminate(uncaughtExceptionHandler);
    m_enabled = installed;
    return installed;
}

bool CrashCatcher::isEnabled() const
{
    return m_enabled;
}

void CrashCatcher::setCrashCallbacks(const PostCrashCallbacks& callbacks)
{
    g_callbacks = callbacks;
}

bool CrashCatcher::hasPendingCrashReport() const
{
    return g_report.present != 0;
}

bool CrashCatcher::writePendingCrashReport(int fd) const
{
    if (!g_report.present || fd < 0)
        return false;
    // The 1024-byte process line and the 512-byte reason leave 512 bytes for the labels and
    // numbers.
    char text[2048];
    SignalSafeText::Buffer out(text, sizeof text);
    out.append(g_processLine);
    out.append("Identifier:      ");
    out.appendDecimal(static_cast<long long>(::getpid()));
    out.append("\nCrashed Thread:  ");
    out.appendDecimal(g_report.threadId);
    out.append("\n\nException Type:  ");
    out.append(signalName(g_report.signal));
    out.append(" (signal ");
    out.appendDecimal(g_report.signal);
    out.append(")\nException Codes: code ");
    out.appendDecimal(g_report.code);
    out.append(" at ");
    out.appendHex(g_report.address);
    out.append("\n");
    if (g_report.reason[0]) {
        out.append("Reason:          ");
        out.append(g_report.reason);
        out.append("\n");
    }
    out.append("\nThread ");
    out.appendDecimal(g_report.threadId);
    out.append(" Crashed:\n");
    if (!SignalSafeText::writeAll(fd, text, out.length()))
        return false;
    ::backtrace_symbols_fd(g_report.frames, g_report.frameCount, fd);
    return true;
}

void CrashCatcher::purgePendingCrashReport()
{
    g_report.present = 0;
}

void CrashCatcher::handleCrash(int signal, const siginfo_t* info, const char* reason)
{
    const long self = currentThreadId();
    long expected = 0;
    // On failure the exchange puts the owner's id in expected, which tells a crash in this
    // thread's own handling from one in another thread.
    if (!g_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self)
            dieWithDefault(signal);  // crashed inside the crash handling itself
        for (;;)
            ::pause();  // another thread is writing the report; its end ends the process
    }
    g_report.signal = signal;
    // An uncaught exception comes without siginfo, so its code and address are reported as 0.
    g_report.code = info ? info->si_code : 0;
    g_report.address = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    g_report.threadId = self;
    g_report.frameCount = ::backtrace(g_report.frames, kMaxFrames);
    SignalSafeText::Buffer why(g_report.reason, sizeof g_report.reason);
    if (reason)
        why.append(reason);
    // Raised after the fields are filled, because writePendingCrashReport() takes the flag as
    // leave to read them.
    g_report.present = 1;
    if (g_callbacks.handleSignal)
        g_callbacks.handleSignal(g_callbacks.context);
}
