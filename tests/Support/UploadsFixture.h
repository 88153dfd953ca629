#pragma once
// Test support: a signed-in fixture (SignedInFixture) with what the service's
// driver tells of the uploads it holds, and the fault it plants in the next.
#include "Support/SignedInFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class UploadsFixture : public SignedInFixture {
protected:
    // The driver's whole answer: "uploads" (those stored), "active", "incoming".
    QJsonObject uploadsState() { return m_driver.result(QStringLiteral("driver.uploads")); }
    QJsonArray uploads() { return uploadsState().value(QStringLiteral("uploads")).toArray(); }
    int activeUploads() { return uploadsState().value(QStringLiteral("active")).toInt(-1); }

    // The service has let go of every upload under way and of their temporary files.
    bool serviceIdle(int timeoutMs = 30000)
    {
        return QTest::qWaitFor([this] {
            const QJsonObject u = uploadsState();
            return u.value(QStringLiteral("active")).toInt(-1) == 0 && u.value(QStringLiteral("incoming")).toInt(-1) == 0;
        },
                               timeoutMs);
    }

    // The next upload body meets a fault: after `failAfter` bytes (-1: none) the
    // connection is cut (`code` 0) or answered with `code`; `pauseMs` after
    // every 64 KiB read.
    bool armUploadFault(qint64 failAfter, int code, int pauseMs)
    {
        QJsonObject args;
        if (failAfter >= 0)
            args.insert(QStringLiteral("fail_after"), double(failAfter));
        args.insert(QStringLiteral("code"), code);
        args.insert(QStringLiteral("pause_ms"), pauseMs);
        return m_driver.call(QStringLiteral("driver.armUploadFault"), args).value(QStringLiteral("code")).toInt(-1) == 0;
    }
};
