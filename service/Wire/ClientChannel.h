#pragma once
// One message channel to a client: a WebSocket, or an in-process link in tests.
#include <QByteArray>
#include <QObject>

class ClientChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClientChannel() override = default;

    virtual void send(const QByteArray& text) = 0;
    // Hangs up; closed() follows.
    virtual void close() = 0;

signals:
    void received(const QByteArray& text);
    void closed();
};
