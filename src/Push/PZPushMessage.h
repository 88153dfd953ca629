#pragma once
// The fields of one push message that the notification builder reads. Values
// of other JSON types than expected are taken as absent (numbers as their text).
#include <QJsonObject>
#include <QString>
#include <QStringList>

class PZPushMessage {
public:
    PZPushMessage() = default;
    explicit PZPushMessage(const QJsonObject& payload);

    bool hasCode() const { return m_hasCode; }
    QString code() const { return m_code; }
    QStringList arguments() const { return m_arguments; }
    bool hasLocKey() const { return m_hasLocKey; }
    bool hasBody() const { return m_hasBody; }
    QString body() const { return m_body; }
    QString sessionKey() const { return m_sessionKey; }
    QString boardId() const { return m_boardId; }
    // The part of the top-level "id" before its first "_"; empty when none.
    QString todoSequence() const { return m_todoSequence; }

    // The payload as it may be logged, whatever its shape: only the code, the
    // ids and the number of arguments; no session key, no message words.
    static QString logDescription(const QJsonObject& payload);
    // A message text that is no JSON object: only its length.
    static QString unparsedDescription(qsizetype size);
    // The same for the message as text, also when it does not parse.
    static QString logDescription(const QString& json);

private:
    bool m_hasCode = false;
    QString m_code;
    QStringList m_arguments;
    bool m_hasLocKey = false;
    bool m_hasBody = false;
    QString m_body;
    QString m_sessionKey;
    QString m_boardId;
    QString m_todoSequence;
};
