#pragma once
// One message from the service, parsed. Plain so that it can be tested and fuzzed alone.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

struct SdkMessage {
    enum class Kind { Answer,
                      Event };
    Kind kind = Kind::Event;
    qint64 re = 0;       // answers: the request id
    qint32 code = 0;     // answers
    QString message;     // answers
    QJsonObject result;  // answers
    QString event;       // events
    QJsonObject body;    // events: the whole object

    // Empty, with a reason for the log, when the text is not a message of the wire format.
    static std::optional<SdkMessage> parse(const QByteArray& text, qsizetype maxSize, QString* whyNot = nullptr);
    static QByteArray request(qint64 id, const QString& op, const QJsonObject& args);
};
