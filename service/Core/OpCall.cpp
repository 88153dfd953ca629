/*
 * Holds one request and sends its reply. Copies share the answered flag through a pointer, so
 * whichever copy replies first, with a result or a failure, turns later replies from all of them
 * into no-ops. The argument readers fail the call themselves when a value does not fit, so a
 * handler that gets nullopt only has to return.
 */
#include "service/Core/OpCall.h"

#include "service/Wire/ClientSession.h"
#include "service/Wire/ServiceError.h"

OpCall::OpCall(ServiceCore& core, ClientSession* session, const WireRequest& request)
    : m_core(&core)
    , m_session(session)
    , m_request(request)
    , m_answered(std::make_shared<bool>(false))
{
}

// The call counts as answered even when the session is gone; then nothing is sent.
void OpCall::answer(const QJsonObject& result) const
{
    if (*m_answered)
        return;
    *m_answered = true;
    if (m_session)
        m_session->send(WireMessage::answer(m_request.id, result));
}

void OpCall::answerText(QByteArrayView resultJson) const
{
    if (*m_answered)
        return;
    *m_answered = true;
    if (m_session)
        m_session->send(WireMessage::answerText(m_request.id, resultJson));
}

// An empty message is replaced by the standard text for the code.
void OpCall::fail(qint32 code, const QString& message) const
{
    if (*m_answered)
        return;
    *m_answered = true;
    if (m_session)
        m_session->send(WireMessage::failure(m_request.id, code, message.isEmpty() ? ServiceError::message(code) : message));
}

QJsonValue OpCall::textArg(const char* key) const
{
    // On the driver's channel 1234 becomes the text 1234, but 12.5 stays a number, which the
    // callers refuse.
    const QJsonValue v = m_request.args.value(QLatin1String(key));
    // The driver's command line cannot tell "1234" the text from 1234 the
    // number; on the driver's channel a whole number stands for its digits.
    if (v.isDouble() && m_session && m_session->role() == ClientSession::Role::Control && v.toDouble() == double(v.toInteger()))
        return QString::number(v.toInteger());
    return v;
}

std::optional<QString> OpCall::requireString(const char* key, qsizetype maxLength) const
{
    const QJsonValue v = textArg(key);
    if (!v.isString() || v.toString().isEmpty() || v.toString().size() > maxLength) {
        fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    return v.toString();
}

// An empty string means the argument was missing, null or empty; nullopt means the call has
// already been failed.
std::optional<QString> OpCall::optionalString(const char* key, qsizetype maxLength) const
{
    const QJsonValue v = textArg(key);
    if (v.isUndefined() || v.isNull())
        return QString();
    if (!v.isString() || v.toString().size() > maxLength) {
        fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    return v.toString();
}
