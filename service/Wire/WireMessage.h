#pragma once
// Requests from clients and the texts the service sends back (see WIRE.md).
// Plain functions so that they can be tested and fuzzed alone.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct WireRequest {
    qint64 id = 0;
    QString op;
    QJsonObject args;
};

struct WireParse {
    enum class Outcome {
        Request,     // well formed
        BadRequest,  // has a usable id: answer 400 to it
        Drop         // nothing to answer to: drop and log
    };
    Outcome outcome = Outcome::Drop;
    WireRequest request;
    QString reason;  // for the log; never message content
};

namespace WireMessage {
inline constexpr int kVersion = 1;
inline constexpr qsizetype kMaxRequestSize = 1024 * 1024;
inline constexpr qsizetype kMaxOpLength = 64;

WireParse parseRequest(const QByteArray& text, qsizetype maxSize = kMaxRequestSize);
QByteArray answer(qint64 id, const QJsonObject& result);
// The same around a result already written as one compact JSON object.
QByteArray answerText(qint64 id, QByteArrayView resultJson);
QByteArray failure(qint64 id, qint32 code, const QString& message);
QByteArray event(const QString& name, QJsonObject fields = {});
}
