// The floors of bench_service_load, as a child process: `ws` is a minimal Qt
// WebSocket server answering every request at once; `receiver <folder>` takes
// one HTTP body at a time, hashing it (SHA-256) into a temporary file, as the
// service's upload does, and answers 201.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QWebSocket>
#include <QWebSocketServer>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace {
// Runs one of two loopback servers, chosen by the first argument, and prints the port the system
// gave it so that a parent process can connect. Both work through Qt signals on the main thread
// once the event loop runs. The WebSocket side answers inside the slot of each message; the HTTP
// side keeps one Receiving per connection, which the readyRead slot takes from head to body to
// answer. Nothing here quits the event loop, so the parent ends the process.
void runWebSocketServer(QWebSocketServer& server)
{
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&server] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString& text) {
                // Text that is no JSON object parses to an empty one. Its missing id is Undefined,
                // and inserting that leaves `re` out of the answer.
                const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
                QJsonObject answer;
                answer.insert(QLatin1String("re"), request.value(QLatin1String("id")));
                answer.insert(QLatin1String("code"), 0);
                answer.insert(QLatin1String("result"), QJsonObject());
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
            });
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// What one connection has taken so far. `remaining` is -1 until the head is complete, then the
// body bytes still due.
struct Receiving {
    QByteArray head;
    qint64 remaining = -1;
    std::unique_ptr<QTemporaryFile> file;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

void runReceiver(QTcpServer& server, const QString& folder)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, folder] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // The readyRead slot holds the lasting reference, so the hash and any unfinished
            // temporary file go with the socket.
            auto state = std::make_shared<Receiving>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, folder] {
                if (state->remaining < 0) {
                    state->head += socket->readAll();
                    const qsizetype end = state->head.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = state->head.toLower().indexOf("content-length:");
                    // The header's name and colon are 15 characters: "Content-Length: 1048576"
                    // leaves " 1048576", trimmed to the number.
                    state->remaining = state->head.mid(at + 15, state->head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    state->file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/body-XXXXXX"));
                    state->file->open();
                    EVP_DigestInit_ex(state->hash.get(), EVP_sha256(), nullptr);
                    // The read that completes the head may already hold body bytes: with 200 of
                    // 1000 here, 800 remain for the loop below.
                    const QByteArray first = state->head.mid(end + 4);
                    EVP_DigestUpdate(state->hash.get(), first.constData(), size_t(first.size()));
                    state->file->write(first);
                    state->remaining -= first.size();
                }
                while (state->remaining > 0 && socket->bytesAvailable() > 0) {
                    const QByteArray piece = socket->read(std::min<qint64>(state->remaining, 256 * 1024));
                    EVP_DigestUpdate(state->hash.get(), piece.constData(), size_t(piece.size()));
                    state->file->write(piece);
                    state->remaining -= piece.size();
                }
                // A body of length 0 gets here in the same pass as its head.
                if (state->remaining == 0) {
                    unsigned char digest[EVP_MAX_MD_SIZE];
                    unsigned int length = 0;
                    EVP_DigestFinal_ex(state->hash.get(), digest, &length);
                    state->file->flush();
                    // Removes the temporary file before the answer is written, so uploads don't
                    // pile up in the folder.
                    state->file.reset();
                    state->remaining = -2;
                    const QByteArray body = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
                    socket->write("HTTP/1.1 201 Created\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending answer is written; the client's read waits for
                    // this close.
                    socket->disconnectFromHost();
                }
            });
        }
    });
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args.at(1) == QLatin1String("ws")) {
        QWebSocketServer server(QStringLiteral("floor"), QWebSocketServer::NonSecureMode);
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 1;
        runWebSocketServer(server);
        std::printf("listening on %u\n", unsigned(server.serverPort()));
        // Output to a pipe is buffered in full, so without the flush the parent would not see the
        // port.
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("receiver")) {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 1;
        runReceiver(server, args.at(2));
        std::printf("listening on %u\n", unsigned(server.serverPort()));
        std::fflush(stdout);
        return app.exec();
    }
    std::fprintf(stderr, "usage: bench_service_floors ws | receiver <folder>\n");
    return 2;
}
