#pragma once
// One end of the socket between the program and its web host: sends and
// reads the framed messages, and tells once when the other end is gone (it
// closed, or sent what is not a frame). What a frame holds is read by each
// side (PZWebHostProtocol).
#include <QByteArray>

#include <QObject>

#include <memory>

class QLocalSocket;

class PZWebHostChannel : public QObject {
    Q_OBJECT
public:
    // Takes `descriptor`, a connected stream socket.
    explicit PZWebHostChannel(int descriptor, QObject* parent = nullptr);
    ~PZWebHostChannel() override;

    bool isOpen() const;
    // `body`: one message as PZWebHostProtocol encodes it.
    void send(const QByteArray& body);
    // Writes what is queued, waiting at most `ms`.
    void flush(int ms);
    // Reads what the peer sent before it went, without waiting.
    void drain();
    void close();

signals:
    void messageReceived(const QByteArray& body);
    void closed();

private:
    void onReadyRead();
    void end();

    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    bool m_ended = false;
};
