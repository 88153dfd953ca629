/*
 * Carries signal numbers from the handler to the event loop over one pipe shared by the whole
 * process. The first watcher creates it and it stays open afterwards, so a later watcher uses it
 * again. Destroying a watcher puts its signals back to their default action.
 */
#include "Platform/PosixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    // The handler may interrupt code that is about to read errno, and write() can change it.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Nothing but write() here: it is safe in a handler; a full pipe loses
    // only a repeat of a signal already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}
}  // namespace

PosixSignalWatcher::PosixSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        // Without a notifier, watch() refuses every signal.
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PosixSignalWatcher::readPipe);
}

PosixSignalWatcher::~PosixSignalWatcher()
{
    for (int signal : std::as_const(m_watched)) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

bool PosixSignalWatcher::watch(int signal)
{
    if (!m_notifier)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, nullptr) != 0)
        return false;
    if (!m_watched.contains(signal))
        m_watched.append(signal);
    return true;
}

void PosixSignalWatcher::readPipe()
{
    unsigned char numbers[64];
    // Drains the pipe; being non-blocking, it returns -1 once empty, which ends the loop.
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], numbers, sizeof numbers);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(numbers[i]);
    }
}
