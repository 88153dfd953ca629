/*
 * Sends numbered JSON requests over a WebSocket and sorts what comes back: a message with "re"
 * answers the request of that id, anything else is an event. connectTo() must come first, as it
 * installs the handler that does the sorting. Messages arrive only while the caller's event loop
 * runs, as it does inside call().
 */
#pragma once
// Test support: a second member's client that speaks the wire format directly
// on /ws (the SDK session is one per process). Keeps every event it gets.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

class WireClient {
public:
    QList<QJsonObject> events;
    int answered = 0;

    bool connectTo(quint16 port)
    {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        // Only a connection or this timer ends the loop, so a refused connection gives false after
        // the full five seconds.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QLatin1String("re"))) {
                ++answered;
                m_answers.insert(qint64(o.value(QLatin1String("re")).toDouble()), o);
            } else {
                events.append(o);
            }
        });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        loop.exec();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    bool signIn(const QString& email, const QString& password)
    {
        QJsonObject args;
        args.insert(QLatin1String("email"), email);
        args.insert(QLatin1String("password"), password);
        // A missing code, or no answer in time, reads as -1 and fails.
        return call(QStringLiteral("session.login"), args).value(QLatin1String("code")).toInt(-1) == 0;
    }
    qint64 send(const QString& op, const QJsonObject& args = {})
    {
        const qint64 id = m_nextId++;
        QJsonObject req;
        req.insert(QLatin1String("id"), double(id));
        req.insert(QLatin1String("op"), op);
        req.insert(QLatin1String("args"), args);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        return id;
    }
    // Runs the event loop until the answer to its own id is in: the first request, id 1, waits for
    // "re": 1. After 10 s without it the result is an empty object.
    QJsonObject call(const QString& op, const QJsonObject& args = {})
    {
        const qint64 id = send(op, args);
        QElapsedTimer t;
        t.start();
        while (!m_answers.contains(id) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_answers.take(id);
    }
    // The events named `name` so far.
    QList<QJsonObject> named(const QString& name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : events)
            if (e.value(QLatin1String("event")).toString() == name)
                out.append(e);
        return out;
    }
    // Drops answers not taken by call(), such as those to a plain send() or ones that came too
    // late; answered keeps its count.
    void forgetAnswers() { m_answers.clear(); }

private:
    QWebSocket m_socket;
    QHash<qint64, QJsonObject> m_answers;
    qint64 m_nextId = 1;
};
