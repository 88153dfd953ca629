#pragma once
// A transport without a socket, for tests that link the service library. Both
// directions deliver on a later event-loop turn, as a socket would.
#include "SDK/SdkTransport.h"

#include <functional>

class InProcessTransport : public SdkTransport {
    Q_OBJECT
public:
    // What the far end gives back when the transport opens.
    struct Link {
        std::function<void(const QByteArray&)> send;  // towards the service
        std::function<void()> close;                  // the client hangs up
    };
    // Hands the far end a way to deliver to the client and to drop the channel;
    // returns an empty Link when the service refuses the channel.
    using Connector = std::function<Link(std::function<void(const QByteArray&)> deliver, std::function<void()> drop)>;

    explicit InProcessTransport(Connector connector, QObject* parent = nullptr);
    ~InProcessTransport() override;

    void open() override;
    void close() override;
    bool isOpen() const override;
    void send(const QByteArray& text) override;

private:
    void hangUp();

    Connector m_connector;
    Link m_link;
    // Bumped on every open/close so that late deliveries of an old channel are ignored.
    quint64 m_generation = 0;
    bool m_open = false;
};
