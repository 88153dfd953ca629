#pragma once
// The outcome of one request to the service.
#include <QJsonObject>
#include <QString>

struct SdkReply {
    qint32 code = 0;
    QString message;
    QJsonObject result;

    bool ok() const { return code == 0; }
    static SdkReply failure(qint32 code, const QString& message) { return {code, message, {}}; }
};
