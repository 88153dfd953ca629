#pragma once
// A channel to a client in the same process (tests). Deliveries to the client go
// through the function it gave; the client calls receive() and hangUp().
#include "service/Wire/ClientChannel.h"
#include "service/Wire/ClientSession.h"

#include <functional>

class ServiceCore;

class LocalChannel : public ClientChannel {
    Q_OBJECT
public:
    LocalChannel(std::function<void(const QByteArray&)> deliver, std::function<void()> drop, QObject* parent = nullptr);

    // A client of `core` in this process: `deliver` gets what the service sends,
    // `drop` tells the client the service hung up. The core owns the channel.
    static LocalChannel* open(ServiceCore& core, std::function<void(const QByteArray&)> deliver, std::function<void()> drop,
                              ClientSession::Role role = ClientSession::Role::Client);

    void send(const QByteArray& text) override;
    void close() override;

    void receive(const QByteArray& text);
    void hangUp();

private:
    std::function<void(const QByteArray&)> m_deliver;
    std::function<void()> m_drop;
    bool m_open = true;
};
