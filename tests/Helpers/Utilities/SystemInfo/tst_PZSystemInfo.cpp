/*
 * Checks the version, network and device lookups, partly against fixed tables and partly against
 * the machine the test runs on. The tables feed literal values to functions that only choose or
 * translate, while the live tests build their expected answer from QNetworkInterface and compare.
 * A machine may have no usable interface, so the live tests branch on that instead of failing. The
 * path given to setSystemVersionFilePath outlives a call, so the test that changes it sets it
 * again before it ends.
 */
#include "Helpers/Utilities/PZNetworkInterface.h"
#include "Helpers/Utilities/PZSystemInfo.h"
#include "Helpers/Utilities/UIDevice.h"

#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QtTest>

using PZNetworkInterface::Candidate;

// Test data columns store their values through Qt's meta-type system, to which this makes the list
// type known.
Q_DECLARE_METATYPE(QList<Candidate>)

class tst_PZSystemInfo : public QObject {
    Q_OBJECT

private slots:
    void versionTests_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("typeString");
        QTest::addColumn<int>("code");
        QTest::newRow("10.9.5") << QStringLiteral("10.9.5") << QStringLiteral("OS_TYPE_MAC_10_9") << 140;
        // The version has to be compared part by part: read as a decimal number, 10.10 would come
        // before 10.9. The third part changes nothing, as the next row shows.
        QTest::newRow("10.10") << QStringLiteral("10.10") << QStringLiteral("OS_TYPE_MAC") << 150;
        QTest::newRow("10.10.5") << QStringLiteral("10.10.5") << QStringLiteral("OS_TYPE_MAC") << 150;
        QTest::newRow("10.7.5") << QStringLiteral("10.7.5") << QStringLiteral("OS_TYPE_MAC_10_7") << 120;
        // The codes don't rise with the version: 10.10 gives 150, while 10.11 and 12 drop to 100,
        // the code a missing version file gives as well.
        QTest::newRow("10.11") << QStringLiteral("10.11") << QStringLiteral("OS_TYPE_MAC") << 100;
        QTest::newRow("12") << QStringLiteral("12") << QStringLiteral("OS_TYPE_MAC") << 100;
    }

    void versionTests()
    {
        QFETCH(QString, version);
        QFETCH(QString, typeString);
        QFETCH(int, code);
        QCOMPARE(osTypeStringForVersion(version), typeString);
        QCOMPARE(osTypeCodeForVersion(version), code);
    }

    void readsSystemVersionFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("os-release"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // PRETTY_NAME comes first and holds another version, so a loose search for NAME= would
        // pick the wrong line. Double quotes, single quotes and a comment line are all covered,
        // and the result joins NAME with VERSION_ID.
        file.write("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID='10.9.1'\n");
        file.close();
        setSystemVersionFilePath(path);
        QCOMPARE(osProductNameAndVersion(), QStringLiteral("Debian GNU/Linux 10.9.1"));
        QCOMPARE(osTypeString(), QStringLiteral("OS_TYPE_MAC_10_9"));
        QCOMPARE(osTypeCode(), 140);
        // No such file is created, and the code falls from 140 to 100, so an answer from the
        // earlier path isn't carried over.
        setSystemVersionFilePath(dir.filePath(QStringLiteral("missing")));
        QCOMPARE(osTypeCode(), 100);
        // The temporary directory goes when the test returns, so the path into it must not stay
        // set.
        setSystemVersionFilePath(QString());
    }

    void stableInterface_data()
    {
        QTest::addColumn<QList<Candidate>>("candidates");
        QTest::addColumn<QString>("chosen");
        // The bit 0x02 of the first byte marks a locally administered address. It is clear in 0x00
        // and in 0x0c (binary 1100), and set in 0x02.
        const QByteArray global = QByteArray::fromHex("001122334455");
        const QByteArray other = QByteArray::fromHex("0c0000000001");
        const QByteArray local = QByteArray::fromHex("024200000001");
        QTest::newRow("none") << QList<Candidate>{} << QString();
        QTest::newRow("loopback only") << QList<Candidate>{{QStringLiteral("lo"), true, QByteArray(6, '\0')}} << QString();
        // The winner is listed second, so the choice comes from the order of the names and not
        // from the position in the list.
        QTest::newRow("lowest name wins")
            << QList<Candidate>{{QStringLiteral("wlp2s0"), false, other}, {QStringLiteral("enp1s0"), false, global}}
            << QStringLiteral("enp1s0");
        // docker0 sorts before eth0 and would win by name; only its address rules it out.
        QTest::newRow("locally administered skipped")
            << QList<Candidate>{{QStringLiteral("docker0"), false, local}, {QStringLiteral("eth0"), false, global}}
            << QStringLiteral("eth0");
        QTest::newRow("only locally administered") << QList<Candidate>{{QStringLiteral("veth1"), false, local}} << QString();
        // Neither this row nor the next is flagged as loopback, so the zero or absent address
        // alone has to exclude the interface.
        QTest::newRow("zero address skipped") << QList<Candidate>{{QStringLiteral("tun0"), false, QByteArray(6, '\0')}} << QString();
        QTest::newRow("no link address") << QList<Candidate>{{QStringLiteral("wg0"), false, QByteArray()}} << QString();
    }

    void stableInterface()
    {
        QFETCH(QList<Candidate>, candidates);
        QFETCH(QString, chosen);
        QCOMPARE(PZNetworkInterface::chooseStableInterface(candidates), chosen);
    }

    void macaddressForm()
    {
        const QString mac = UIDevice::macaddress();
        // An empty address is accepted only when there is no primary interface either; otherwise
        // it must be twelve upper-case hex digits without separators.
        if (mac.isEmpty())
            QVERIFY(PZNetworkInterface::primaryInterfaceName().isEmpty());
        else
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{12}$")).match(mac).hasMatch());
    }

    // Each interface's IPv4 address as the system's own interface list gives it.
    void ipv4AddressOfEachInterface()
    {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        QVERIFY(!interfaces.isEmpty());
        // Without this flag the loop would also pass if no interface had shown an IPv4 address at
        // all.
        bool sawAnAddress = false;
        for (const QNetworkInterface& interface : interfaces) {
            QStringList expected;
            for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    expected << entry.ip().toString();
            }
            const QString address = PZNetworkInterface::ipv4AddressOf(interface.name());
            if (expected.isEmpty()) {
                QVERIFY2(address.isEmpty(), qPrintable(interface.name()));
            } else {
                // An interface can carry several IPv4 addresses while the function returns one, so
                // being among them is enough.
                QVERIFY2(expected.contains(address), qPrintable(interface.name() + u' ' + address));
                sawAnAddress = true;
            }
        }
        // Loopback at least has one.
        QVERIFY(sawAnAddress);
        QVERIFY(PZNetworkInterface::ipv4AddressOf(QStringLiteral("no-such-interface")).isEmpty());
    }

    // The primary interface and its address, read from the system's own
    // interface list rather than through the code under test.
    void shownAddressIsThePrimaryInterfaces()
    {
        QList<Candidate> candidates;
        // hardwareAddress gives text such as 00:11:22:33:44:55; without the colons it decodes to
        // the six raw bytes a Candidate holds. An interface without an address gives an empty
        // array.
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
            candidates.append({interface.name(), interface.flags().testFlag(QNetworkInterface::IsLoopBack),
                               QByteArray::fromHex(interface.hardwareAddress().remove(u':').toLatin1())});
        // The choosing rule itself is pinned by the stableInterface table, so this comparison is
        // about how the candidates are gathered.
        const QString primary = PZNetworkInterface::chooseStableInterface(candidates);
        QCOMPARE(PZNetworkInterface::primaryInterfaceName(), primary);
        QStringList addresses;
        // With no primary interface the name is empty, the lookup gives an invalid interface
        // without entries, and the test takes the branch for no address.
        for (const QNetworkAddressEntry& entry : QNetworkInterface::interfaceFromName(primary).addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses << entry.ip().toString();
        const QString shown = PZNetworkInterface::primaryIPv4Address();
        if (addresses.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            // The two layers differ here: primaryIPv4Address answers with an empty string,
            // getIPAddress with text that can be shown.
            QCOMPARE(UIDevice::getIPAddress(), QStringLiteral("[?]"));
        } else {
            QVERIFY2(addresses.contains(shown), qPrintable(shown + u' ' + addresses.join(u',')));
            QCOMPARE(UIDevice::getIPAddress(), shown);
        }
    }

    void platformTable()
    {
        // Processor names and device model names go through the same lookup: both x86 names give
        // 1, aarch64 gives 0.
        QCOMPARE(UIDevice::platformTypeFor(QStringLiteral("x86_64")), 1);
        QCOMPARE(UIDevice::platformTypeFor(QStringLiteral("aarch64")), 0);
        QCOMPARE(UIDevice::platformTypeFor(QStringLiteral("i686")), 1);
        QCOMPARE(UIDevice::platformTypeFor(QStringLiteral("iPhone3,1")), 7);
        QCOMPARE(UIDevice::platformTypeFor(QStringLiteral("iPad3,1")), 18);
        QCOMPARE(UIDevice::platformStringForType(20), QStringLiteral("Unknown iOS device"));
        QCOMPARE(UIDevice::platformStringForType(3), QStringLiteral("iPad Simulator"));
        QCOMPARE(UIDevice::platformCodeForType(4), QStringLiteral("M68"));
        // The amount depends on the machine, so only its being positive can be checked.
        QVERIFY(UIDevice::totalsysMemory() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_PZSystemInfo)
#include "tst_PZSystemInfo.moc"
