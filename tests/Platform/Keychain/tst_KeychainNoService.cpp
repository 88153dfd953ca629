/*
 * Checks that Keychain fails with a clear reason when the session bus has no Secret Service:
 * unavailableReason names it, and so does the error of set, get and delete.
 */
#include "Platform/Keychain.h"

#include "Support/PrivateBus.h"

#include <QtTest>

class tst_KeychainNoService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        // A bus on which nobody offers a Secret Service, and none is started on demand.
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        // Comes before the first Keychain call, so that the lookup goes to this bus and not to the
        // desktop's.
        m_bus.useAsSessionBus();
    }

    void everyOperationSaysTheServiceIsMissing()
    {
        const QString reason = Keychain::unavailableReason();
        QVERIFY2(reason.contains(QLatin1String("Secret Service")), qPrintable(reason));

        QString error;
        QVERIFY(!Keychain::setPassword(QStringLiteral("ravelo"), QStringLiteral("agent"), QStringLiteral("x"), &error));
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
        // Cleared so that the message of the call before cannot satisfy the next check.
        error.clear();
        QCOMPARE(Keychain::password(QStringLiteral("ravelo"), QStringLiteral("agent"), &error), std::nullopt);
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
        error.clear();
        // With a service, deleting an absent item succeeds; here the lack of one must show.
        QVERIFY(!Keychain::deletePassword(QStringLiteral("ravelo"), QStringLiteral("agent"), &error));
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(tst_KeychainNoService)
#include "tst_KeychainNoService.moc"
