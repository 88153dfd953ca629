#pragma once
// One end of the socket between the program and its web host: sends and
// reads the framed messages, and tells once when the other end is gone (it
// closed, or sent what is not a frame). What a frame holds is read by each
// side (PZWebHostProtocol).
// Each message is handed on a later turn of the event loop, never from the
// socket's own handler: a receiver may open a modal window, whose loop goes on
// reading (and handing) what comes next.
#include <QByteArray>
#include <QList>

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
    // Reads what the peer sent before it went, without waiting, and hands what waits now.
    void drain();
    // Reads what has come, without waiting; it is handed on later turns.
    void readWaiting();
    // Frames read so far, handed or not: any of them is a sign the peer lives.
    quint64 framesRead() const { return m_framesRead; }
    void close();
    // Closes the channel and deletes it once none of its hand-overs is under
    // way: a receiver's modal window may have one of them on the stack.
    static void discard(std::unique_ptr<PZWebHostChannel> channel);

signals:
    void messageReceived(const QByteArray& body);
    void closed();

private:
    void onReadyRead();
    void handOne();
    // A hand-over (a message or the close) has returned.
    void leftHandOver();
    // The peer has gone: nothing more is read or sent.
    void end();
    void tellClosed();

    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    // Read, not handed yet.
    QList<QByteArray> m_waiting;
    quint64 m_framesRead = 0;
    // Hand-overs under way, one inside another's modal loop.
    int m_handing = 0;
    bool m_discarded = false;
    // Nothing more is read or sent.
    bool m_ended = false;
    // Nothing more is handed: the owner closed it, or `closed` was told.
    bool m_closed = false;
};
