/*
 * Parses request texts into a WireParse and builds the answer, failure and event texts as compact
 * JSON. A request is checked from the outside in: size, JSON object, id, then op and args. Trouble
 * before the id is known ends in Drop; trouble after it ends in BadRequest with the id filled in,
 * so that the caller can answer it.
 */
#include "service/Wire/WireMessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {
constexpr double kMaxId = 9007199254740991.0;  // 2^53 - 1: exact in every JSON reader

WireParse drop(const char* reason)
{
    WireParse p;
    p.outcome = WireParse::Outcome::Drop;
    p.reason = QString::fromLatin1(reason);
    return p;
}

bool validOpName(const QString& op)
{
    if (op.isEmpty() || op.size() > WireMessage::kMaxOpLength)
        return false;
    for (QChar c : op) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}
}

WireParse WireMessage::parseRequest(const QByteArray& text, qsizetype maxSize)
{
    // Checked before parsing, so an oversized text costs no JSON work; exactly maxSize bytes still
    // pass.
    if (text.size() > maxSize)
        return drop("oversized");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return drop("not a JSON object");
    const QJsonObject obj = doc.object();
    const QJsonValue id = obj.value(QLatin1String("id"));
    if (!id.isDouble())
        return drop("no id");
    const double d = id.toDouble();
    // Whole numbers only: 7 passes, while 0, -3 and 1.5 are dropped. Within this range the cast to
    // qint64 below is exact.
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxId)
        return drop("id out of range");

    WireParse p;
    p.request.id = qint64(d);
    const QJsonValue op = obj.value(QLatin1String("op"));
    const QJsonValue args = obj.value(QLatin1String("args"));
    if (!op.isString() || !validOpName(op.toString())) {
        p.outcome = WireParse::Outcome::BadRequest;
        p.reason = QStringLiteral("bad op");
        return p;
    }
    p.request.op = op.toString();
    if (!(args.isUndefined() || args.isNull() || args.isObject())) {
        p.outcome = WireParse::Outcome::BadRequest;
        p.reason = QStringLiteral("args not an object");
        return p;
    }
    // Missing or null args become an empty object here.
    p.request.args = args.toObject();
    p.outcome = WireParse::Outcome::Request;
    return p;
}

QByteArray WireMessage::answer(qint64 id, const QJsonObject& result)
{
    // Written around the result's own text: putting the result into a second
    // object copies it whole, on every answer.
    return answerText(id, QJsonDocument(result).toJson(QJsonDocument::Compact));
}

// resultJson goes in unparsed, so it must be valid JSON: id 7 with {} gives
// {"code":0,"re":7,"result":{}}.
QByteArray WireMessage::answerText(qint64 id, QByteArrayView resultJson)
{
    static constexpr QByteArrayView head = "{\"code\":0,\"re\":";
    static constexpr QByteArrayView middle = ",\"result\":";
    QByteArray out;
    // 20 characters hold the longest qint64 (a sign and 19 digits); the last 1 is the closing
    // brace.
    out.reserve(head.size() + 20 + middle.size() + resultJson.size() + 1);
    out += head;
    out += QByteArray::number(id);
    out += middle;
    out += resultJson;
    out += '}';
    return out;
}

QByteArray WireMessage::failure(qint64 id, qint32 code, const QString& message)
{
    QJsonObject obj;
    obj.insert(QLatin1String("re"), double(id));
    obj.insert(QLatin1String("code"), code);
    obj.insert(QLatin1String("message"), message);
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

QByteArray WireMessage::event(const QString& name, QJsonObject fields)
{
    // insert() replaces, so an "event" already among the fields gives way to name.
    fields.insert(QLatin1String("event"), name);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}
