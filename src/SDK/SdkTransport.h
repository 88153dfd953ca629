#pragma once
// One message channel to the service. The connection above it knows nothing of
// sockets, so tests can swap in the in-process transport.
#include <QByteArray>
#include <QObject>

class SdkTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SdkTransport() override = default;

    // Starts connecting; opened() or closed() follows later.
    virtual void open() = 0;
    // Closes without emitting closed().
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void send(const QByteArray& text) = 0;

signals:
    void opened();
    // A connection attempt failed or an open channel was lost.
    void closed();
    void messageReceived(const QByteArray& text);
};
