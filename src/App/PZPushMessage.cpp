/*
 * Turns a push payload into plain fields and makes a copy of it fit for the log. The constructor
 * follows fixed key paths with valueAt() and turns what it finds into text with scalarText(), so a
 * missing or oddly typed part gives an empty field instead of a failure. logDescription() passes
 * the payload through redacted() before writing it as compact JSON.
 */
#include "App/PZPushMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

QJsonValue valueAt(const QJsonObject& root, std::initializer_list<const char*> path)
{
    QJsonValue value = root;
    for (const char* step : path) {
        // Undefined rather than null, so a caller can tell a path that is not there from a key
        // sent as null.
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
    case QJsonValue::Double:
        *text = QString::number(value.toDouble(), 'g', 17);
        return true;
    case QJsonValue::Bool:
        *text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    default:
        return false;
    }
}

QString textAt(const QJsonObject& root, std::initializer_list<const char*> path)
{
    QString text;
    scalarText(valueAt(root, path), &text);
    return text;
}

const QString kHidden = QStringLiteral("<hidden>");

// Copies the payload with the session key, the words of the message and the
// body replaced; only the shape and the ids stay readable.
QJsonValue redacted(const QJsonValue& value, const QString& key)
{
    // Tested before the type, so an object or array under these keys is hidden whole. Values under
    // other keys are copied as they are, at any depth: a new field with private content must be
    // added here.
    if (key == QLatin1String("session_key") || key == QLatin1String("body"))
        return kHidden;
    if (key == QLatin1String("loc-args"))
        return QStringLiteral("<%1 arguments>").arg(value.isArray() ? value.toArray().size() : 0);
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), redacted(it.value(), it.key()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(redacted(item, key));
        return out;
    }
    return value;
}

}  // namespace

PZPushMessage::PZPushMessage(const QJsonObject& payload)
{
    const QJsonValue code = valueAt(payload, {"aps", "alert", "action-loc-key"});
    m_hasCode = code.isString();
    m_code = code.toString();

    const QJsonValue arguments = valueAt(payload, {"aps", "alert", "loc-args"});
    if (arguments.isArray()) {
        for (const QJsonValue& argument : arguments.toArray()) {
            QString text;
            scalarText(argument, &text);
            // An argument without a text form is appended as empty, since the templates pick
            // arguments by position: "Ann", null, "Plan" stays three entries.
            m_arguments.append(text);
        }
    }
    // Present even when its value is null or no text.
    m_hasLocKey = !valueAt(payload, {"aps", "alert", "loc-key"}).isUndefined();
    m_hasBody = scalarText(valueAt(payload, {"aps", "alert", "body"}), &m_body);
    m_sessionKey = textAt(payload, {"request", "action", "session_key"});
    m_boardId = textAt(payload, {"request", "object", "board", "id"});
    // The part before the first underscore: "12_3" gives "12", and an id without one is taken
    // whole.
    m_todoSequence = textAt(payload, {"id"}).section(QLatin1Char('_'), 0, 0);
}

QString PZPushMessage::logDescription(const QJsonObject& payload)
{
    return QString::fromUtf8(QJsonDocument(redacted(payload, QString()).toObject()).toJson(QJsonDocument::Compact));
}

QString PZPushMessage::logDescription(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Text that does not parse cannot be redacted, so just its length is logged.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("<%1 characters, not a JSON object>").arg(json.size());
    return logDescription(document.object());
}
