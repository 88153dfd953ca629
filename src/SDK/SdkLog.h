#pragma once
// The SDK's only log outlet. Silent until the application installs a handler,
// so the library stays free of the application's log facility.
#include <QString>
#include <functional>

class SdkLog {
public:
    using Handler = std::function<void(const QString& line)>;
    static void setHandler(Handler handler);
    // Callers never pass tokens, passwords, access codes or push bodies.
    static void write(const QString& line);
};
