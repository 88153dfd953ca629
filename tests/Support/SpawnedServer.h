#pragma once
// Starts a server (Xvfb, dbus-daemon) that announces its address on a file
// descriptor, so each test gets its own display or bus without guessing free
// names. It ends with the test however the test ends (Support/EndsWithTest.h).
// Header-only: the support folder is not a test of its own.
#include "Support/EndsWithTest.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class SpawnedServer {
public:
    SpawnedServer() = default;
    SpawnedServer(const SpawnedServer&) = delete;
    SpawnedServer& operator=(const SpawnedServer&) = delete;
    ~SpawnedServer() { stop(); }

    // `arguments` holds "%FD%" where the server takes the descriptor number.
    // Returns the first line the server writes there.
    bool start(const QStringList& arguments, QString* error, int timeoutMs = 15000)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return fail(error, QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        QList<QByteArray> args;
        for (const QString& argument : arguments)
            args << QString(argument).replace(QStringLiteral("%FD%"), QString::number(fds[1])).toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(arguments.first()));
        if (program.isEmpty()) {
            ::close(fds[0]);
            ::close(fds[1]);
            return fail(error, QStringLiteral("cannot start %1: not found").arg(arguments.first()));
        }
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            endWithParent(parent);
            ::execve(program.constData(), argv.data(), environ);
            ::_exit(127);
        }
        const int forkError = errno;
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            m_pid = -1;
            return fail(error, QStringLiteral("cannot start %1: %2").arg(arguments.first(), QString::fromLocal8Bit(std::strerror(forkError))));
        }
        QByteArray line;
        pollfd p{fds[0], POLLIN, 0};
        while (!line.contains('\n') && ::poll(&p, 1, timeoutMs) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, n);
        }
        ::close(fds[0]);
        m_address = QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed();
        if (m_address.isEmpty()) {
            stop();
            return fail(error, QStringLiteral("%1 announced nothing").arg(arguments.first()));
        }
        return true;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            ::usleep(20000);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

    QString address() const { return m_address; }
    pid_t pid() const { return m_pid; }

private:
    static bool fail(QString* error, const QString& message)
    {
        if (error)
            *error = message;
        return false;
    }

    pid_t m_pid = -1;
    QString m_address;
};

// A private X server; DISPLAY points at it once started.
inline bool startTestDisplay(SpawnedServer& server, QString* error)
{
    if (!server.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("%FD%"),
                       QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
                      error))
        return false;
    qputenv("DISPLAY", (u':' + server.address()).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // An authority file made for another display would only get in the way.
    qunsetenv("XAUTHORITY");
    return true;
}

// main() for tests that need their own X server before the application exists.
#define RAVELO_X11_TEST_MAIN(TestClass)                 \
    int main(int argc, char** argv)                     \
    {                                                   \
        SpawnedServer display;                          \
        QString error;                                  \
        if (!startTestDisplay(display, &error)) {       \
            fprintf(stderr, "%s\n", qPrintable(error)); \
            return 1;                                   \
        }                                               \
        int result = 0;                                 \
        {                                               \
            QApplication app(argc, argv);               \
            TestClass test;                             \
            result = QTest::qExec(&test, argc, argv);   \
        }                                               \
        return result;                                  \
    }
