#pragma once
// Operation name → handler. Capabilities register their operations here
// (ServiceModule); the dispatcher checks who may call them and applies armed faults.
#include "service/Core/OpCall.h"

#include <QHash>
#include <QString>

#include <functional>

class ClientSession;
class ServiceFaults;

class ServiceDispatcher {
public:
    enum class Access {
        Anyone,    // also before sign-in (sign-in itself)
        SignedIn,  // a signed-in client
        Control    // the test driver's channel only
    };
    using Handler = std::function<void(const OpCall& call)>;

    explicit ServiceDispatcher(ServiceFaults& faults);

    // A second registration of the same name is a programming error and is refused.
    bool add(const QString& op, Access access, Handler handler);
    bool has(const QString& op) const { return m_ops.contains(op); }
    void dispatch(ServiceCore& core, ClientSession* session, const WireRequest& request);

private:
    struct Entry {
        Access access;
        Handler handler;
    };
    QHash<QString, Entry> m_ops;
    ServiceFaults& m_faults;
};
