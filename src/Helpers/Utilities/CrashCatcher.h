#pragma once
// The crash reporter: fatal signals and uncaught C++ exceptions are caught in
// the crashing process, recorded as a pending report, and handed to one
// post-crash callback. Everything that runs after a crash is async-signal-safe;
// the texts it needs are prepared by enable().
#include <csignal>
#include <cstdint>

class CrashCatcher {
public:
    using PostCrashFunction = void (*)(void* context);
    struct PostCrashCallbacks {
        int version = 0;
        void* context = nullptr;
        PostCrashFunction handleSignal = nullptr;
    };

    static CrashCatcher& sharedInstance();

    // Installs the handlers (idempotent). NO when a handler could not be installed.
    bool enable();
    bool isEnabled() const;
    void setCrashCallbacks(const PostCrashCallbacks& callbacks);

    // Safe inside a signal handler.
    bool hasPendingCrashReport() const;
    // Writes the pending report as crash-log text to `fd`; NO when there is none.
    bool writePendingCrashReport(int fd) const;
    void purgePendingCrashReport();

    // Runs after a crash was recorded (internal, public for the handlers).
    void handleCrash(int signal, const siginfo_t* info, const char* reason);

private:
    CrashCatcher() = default;
    bool m_enabled = false;
};
