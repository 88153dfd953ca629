#pragma once
// Test support: the ravelo executable as a child process in a bundle-like
// layout (with the test tracer beside it, so its log lines can be read), with
// its own HOME, runtime folder and single-instance socket. What it traces is
// copied to the test's error output as it comes (TraceEcho).
#include "Helpers/Utilities/PZProductIdentity.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Support/TraceEcho.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

class AppProcess {
public:
    // `root` is a folder of the test's own; `appPath`/`tracerPath` are the built files.
    AppProcess(QString root, const QString& appPath, const QString& tracerPath)
        : m_root(std::move(root))
    {
        QDir().mkpath(m_root + "/bin");
        QDir().mkpath(m_root + "/run");
        QFile::setPermissions(m_root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_exe = m_root + "/bin/ravelo";
        QFile::copy(appPath, m_exe);
        QFile::copy(tracerPath, m_root + "/bin/plztracer.bundle");
        // The modules the build keeps beside the program, found there by the copy too.
        const QDir built = QFileInfo(appPath).absoluteDir();
        for (const QString& module : built.entryList({QStringLiteral("ravelo-*.so")}, QDir::Files))
            QFile::copy(built.filePath(module), m_root + "/bin/" + module);
    }
    ~AppProcess() { stop(); }

    QString home() const { return m_root + "/home"; }
    QString userDataFolder() const { return home() + "/.local/share/Ravelo/User"; }
    QString traceFile() const { return m_root + "/trace.txt"; }

    QProcessEnvironment environment(const QString& serviceURL) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_RUNTIME_DIR", m_root + "/run");
        env.insert("RAVELO_SERVICE_URL", serviceURL);
        env.insert("RAVELO_TEST_TRACER_OUT", traceFile());
        env.remove("RAVELO_DEFAULTS_FILE");
        env.remove("RAVELO_INSTANCE_SOCKET");
        // The copy finds its modules as an installed program does, not through the tests' path.
        env.remove("RAVELO_MODULE_PATH");
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    bool start(const QProcessEnvironment& env, const QStringList& args = {},
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        m_echo.start(QFile::encodeName(env.value("RAVELO_TEST_TRACER_OUT")).toStdString(),
                     "ravelo " + QFileInfo(m_root).fileName().toStdString());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(channels);
        m_process.start(m_exe, args);
        return m_process.waitForStarted();
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
        m_echo.stop();
    }

    QProcess& process() { return m_process; }

    // The program's memory map now: the files it has mapped.
    QByteArray maps() const
    {
        QFile file(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The trace once it holds `needle`, or empty after the time-out.
    QString waitForTrace(const QString& needle, int timeoutMs = 15000) const
    {
        QElapsedTimer timer;
        timer.start();
        QString text;
        while (timer.elapsed() < timeoutMs) {
            QFile file(traceFile());
            if (file.open(QIODevice::ReadOnly)) {
                text = QString::fromUtf8(file.readAll());
                if (text.contains(needle))
                    return text;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        qWarning("trace never showed [%s]:\n%s", qPrintable(needle), qPrintable(text));
        return QString();
    }

    // Signs in through the SDK on the application's data folder, so the
    // next start of the application restores that session.
    bool signInThroughSdk(const QString& serviceURL, const QString& email, const QString& password)
    {
        qputenv("RAVELO_SERVICE_URL", serviceURL.toUtf8());
        QDir().mkpath(userDataFolder());
        SdkRecorder recorder;
        RiZevadoRED sdk(sdkAppName(), userDataFolder(), &recorder);
        UserRegisterLoginModel login(&recorder);
        login.loginUserWithEmail(email, password);
        QElapsedTimer timer;
        timer.start();
        while (!recorder.events.contains(QStringLiteral("state:2")) && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        login.cleanup();
        sdk.cleanup();
        return recorder.events.contains(QStringLiteral("state:2"));
    }

private:
    QString m_root;
    QString m_exe;
    QProcess m_process;
    TraceEcho m_echo;
};
