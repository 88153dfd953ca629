#pragma once
// One request being served. Cheap to copy, so a handler may answer later; only
// the first answer is sent.
#include "service/Wire/WireMessage.h"

#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <optional>

class ClientSession;
class ServiceCore;

class OpCall {
public:
    OpCall(ServiceCore& core, ClientSession* session, const WireRequest& request);

    ServiceCore& core() const { return *m_core; }
    ClientSession* session() const { return m_session.data(); }
    const QString& op() const { return m_request.op; }
    const QJsonObject& args() const { return m_request.args; }

    void answer(const QJsonObject& result = {}) const;
    // The result already written as one compact JSON object (kept texts).
    void answerText(QByteArrayView resultJson) const;
    void fail(qint32 code, const QString& message = QString()) const;

    // A non-empty string argument (at most maxLength), or empty after answering 400.
    std::optional<QString> requireString(const char* key, qsizetype maxLength = 1024) const;
    // An optional string argument; 400 when present but not a string.
    std::optional<QString> optionalString(const char* key, qsizetype maxLength = 1024) const;

private:
    QJsonValue textArg(const char* key) const;

    ServiceCore* m_core;
    QPointer<ClientSession> m_session;
    WireRequest m_request;
    std::shared_ptr<bool> m_answered;
};
