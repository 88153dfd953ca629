/*
 * Checks text from the service and sorts it into answers and events, and builds the requests that
 * answers refer to. The presence of "re" decides: an object with both "re" and "event" is treated
 * as an answer. Each check comes before the value is used, so a returned message has fields of the
 * right type.
 */
#include "SDK/SdkMessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {
// Lets each failing check in parse leave in one statement; whyNot may be null.
std::optional<SdkMessage> refuse(QString* whyNot, const char* reason)
{
    if (whyNot)
        *whyNot = QString::fromLatin1(reason);
    return std::nullopt;
}

// The range check makes the later casts to integers well defined. A missing key is not a double
// and fails here too.
bool isWholeNumber(const QJsonValue& v, double lo, double hi)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::floor(d) && d >= lo && d <= hi;
}
}

std::optional<SdkMessage> SdkMessage::parse(const QByteArray& text, qsizetype maxSize, QString* whyNot)
{
    // Checked first, so that an oversized text is never parsed.
    if (text.size() > maxSize)
        return refuse(whyNot, "oversized");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(whyNot, "not a JSON object");
    const QJsonObject obj = doc.object();
    SdkMessage m;
    if (obj.contains(QLatin1String("re"))) {
        const QJsonValue re = obj.value(QLatin1String("re"));
        const QJsonValue code = obj.value(QLatin1String("code"));
        if (!isWholeNumber(re, 1, 9007199254740991.0) || !isWholeNumber(code, INT32_MIN, INT32_MAX))
            return refuse(whyNot, "answer without a valid id or code");
        const QJsonValue result = obj.value(QLatin1String("result"));
        const QJsonValue message = obj.value(QLatin1String("message"));
        // "result" and "message" may be missing, and "result" may also be null; they then become
        // an empty object and an empty string.
        if (!(result.isUndefined() || result.isObject() || result.isNull()) || !(message.isUndefined() || message.isString()))
            return refuse(whyNot, "answer with a malformed result or message");
        m.kind = Kind::Answer;
        m.re = qint64(re.toDouble());
        m.code = qint32(code.toDouble());
        m.message = message.toString();
        m.result = result.toObject();
        return m;
    }
    const QJsonValue event = obj.value(QLatin1String("event"));
    if (!event.isString() || event.toString().isEmpty())
        return refuse(whyNot, "neither an answer nor an event");
    m.kind = Kind::Event;
    m.event = event.toString();
    m.body = obj;
    return m;
}

// The id travels as a double, so it must stay within 1 to 9007199254740991, the range parse
// accepts in "re".
QByteArray SdkMessage::request(qint64 id, const QString& op, const QJsonObject& args)
{
    QJsonObject obj;
    obj.insert(QLatin1String("id"), double(id));
    obj.insert(QLatin1String("op"), op);
    obj.insert(QLatin1String("args"), args);
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}
