#pragma once
// A WebSocket client for ws:// addresses over a plain TCP socket. QWebSocket
// sets up TLS in its constructor (the TLS back end and its crypto library are
// loaded and the system's certificates looked up), which a connection to a
// ws:// address never uses; wss:// addresses still go through QWebSocket.
#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QUrl>

class PlainWebSocket : public QObject {
    Q_OBJECT
public:
    explicit PlainWebSocket(QObject* parent = nullptr);
    ~PlainWebSocket() override;

    // A longer message closes the connection (close code 1009).
    void setMaxAllowedIncomingMessageSize(qint64 bytes) { m_maxMessage = bytes; }

    // Connects to a ws:// address and makes the opening handshake; connected()
    // or disconnected() follows.
    void open(const QUrl& url);
    // Drops the connection at once, without a signal.
    void abort();
    bool isConnected() const { return m_state == State::Open; }
    void sendTextMessage(const QByteArray& utf8);
    // Asks the server to answer; pong() follows while the connection lives.
    void ping();

    // The accept value a server answers a handshake key with.
    static QByteArray acceptFor(const QByteArray& key);
    // Whether a close frame may carry `code`.
    static bool isSendableCloseCode(quint16 code);

signals:
    void connected();
    // The attempt failed, or the open connection was closed or lost.
    void disconnected();
    void textMessageReceived(const QByteArray& utf8);
    void binaryMessageReceived(const QByteArray& data);
    void pong();

private:
    enum class State { Idle,
                       Connecting,
                       Handshake,
                       Open,
                       Closing };

    void onReadyRead();
    void onSocketGone();
    bool readHandshake();
    void readFrames();
    void sendFrame(quint8 opcode, const QByteArray& payload);
    void failWith(quint16 closeCode);

    QTcpSocket m_socket;
    QUrl m_url;
    QByteArray m_key;
    QByteArray m_in;
    QByteArray m_message;
    quint8 m_messageOpcode = 0;
    qint64 m_maxMessage = qint64(1) << 31;
    State m_state = State::Idle;
};
