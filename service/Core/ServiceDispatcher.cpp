/*
 * Finds the handler for a request and decides whether and when it runs. The checks come in order:
 * known operation, right kind of channel, sign-in, then an armed fault, then pacing. A request
 * that fails a check is answered at once and its handler is not called.
 */
#include "service/Core/ServiceDispatcher.h"

#include "service/Wire/ClientSession.h"
#include "service/Wire/ServiceError.h"
#include "service/Core/ServiceFaults.h"
#include "service/Wire/ServiceLog.h"

#include <QTimer>

ServiceDispatcher::ServiceDispatcher(ServiceFaults& faults)
    : m_faults(faults)
{
}

bool ServiceDispatcher::add(const QString& op, Access access, Handler handler)
{
    if (m_ops.contains(op)) {
        ServiceLog::write(QStringLiteral("dispatcher: %1 registered twice").arg(op));
        return false;
    }
    m_ops.insert(op, {access, std::move(handler)});
    return true;
}

void ServiceDispatcher::dispatch(ServiceCore& core, ClientSession* session, const WireRequest& request)
{
    const OpCall call(core, session, request);
    const auto it = m_ops.constFind(request.op);
    if (it == m_ops.constEnd()) {
        call.fail(ServiceError::kNotFound, QStringLiteral("Unknown operation."));
        return;
    }
    // Both sides must agree: a control operation from a client is refused, and so is a client
    // operation from the driver.
    const bool control = session->role() == ClientSession::Role::Control;
    // The driver's channel speaks only driver operations, and clients never do.
    if ((it->access == Access::Control) != control) {
        call.fail(ServiceError::kForbidden);
        return;
    }
    if (it->access == Access::SignedIn && !session->isSignedIn()) {
        call.fail(ServiceError::kUnauthorized, QStringLiteral("Not signed in."));
        return;
    }
    // A copy, so that a delayed run does not depend on the table entry.
    const Handler handler = it->handler;
    // Taken only after the checks, so a refused request does not use up the fault.
    if (const std::optional<ServiceFaults::Fault> fault = m_faults.take(request.op)) {
        switch (fault->kind) {
        case ServiceFaults::Fault::Kind::Fail:
            call.fail(fault->code, fault->message);
            return;
        // Returns without an answer, so the client is left waiting.
        case ServiceFaults::Fault::Kind::Hold:
            return;
        case ServiceFaults::Fault::Kind::Delay:
            // With the session as context, the timer does not fire once the session is destroyed.
            QTimer::singleShot(fault->delayMs, session, [handler, call] {
                if (call.session())
                    handler(call);
            });
            return;
        }
    }
    // Reached only when no fault was taken, so the delays do not add up: a fault delay of 500 ms
    // on an operation paced at 200 ms runs it after 500, not 700.
    if (const int pace = m_faults.paceOf(request.op)) {
        QTimer::singleShot(pace, session, [handler, call] {
            if (call.session())
                handler(call);
        });
        return;
    }
    handler(call);
}
