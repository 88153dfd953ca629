/*
 * Asks Keychain to work on a bus without a Secret Service and expects a refusal that names what is
 * missing, from the availability check as well as from set, get and delete.
 */
#include "Platform/Keychain.h"

#include "Support/SpawnedServer.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_KeychainNoService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A bus on which nobody offers a Secret Service, and none is started on demand.
        QVERIFY2(startTestBus(m_bus, m_dir.path(), &error), qPrintable(error));
        // Keychain finds the bus through this variable, so it is set before the first call.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
    }

    void everyOperationSaysTheServiceIsMissing()
    {
        const QString reason = Keychain::unavailableReason();
        QVERIFY2(reason.contains(QLatin1String("Secret Service")), qPrintable(reason));

        QString error;
        QVERIFY(!Keychain::setPassword(QStringLiteral("ravelo"), QStringLiteral("agent"), QStringLiteral("x"), &error));
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
        error.clear();
        // No value alone could also mean an absent item; the error checked next tells the two
        // apart.
        QCOMPARE(Keychain::password(QStringLiteral("ravelo"), QStringLiteral("agent"), &error), std::nullopt);
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
        // An old message left here would let the delete check pass by itself.
        error.clear();
        QVERIFY(!Keychain::deletePassword(QStringLiteral("ravelo"), QStringLiteral("agent"), &error));
        QVERIFY2(error.contains(QLatin1String("Secret Service")), qPrintable(error));
    }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so the bus is destroyed before the folder it was started with is
    // removed.
    SpawnedServer m_bus;
};

QTEST_GUILESS_MAIN(tst_KeychainNoService)
#include "tst_keychain_noservice.moc"
