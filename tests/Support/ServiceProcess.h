/*
 * Launches the service, learns its port from what it prints, and sends it numbered requests over a
 * web socket. A successful start() comes first, its port() goes to connectTo(), and call() then
 * matches each answer to its request by id. Both classes wait on the calling thread, each wait
 * with a time limit.
 */
#pragma once
// Test support: ravelo-service as a child process on a free loopback port, and a
// blocking client of its test driver. The service ends with the test, however
// the test ends. Header-only so any test can include it.
#include "Support/EndsWithTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QWebSocket>

class ServiceProcess {
public:
    explicit ServiceProcess(QString dataFolder, QString demoPassword = QStringLiteral("demo-pass-for-tests"))
        : m_dataFolder(std::move(dataFolder))
        , m_demoPassword(std::move(demoPassword))
    {
    }
    ~ServiceProcess() { stop(); }

    // Starts on `port` (0: a free one) and waits for "listening on N".
    bool start(quint16 port = 0)
    {
        m_process.setProgram(QStringLiteral(RAVELO_BINARY_DIR "/service/ravelo-service"));
        m_process.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), m_dataFolder,
                                QStringLiteral("--test-control"), QStringLiteral("--demo-password"), m_demoPassword});
        // Standard output is searched for the port line; standard error stays apart for
        // standardError().
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        endWithTest(m_process);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 10000) {
            // A slice of 200 ms without output is no failure by itself; it is one only when the
            // process has also ended.
            if (!m_process.waitForReadyRead(200) && m_process.state() != QProcess::Running)
                return false;
            out += m_process.readAllStandardOutput();
            const qsizetype at = out.indexOf("listening on ");
            const qsizetype nl = out.indexOf('\n', at);
            // The newline must be there too, or a line read in two pieces could give a port cut
            // short.
            if (at >= 0 && nl > at) {
                // 13 is the length of "listening on ": in "listening on 43210\n" the newline is at
                // 18, so five characters are taken. Text that is no number gives 0, and start()
                // fails.
                m_port = quint16(out.mid(at + 13, nl - at - 13).trimmed().toUInt());
                return m_port != 0;
            }
        }
        return false;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString demoPassword() const { return m_demoPassword; }
    // Reading empties the buffer, so each call returns only what came since the last.
    QByteArray standardError() { return m_process.readAllStandardError(); }

private:
    QString m_dataFolder;
    QString m_demoPassword;
    QProcess m_process;
    quint16 m_port = 0;
};

// Synchronous requests over /control; each call spins a local event loop.
class DriverClient {
public:
    bool connectTo(quint16 port)
    {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        // Without this a connection that never succeeds would leave the loop running; the state
        // check below then gives false.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        // Connected before the socket opens. Messages without "re" answer no request and are
        // dropped.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QLatin1String("re")))
                m_answers.insert(qint64(o.value(QLatin1String("re")).toDouble()), o);
        });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(port)));
        loop.exec();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    // The whole answer object ({"re","code","result"|"message"}); empty on timeout.
    QJsonObject call(const QString& op, const QJsonObject& args = {})
    {
        // Ids are not reused, so an answer that comes after its call timed out can't be taken for
        // a later one.
        const qint64 id = m_nextId++;
        QJsonObject req;
        req.insert(QLatin1String("id"), double(id));
        req.insert(QLatin1String("op"), op);
        req.insert(QLatin1String("args"), args);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        QElapsedTimer t;
        t.start();
        // The handler set in connectTo() runs inside processEvents and fills m_answers; other
        // events of this thread run here as well.
        while (!m_answers.contains(id) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_answers.take(id);
    }
    // Drops the code: a refusal, a time-out and an empty result look alike here, so use call() to
    // tell them apart.
    QJsonObject result(const QString& op, const QJsonObject& args = {})
    {
        return call(op, args).value(QLatin1String("result")).toObject();
    }
    QWebSocket& socket() { return m_socket; }

private:
    QWebSocket m_socket;
    QHash<qint64, QJsonObject> m_answers;
    qint64 m_nextId = 1;
};
