/*
 * Runs DockTile against a private session bus and checks the Update signal it broadcasts. One
 * connection sends and a second one listens, so each message really crosses the bus before
 * onUpdate appends it to m_updates. The data-driven test then compares that message with the count
 * and visibility it passed in, and the last test gives the tile a connection that never opened.
 */
#include "Platform/DockTile.h"

#include "Support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

class tst_DockTile : public QObject {
    Q_OBJECT
public slots:
    // A public slot, because QTest runs private slots as tests; the string-based connect below
    // finds it by its signature.
    void onUpdate(const QDBusMessage& message) { m_updates << message; }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        m_sender = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("dock"));
        m_listener = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("listener"));
        QVERIFY(m_sender.isConnected());
        QVERIFY(m_listener.isConnected());
        // Empty service and path match a signal from any sender and object, so a wrong object path
        // still arrives and is caught by the path comparison.
        QVERIFY(m_listener.connect(QString(), QString(), QString::fromLatin1(DockTile::kInterface),
                                   QStringLiteral("Update"), this, SLOT(onUpdate(QDBusMessage))));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    }

    // Without this the second row would start with one message already stored and its wait for a
    // size of 1 would prove nothing.
    void init() { m_updates.clear(); }

    void updateCarriesCountAndVisibility_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0 hidden") << qint64(0) << false;
        QTest::newRow("1") << qint64(1) << true;
        QTest::newRow("99") << qint64(99) << true;
        QTest::newRow("100") << qint64(100) << true;
    }

    void updateCarriesCountAndVisibility()
    {
        QFETCH(qint64, count);
        QFETCH(bool, visible);
        DockTile tile(m_sender);
        QVERIFY(tile.unavailableReason().isEmpty());
        QVERIFY(tile.setBadge(count, visible));
        // The signal comes back through the event loop, so the list is still empty right after
        // setBadge.
        QTRY_COMPARE(m_updates.size(), 1);
        const QDBusMessage& update = m_updates.first();
        QCOMPARE(update.path(), QString::fromLatin1(DockTile::kObjectPath));
        QCOMPARE(update.signature(), QStringLiteral("sa{sv}"));
        QCOMPARE(update.arguments().at(0).toString(), QStringLiteral("application://ravelo.desktop"));
        const QVariantMap properties = qdbus_cast<QVariantMap>(update.arguments().at(1));
        // The signature shows just a{sv}, which hides the type inside the variant, and toLongLong
        // would also accept a 32-bit count.
        QCOMPARE(properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(properties.value(QStringLiteral("count")).toLongLong(), count);
        QCOMPARE(properties.value(QStringLiteral("count-visible")).toBool(), visible);
        QCOMPARE(tile.badgeCount(), count);
        QCOMPARE(tile.isBadgeVisible(), visible);
    }

    void withoutBusTheBadgeIsReportedMissing()
    {
        // Nothing listens at this path, so the connection is made but not connected.
        DockTile tile(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                    QStringLiteral("nobus")));
        QVERIFY(!tile.setBadge(3, true));
        QVERIFY(!tile.unavailableReason().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
    }

private:
    PrivateBus m_bus;
    // QDBusConnection has no default constructor; the empty name holds the place until
    // initTestCase assigns the real connection.
    QDBusConnection m_sender{QString()};
    QDBusConnection m_listener{QString()};
    QList<QDBusMessage> m_updates;
};

QTEST_GUILESS_MAIN(tst_DockTile)
#include "tst_DockTile.moc"
