/*
 * Speaks the client side of the WebSocket protocol over m_socket. Once TCP is up the upgrade
 * request goes out; onReadyRead() gathers bytes in m_in, which readHandshake() and then
 * readFrames() consume. m_state decides who may read or send, and whether a lost socket is
 * reported. Receivers may delete or abort this object inside a signal, so the reading code checks
 * a QPointer and the state after emitting.
 */
#include "SDK/PlainWebSocket.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QtEndian>

namespace {
// Bit 0x8 marks the control frames: Close, Ping and Pong.
enum Opcode : quint8 { Continuation = 0x0,
                       Text = 0x1,
                       Binary = 0x2,
                       Close = 0x8,
                       Ping = 0x9,
                       Pong = 0xA };

// A server that sends no end of its headers within this is not one.
constexpr qsizetype kMaxHandshake = 16 * 1024;

constexpr quint16 kProtocolError = 1002;
constexpr quint16 kTooBig = 1009;

QByteArray closePayload(quint16 code)
{
    const quint16 wire = qToBigEndian(code);
    return QByteArray(reinterpret_cast<const char*>(&wire), 2);
}

// Gives the first header of that name, compared without case, or an empty value when there is
// none.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}
}  // namespace

PlainWebSocket::PlainWebSocket(QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_state = State::Handshake;
        QByteArray nonce(16, Qt::Uninitialized);
        // Four 32-bit values fill the 16 random bytes the handshake key is made of.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
        m_key = nonce.toBase64();
        QString host = m_url.host(QUrl::FullyEncoded);
        // QUrl gives an IPv6 host without its brackets, but the Host header needs them: "::1" with
        // port 8080 becomes "[::1]:8080".
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        if (m_url.port() != -1)
            host += QLatin1Char(':') + QString::number(m_url.port());
        QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
        if (target.isEmpty())
            target = "/";
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
        m_socket.write("GET " + target + " HTTP/1.1\r\nHost: " + host.toUtf8()
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                       + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &PlainWebSocket::onReadyRead);
    // A refused attempt never emits disconnected(), so watch the state instead.
    connect(&m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onSocketGone();
    });
}

PlainWebSocket::~PlainWebSocket()
{
    abort();
}

// For example 1000 and 3000 may be sent, while 1005, 1016 and 2999 may not.
bool PlainWebSocket::isSendableCloseCode(quint16 code)
{
    // Below 1000 unused; 1004 reserved; 1005, 1006 and 1015 only stand for what
    // no frame said; 1016-2999 kept for the protocol itself.
    if (code < 1000 || code >= 5000)
        return false;
    if (code == 1004 || code == 1005 || code == 1006 || code == 1015)
        return false;
    return code < 1016 || code >= 3000;
}

// The protocol fixes the appended text. A matching answer shows that the server understood this
// very handshake.
QByteArray PlainWebSocket::acceptFor(const QByteArray& key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

void PlainWebSocket::open(const QUrl& url)
{
    // Ends an earlier connection silently and clears its leftovers, including the opcode of an
    // unfinished message.
    abort();
    m_url = url;
    m_state = State::Connecting;
    m_socket.connectToHost(url.host(), quint16(url.port(80)));
}

void PlainWebSocket::abort()
{
    // Idle must come first: dropping the socket changes its state, and onSocketGone() would
    // otherwise emit disconnected().
    m_state = State::Idle;
    m_socket.abort();
    m_in.clear();
    m_message.clear();
    m_messageOpcode = 0;
}

void PlainWebSocket::onSocketGone()
{
    if (m_state == State::Idle)
        return;
    // The state is settled before the signal, so a receiver may call open() from it.
    m_state = State::Idle;
    m_in.clear();
    m_message.clear();
    emit disconnected();
}

void PlainWebSocket::sendTextMessage(const QByteArray& utf8)
{
    if (m_state == State::Open)
        sendFrame(Text, utf8);
}

void PlainWebSocket::ping()
{
    if (m_state == State::Open)
        sendFrame(Ping, QByteArray());
}

void PlainWebSocket::sendFrame(quint8 opcode, const QByteArray& payload)
{
    QByteArray frame;
    // 14 is the longest header: 2 bytes, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    // The high bit marks a final frame, as messages are sent unsplit: a Ping starts with 0x89.
    frame.append(char(0x80 | opcode));
    const qsizetype size = payload.size();
    // The shortest length form is used: 125 fits in the second byte, 300 is written as 126
    // followed by 0x01 0x2C, and above 65535 come 127 and eight bytes. The high bit of that byte
    // announces the mask.
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        quint16 length = qToBigEndian(quint16(size));
        frame.append(reinterpret_cast<const char*>(&length), 2);
    } else {
        frame.append(char(0x80 | 127));
        quint64 length = qToBigEndian(quint64(size));
        frame.append(reinterpret_cast<const char*>(&length), 8);
    }
    // A client masks every frame it sends.
    const quint32 mask = QRandomGenerator::global()->generate();
    // The mask is sent and applied in the same memory order, so the machine's byte order does not
    // matter.
    const char* maskBytes = reinterpret_cast<const char*>(&mask);
    frame.append(maskBytes, 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    char* out = frame.data() + start;
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(out[i] ^ maskBytes[i % 4]);
    m_socket.write(frame);
}

void PlainWebSocket::failWith(quint16 closeCode)
{
    // Before the handshake is done the peer expects no frames, so the connection is then closed
    // without one.
    if (m_state == State::Open) {
        const quint16 code = qToBigEndian(closeCode);
        sendFrame(Close, QByteArray(reinterpret_cast<const char*>(&code), 2));
        m_socket.flush();
    }
    m_state = State::Closing;
    m_in.clear();
    m_message.clear();
    // Kept last, since the socket may disconnect at once and a receiver of disconnected() may
    // delete this object. Callers return right after for the same reason.
    m_socket.disconnectFromHost();
}

void PlainWebSocket::onReadyRead()
{
    QPointer<PlainWebSocket> self(this);
    // What came while a receiver ran an event loop of its own is read here:
    // the socket does not announce it again while we are in its signal.
    do {
        m_in += m_socket.readAll();
        // A finished handshake falls through to the frames, because the first ones can arrive
        // together with the headers.
        if (m_state == State::Handshake && !readHandshake())
            return;
        if (m_state == State::Open)
            readFrames();
    } while (self && m_state == State::Open && m_socket.bytesAvailable() > 0);
}

bool PlainWebSocket::readHandshake()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        // The limit applies only while the end of the headers is missing; it keeps m_in from
        // growing without bound.
        if (m_in.size() > kMaxHandshake)
            failWith(kProtocolError);
        return false;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    // What remains are the first bytes of the frames.
    m_in.remove(0, end + 4);
    // Splitting at the line feed leaves a carriage return, which trimmed() takes off. "HTTP/1.1
    // 101 Switching Protocols" gives "101" as its second part.
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    const bool switching = status.size() >= 2 && status[0].startsWith("HTTP/1.") && status[1] == "101";
    const bool upgraded = headerValue(lines, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0
        && headerValue(lines, "connection").toLower().contains("upgrade");
    if (!switching || !upgraded || headerValue(lines, "sec-websocket-accept") != acceptFor(m_key)) {
        failWith(kProtocolError);
        return false;
    }
    m_state = State::Open;
    QPointer<PlainWebSocket> self(this);
    emit connected();
    // False when a receiver of connected() deleted or aborted this object, so onReadyRead() goes
    // no further.
    return self && m_state == State::Open;
}

void PlainWebSocket::readFrames()
{
    QPointer<PlainWebSocket> self(this);
    // Takes one whole frame per turn. Nothing is removed from m_in until the frame is complete, so
    // an early return simply parses the same header again when more data comes. The condition is
    // tested again after each signal.
    while (self && m_state == State::Open && m_in.size() >= 2) {
        const auto* head = reinterpret_cast<const uchar*>(m_in.constData());
        const bool fin = head[0] & 0x80;
        const quint8 opcode = head[0] & 0x0F;
        const bool masked = head[1] & 0x80;
        quint64 length = head[1] & 0x7F;
        qsizetype offset = 2;
        // A length byte of 126 or 127 says the real length follows in two or eight bytes: 126,
        // 0x01, 0x2C means 300.
        if (length == 126) {
            if (m_in.size() < 4)
                return;
            length = qFromBigEndian<quint16>(head + 2);
            offset = 4;
        } else if (length == 127) {
            if (m_in.size() < 10)
                return;
            length = qFromBigEndian<quint64>(head + 2);
            offset = 10;
        }
        const bool control = opcode & 0x08;
        // Reserved bits, a masked server frame, a long or split control frame.
        if ((head[0] & 0x70) || masked || (control && (!fin || length > 125))
            || (!control && opcode != Continuation && opcode != Text && opcode != Binary)) {
            failWith(kProtocolError);
            return;
        }
        // Compared without a sum, which a length near 2^64 would wrap.
        if (!control && (m_message.size() > m_maxMessage || length > quint64(m_maxMessage - m_message.size()))) {
            // Judged from the header alone, before the payload is waited for. Earlier parts count,
            // so splitting a message does not get it past the limit.
            failWith(kTooBig);
            return;
        }
        if (quint64(m_in.size() - offset) < length)
            return;
        // The length fits qsizetype here, as it is no larger than what m_in holds.
        QByteArray payload = m_in.mid(offset, qsizetype(length));
        m_in.remove(0, offset + qsizetype(length));

        // Control frames may come between the parts of a message, so they are handled before
        // m_message and m_messageOpcode are touched. A Ping is answered with its own payload.
        if (opcode == Ping) {
            sendFrame(Pong, payload);
            continue;
        }
        if (opcode == Pong) {
            emit pong();
            continue;
        }
        if (opcode == Close) {
            // Answered with the same code, then the server closes the connection;
            // a code no endpoint may send is answered as a protocol error.
            QByteArray answer;
            // A code takes two bytes, so a single byte is an error. An empty payload gets an empty
            // answer.
            if (payload.size() == 1) {
                answer = closePayload(kProtocolError);
            } else if (payload.size() >= 2) {
                const quint16 code = qFromBigEndian<quint16>(payload.constData());
                answer = closePayload(isSendableCloseCode(code) ? code : kProtocolError);
            }
            sendFrame(Close, answer);
            m_state = State::Closing;
            m_socket.disconnectFromHost();
            return;
        }
        // A continuation needs a message under way, and a new message must not start before the
        // last one ended. Text without the final bit followed by a final Continuation passes; two
        // such Text frames do not.
        if (opcode == Continuation ? m_messageOpcode == 0 : m_messageOpcode != 0) {
            failWith(kProtocolError);
            return;
        }
        // The first part decides the kind for the whole message.
        if (opcode != Continuation)
            m_messageOpcode = opcode;
        m_message += payload;
        if (!fin)
            continue;
        // Both are emptied before emitting, so the next message starts clean and nothing of this
        // object is needed after a receiver may have deleted it.
        const QByteArray message = std::exchange(m_message, QByteArray());
        const quint8 kind = std::exchange(m_messageOpcode, quint8(0));
        if (kind == Text)
            emit textMessageReceived(message);
        else
            emit binaryMessageReceived(message);
    }
}
