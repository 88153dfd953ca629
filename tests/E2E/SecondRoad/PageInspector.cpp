/*
 * Turns the asynchronous debugging protocol into blocking calls that a test can make one after
 * another. The page is looked up over HTTP in the port's target list, and the WebSocket address
 * found there then carries JSON commands and their answers. A call returns undefined unless attach
 * has connected the socket first. Each wait runs an event loop and gives up after ten seconds.
 */
#include "PageInspector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
// When no list arrives the body is empty, which parses to an empty array, so attach returns false
// and can simply be tried again.
QByteArray get(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}
}  // namespace

bool PageInspector::attach(const QString& urlPart)
{
    const QJsonArray targets = QJsonDocument::fromJson(get(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(m_port)))).array();
    for (const QJsonValue& value : targets) {
        const QJsonObject target = value.toObject();
        if (target.value("type").toString() != QLatin1String("page") || !target.value("url").toString().contains(urlPart))
            continue;
        // Callers poll attach, so a live connection to the same page is kept instead of being
        // reopened on each try.
        if (m_socket.state() == QAbstractSocket::ConnectedState && m_attachedUrl == target.value("webSocketDebuggerUrl").toString())
            return true;
        m_socket.close();
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        m_attachedUrl = target.value("webSocketDebuggerUrl").toString();
        m_socket.open(QUrl(m_attachedUrl));
        loop.exec();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    return false;
}

QJsonValue PageInspector::evaluate(const QString& expression)
{
    return call(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", expression}, {"returnByValue", true}})
        .toObject()
        .value("result")
        .toObject()
        .value("value");
}

QJsonValue PageInspector::call(const QString& method, const QJsonObject& params)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return QJsonValue(QJsonValue::Undefined);
    // The id ties an answer to its call, so a late answer to a call that timed out is not taken
    // for the next one's.
    const int id = m_nextId++;
    m_socket.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson(QJsonDocument::Compact)));
    QJsonValue result(QJsonValue::Undefined);
    bool answered = false;
    const QMetaObject::Connection c = QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [&](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Messages without an id read as 0, which never matches because ids start at 1.
        if (message.value("id").toInt() != id)
            return;
        answered = true;
        result = message.value("result");
    });
    QDeadlineTimer deadline(10000);
    while (!answered && !deadline.hasExpired() && m_socket.state() == QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The lambda refers to locals of this call, so it must be disconnected before they go out of
    // scope.
    QObject::disconnect(c);
    return result;
}
