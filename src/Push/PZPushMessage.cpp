/*
 * Reads a push payload in two ways: the constructor takes out the values the program uses, and
 * logDescription makes a one-line summary in which message texts are replaced by markers or
 * lengths. Both look values up through valueAt, so a missing or oddly shaped part gives an absent
 * value instead of an error. A key newly read by the constructor also needs an entry in
 * logDescription, which copies nothing by itself.
 */
#include "Push/PZPushMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// A missing key, or a step into something that is not an object, gives Undefined. With "alert"
// being plain text, the path aps, alert, body ends that way. A JSON null at the last step is
// returned as null, which counts as present.
QJsonValue valueAt(const QJsonObject& root, std::initializer_list<const char*> path)
{
    QJsonValue value = root;
    for (const char* step : path) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        value = value.toObject().value(QLatin1String(step));
    }
    return value;
}

// Texts as they are; numbers and booleans as their text; anything else absent.
bool scalarText(const QJsonValue& value, QString* text)
{
    switch (value.type()) {
    case QJsonValue::String:
        *text = value.toString();
        return true;
    // 17 digits are enough to keep a double exact: 42 gives "42", while 0.1 gives
    // "0.10000000000000001".
    case QJsonValue::Double:
        *text = QString::number(value.toDouble(), 'g', 17);
        return true;
    case QJsonValue::Bool:
        *text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    // The target is left untouched, so callers start with an empty text.
    default:
        return false;
    }
}

QString textAt(const QJsonObject& root, std::initializer_list<const char*> path)
{
    QString text;
    // The result is dropped on purpose: absent and empty look the same to the caller.
    scalarText(valueAt(root, path), &text);
    return text;
}

const QString kHidden = QStringLiteral("<hidden>");

// A short id or code as it stands; longer, or not a text, only its kind.
QJsonValue shortText(const QJsonValue& value, qsizetype limit)
{
    // Undefined is passed on so that put leaves the key out of the summary.
    if (value.isUndefined())
        return QJsonValue(QJsonValue::Undefined);
    if (!value.isString())
        return kHidden;
    const QString text = value.toString();
    // A text of exactly the limit is still shown: with 16, a text of 17 becomes "<17 characters>".
    if (text.size() > limit)
        return QStringLiteral("<%1 characters>").arg(text.size());
    return text;
}

// Counts the keys of `object` not in `known` (nested objects included).
int unknownKeys(const QJsonValue& value, const QStringList& known)
{
    if (!value.isObject())
        return 0;
    int count = 0;
    const QJsonObject object = value.toObject();
    // Only direct keys are compared; a nested object adds one, whatever it holds.
    for (auto it = object.begin(); it != object.end(); ++it)
        count += known.contains(it.key()) ? 0 : 1;
    return count;
}

}  // namespace

PZPushMessage::PZPushMessage(const QJsonObject& payload)
{
    const QJsonValue code = valueAt(payload, {"aps", "alert", "action-loc-key"});
    // Only a text counts as a code. A number leaves m_hasCode false and m_code empty.
    m_hasCode = code.isString();
    m_code = code.toString();

    const QJsonValue arguments = valueAt(payload, {"aps", "alert", "loc-args"});
    if (arguments.isArray()) {
        for (const QJsonValue& argument : arguments.toArray()) {
            QString text;
            scalarText(argument, &text);
            // An argument with no text form is added as an empty one, so later arguments keep
            // their position: ["Ann", null, 3] gives "Ann", "" and "3".
            m_arguments.append(text);
        }
    }
    m_hasLocKey = !valueAt(payload, {"aps", "alert", "loc-key"}).isUndefined();
    m_hasBody = scalarText(valueAt(payload, {"aps", "alert", "body"}), &m_body);
    m_sessionKey = textAt(payload, {"request", "action", "session_key"});
    m_boardId = textAt(payload, {"request", "object", "board", "id"});
    // The part before the first underscore: "17_5" gives "17", and an id without one is taken
    // whole.
    m_todoSequence = textAt(payload, {"id"}).section(QLatin1Char('_'), 0, 0);
}

QString PZPushMessage::logDescription(const QJsonObject& payload)
{
    // Built from what the builder reads, never by copying the payload: a
    // message of any other shape shows only how many keys it had.
    QJsonObject out;
    const auto put = [&out](const char* key, const QJsonValue& value) {
        if (!value.isUndefined())
            out.insert(QLatin1String(key), value);
    };
    const QJsonValue alert = valueAt(payload, {"aps", "alert"});
    put("code", shortText(valueAt(payload, {"aps", "alert", "action-loc-key"}), 16));
    const QJsonValue arguments = valueAt(payload, {"aps", "alert", "loc-args"});
    if (!arguments.isUndefined())
        put("arguments", arguments.isArray() ? QStringLiteral("<%1 arguments>").arg(arguments.toArray().size()) : kHidden);
    if (!valueAt(payload, {"aps", "alert", "loc-key"}).isUndefined())
        put("loc-key", kHidden);
    if (!valueAt(payload, {"aps", "alert", "body"}).isUndefined())
        put("body", kHidden);
    // An alert that is an object was described by its parts above; any other form gets this single
    // marker.
    if (!alert.isUndefined() && !alert.isObject())
        put("alert", kHidden);
    if (!valueAt(payload, {"request", "action", "session_key"}).isUndefined())
        put("session_key", kHidden);
    put("board", shortText(valueAt(payload, {"request", "object", "board", "id"}), 64));
    put("id", shortText(payload.value(QLatin1String("id")), 64));
    // An unknown "badge" in aps and an unknown "x" in alert give 2. Extra keys inside request are
    // not counted.
    const int others = unknownKeys(payload, {QStringLiteral("aps"), QStringLiteral("request"), QStringLiteral("id")})
        + unknownKeys(payload.value(QLatin1String("aps")), {QStringLiteral("alert")})
        + unknownKeys(alert, {QStringLiteral("action-loc-key"), QStringLiteral("loc-args"), QStringLiteral("loc-key"), QStringLiteral("body")});
    if (others > 0)
        out.insert(QStringLiteral("other keys"), others);
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QString PZPushMessage::unparsedDescription(qsizetype size)
{
    return QStringLiteral("<%1 characters, not a JSON object>").arg(size);
}

QString PZPushMessage::logDescription(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Valid JSON that is not an object ends here too: "[1,2]" gives "<5 characters, not a JSON
    // object>".
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unparsedDescription(json.size());
    return logDescription(document.object());
}
