#pragma once
// What the benches that start the real program share: the program installed
// as a user has it, a session signed in before it starts, waiting and ending.
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/StateOnlyApp.h"
#include "Helpers/Utilities/PZProductIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QThread>

#include <functional>
#include <initializer_list>
#include <utility>

namespace BenchProgram {

inline QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Signs in on `home` through the SDK, as an earlier run of the program would
// have: the program resumes that session.
inline bool signIn(const QString& home, const QString& email, const QString& password)
{
    StateOnlyApp delegate;
    const QString folder = home + "/.local/share/Ravelo/User";
    QDir().mkpath(folder);
    RiZevadoRED sdk(sdkAppName(), folder, &delegate);
    UserRegisterLoginModelDelegate none;
    UserRegisterLoginModel login(&none);
    login.loginUserWithEmail(email, password);
    const bool ok = waitFor([&] { return delegate.state == 2; }, 20000);
    login.cleanup();
    sdk.cleanup();
    return ok;
}

// A copy of `built` (or of the build RAVELO_BENCH_PROGRAM names, to set an
// earlier build beside this one) in `folder` with its tracer and its modules
// but the web client's, so that a figure is the program alone.
inline QString installProgram(const QString& folder, const QString& built, const QString& tracer)
{
    QDir().mkpath(folder);
    const QString program = folder + "/ravelo";
    const QString source = qEnvironmentVariable("RAVELO_BENCH_PROGRAM", built);
    QFile::copy(source, program);
    QFile::copy(tracer, folder + "/plztracer.bundle");
    const QDir modules = QFileInfo(source).absoluteDir();
    for (const QString& module : modules.entryList({QStringLiteral("ravelo-*.so")}, QDir::Files)) {
        if (module != QLatin1String("ravelo-webclient.so"))
            QFile::copy(modules.filePath(module), folder + "/" + module);
    }
    return program;
}

inline void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace BenchProgram
