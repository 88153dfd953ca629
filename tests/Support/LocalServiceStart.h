#pragma once
// Test support: the start every test against the local service makes, as one
// step: ravelo-service as a process in `dataFolder`, the SDK pointed at it and
// the test driver connected.
#include "Support/ServiceProcess.h"

#include <QtGlobal>

#include <memory>

// False, with a warning of the step that failed, when one did.
inline bool startLocalService(std::unique_ptr<ServiceProcess>& service, const QString& dataFolder, DriverClient& driver,
                              const QString& demoPassword = QStringLiteral("demo-pass-for-tests"))
{
    service = std::make_unique<ServiceProcess>(dataFolder, demoPassword);
    if (!service->start()) {
        qWarning("ravelo-service did not start in %s", qPrintable(dataFolder));
        return false;
    }
    qputenv("RAVELO_SERVICE_URL", service->baseURL().toUtf8());
    if (!driver.connectTo(service->port())) {
        qWarning("the test driver of ravelo-service did not connect");
        return false;
    }
    return true;
}
