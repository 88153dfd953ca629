#pragma once
// Reads the pages of the application's web windows through the web engine's
// debugging port (opened for the test on loopback): the accessibility tree
// carries no page content, so this is how the test sees what a page drew.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWebSocket>

class PageInspector {
public:
    explicit PageInspector(quint16 port)
        : m_port(port) {}

    // Connects to the first page whose address holds `urlPart`; false when none is there yet.
    bool attach(const QString& urlPart);
    // The value of a script expression in that page, or undefined.
    QJsonValue evaluate(const QString& expression);
    QString text(const QString& expression) { return evaluate(expression).toString(); }
    // The result of a debugging-protocol `method` in that page, or undefined.
    QJsonValue call(const QString& method, const QJsonObject& params = {});

private:
    quint16 m_port;
    QWebSocket m_socket;
    QString m_attachedUrl;
    int m_nextId = 1;
};
