#pragma once
// Test support: a child process that ends with the test. A test stopped by its
// watchdog or by ctest's time limit never gets to stop its servers, which
// would live on holding ctest's output open; the kernel signals them once the
// thread that started them is gone (start them from the main thread).
// Header-only so any test can include it.
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// In the child, between fork and exec: only calls safe there.
inline void endWithParent(pid_t parent, int signal = SIGTERM)
{
    ::prctl(PR_SET_PDEATHSIG, signal);
    // The parent may have gone before the line above.
    if (::getppid() != parent)
        ::_exit(1);
}

// `process`, once started, gets `signal` when this test ends, however it ends.
inline void endWithTest(QProcess& process, int signal = SIGTERM)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, signal] { endWithParent(parent, signal); });
}
