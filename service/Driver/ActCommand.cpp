/*
 * Turns the words after "act" into one JSON request, sends it over a local WebSocket and waits for
 * the reply. parse() works on the words alone and reports bad usage through *error; run() prints
 * that reason, or opens the socket and blocks in the Qt event loop until a reply, a disconnect or
 * a timeout ends it. An application object must therefore exist before run() is called.
 */
#include "service/Driver/ActCommand.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>

namespace {
QJsonValue valueOf(const QString& text)
{
    // The brackets let a bare scalar parse and expose stray commas: "true" becomes one boolean,
    // while "1,2" gives two elements and an empty word gives none, so both of those stay text.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return text;
    const QJsonValue value = doc.array().first();
    // A number only when it reads back as written: "0042" or a long run of
    // digits would lose its zeros or its last digits.
    if (value.isDouble()) {
        static const QRegularExpression exact(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
        return exact.match(text.trimmed()).hasMatch() ? value : QJsonValue(text);
    }
    // A quoted value ("\"1234\"") is that text without its quotes.
    return value;
}
}

std::optional<ActCommand::Request> ActCommand::parse(const QStringList& words, QString* error)
{
    Request r;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (!w.startsWith(QLatin1String("--"))) {
            if (!r.op.isEmpty()) {
                *error = QStringLiteral("unexpected word: %1").arg(w);
                return std::nullopt;
            }
            r.op = w.startsWith(QLatin1String("driver.")) ? w : QStringLiteral("driver.") + w;
            continue;
        }
        if (i + 1 >= words.size()) {
            *error = QStringLiteral("%1 needs a value").arg(w);
            return std::nullopt;
        }
        const QString name = w.mid(2);
        // The next word is taken whatever it looks like, so a value may itself start with "--". A
        // name given twice keeps its last value.
        const QString value = words.at(++i);
        if (name == QLatin1String("port")) {
            bool ok = false;
            r.port = quint16(value.toUInt(&ok));
            if (!ok || r.port == 0) {
                *error = QStringLiteral("bad --port");
                return std::nullopt;
            }
            continue;
        }
        if (name.isEmpty()) {
            *error = QStringLiteral("an argument needs a name");
            return std::nullopt;
        }
        r.args.insert(name, valueOf(value));
    }
    if (r.op.isEmpty()) {
        *error = QStringLiteral("no operation given");
        return std::nullopt;
    }
    return r;
}

int ActCommand::run(const QStringList& words)
{
    QString error;
    const std::optional<Request> r = parse(words, &error);
    if (!r) {
        std::fprintf(stderr, "ravelo-service act: %s\nusage: ravelo-service act <op> [--port N] [--name value ...]\n", qPrintable(error));
        return 2;
    }
    QWebSocket socket;
    // Stays 1 unless a reply carries code 0, so a timeout or a dropped connection counts as
    // failure. Bad usage returns 2 above.
    int exitCode = 1;
    QObject::connect(&socket, &QWebSocket::connected, &socket, [&] {
        QJsonObject req;
        req.insert(QLatin1String("id"), 1);
        req.insert(QLatin1String("op"), r->op);
        req.insert(QLatin1String("args"), r->args);
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
        // Messages without "re" are not replies, so the wait goes on.
        if (!answer.contains(QLatin1String("re")))
            return;
        std::printf("%s\n", QJsonDocument(answer).toJson(QJsonDocument::Indented).constData());
        // A reply with no numeric code reads as 1 and therefore fails.
        exitCode = answer.value(QLatin1String("code")).toInt(1) == 0 ? 0 : 1;
        QCoreApplication::quit();
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [] { QCoreApplication::quit(); });
    // Tied to the socket, so the timer cannot fire once run() has returned.
    QTimer::singleShot(10000, &socket, [] {
        std::fprintf(stderr, "ravelo-service act: no answer (is the service running with --test-control?)\n");
        QCoreApplication::quit();
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(r->port)));
    QCoreApplication::exec();
    return exitCode;
}
