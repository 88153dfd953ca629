// The delegate's badge rule on a private session bus: the launcher entry's
// Update signal carries the count and whether it shows.
#include "App/PZAppDelegate.h"
#include "Platform/DockTile.h"

#include "Support/PrivateBus.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QtTest>

// Feeds one unread count per data row to a new PZAppDelegate and checks the D-Bus signal that
// comes out. The listener connection, opened once in initTestCase, hands matching signals to
// onUpdate, which queues them in m_updates; the test clears that queue, makes its call and spins
// the event loop until a message is there. main has to start the private bus first, because the
// listener reads the bus address from the environment.
class tst_ShellDockBadge : public QObject {
    Q_OBJECT
public slots:
    // A public slot, because QtTest runs private slots as tests. D-Bus calls it while the event
    // loop runs.
    void onUpdate(const QDBusMessage& message) { m_updates << message; }

private slots:
    void initTestCase()
    {
        m_listener = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                   QStringLiteral("listener"));
        QVERIFY(m_listener.isConnected());
        // Empty service and path match any sender and object, so the test body checks the path
        // itself.
        QVERIFY(m_listener.connect(QString(), QString(), QString::fromLatin1(DockTile::kInterface),
                                   QStringLiteral("Update"), this, SLOT(onUpdate(QDBusMessage))));
    }

    void badgeForUnreadCount_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0") << qint64(0) << qint64(0) << false;
        QTest::newRow("1") << qint64(1) << qint64(1) << true;
        QTest::newRow("99") << qint64(99) << qint64(99) << true;
        QTest::newRow("100") << qint64(100) << qint64(100) << true;
        // A count below zero is treated as nothing unread: -3 goes in, 0 comes out and the badge
        // is hidden.
        QTest::newRow("negative") << qint64(-3) << qint64(0) << false;
    }

    void badgeForUnreadCount()
    {
        QFETCH(qint64, unread);
        QFETCH(qint64, count);
        QFETCH(bool, visible);
        m_updates.clear();
        PZAppDelegate delegate;
        delegate.updateDockBadgeWithUnreadFeedCount(unread);
        QTRY_COMPARE(m_updates.size(), 1);
        const QDBusMessage message = m_updates.first();
        QCOMPARE(message.path(), QString::fromLatin1(DockTile::kObjectPath));
        QCOMPARE(message.arguments().value(0).toString(), QString::fromLatin1(DockTile::kApplicationId));
        QVariantMap properties;
        // The nested map arrives still marshalled as a QDBusArgument and has to be streamed out
        // before its keys can be read.
        message.arguments().value(1).value<QDBusArgument>() >> properties;
        QCOMPARE(properties.value(QStringLiteral("count")).toLongLong(), count);
        QCOMPARE(properties.value(QStringLiteral("count-visible")).toBool(), visible);
    }

private:
    QDBusConnection m_listener{QString()};
    QList<QDBusMessage> m_updates;
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    PrivateBus bus;
    QString error;
    if (!bus.start(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bus.useAsSessionBus();
    qputenv("RAVELO_DEFAULTS_FILE", (dir.path() + "/defaults.conf").toLocal8Bit());
    // Has to be set before the QApplication is built, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_ShellDockBadge test;
        result = QTest::qExec(&test, argc, argv);
    }
    // Qt keeps a named connection open until it is dropped by that name, so this must match the
    // name used in initTestCase.
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    return result;
}

#include "tst_ShellDockBadge.moc"
