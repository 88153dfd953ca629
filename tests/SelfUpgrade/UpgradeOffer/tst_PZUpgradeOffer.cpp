/*
 * Data-driven checks of the upgrade offer's plain logic, with no service and no windows: which
 * decision the offer's fields lead to, what a version file's text yields, and how download counts
 * become a progress fraction. Each test slot runs once per row of its matching _data slot and
 * fetches the columns by name, so a column's name and type must agree in both places.
 */
#include "SelfUpgrade/PZUpgradeOffer.h"

#include <QtTest>

#include <limits>

// QTest keeps the "expected" column in its table by meta type, so the enum has to be declared
// here, at global scope and ahead of the table that uses it.
Q_DECLARE_METATYPE(PZUpgradeOffer::Decision)

class tst_PZUpgradeOffer : public QObject {
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<PZUpgradeOffer::Decision>("expected");
        using D = PZUpgradeOffer::Decision;
        const QString zip = QStringLiteral("Ravelo.zip");
        const QString app = QStringLiteral("Ravelo");
        QTest::newRow("newer") << "2.2.0"
                               << "2.1.9" << 0.0 << zip << app << D::Upgrade;
        // Compared as text, "2.10" sorts before "2.9"; by component 10 is greater than 9, so this
        // must count as newer.
        QTest::newRow("newer by number, not by text") << "2.10"
                                                      << "2.9" << 0.0 << zip << app << D::Upgrade;
        QTest::newRow("equal") << "2.1"
                               << "2.1" << 0.0 << zip << app << D::SameOrOlder;
        // A missing component counts as 0. A compare that ranks the longer version higher would
        // offer the running version again.
        QTest::newRow("equal with trailing zero") << "2.1.0"
                                                  << "2.1" << 0.0 << zip << app << D::SameOrOlder;
        QTest::newRow("older") << "2.0.9"
                               << "2.1" << 0.0 << zip << app << D::SameOrOlder;
        QTest::newRow("older by number, newer by text") << "2.9"
                                                        << "2.10" << 0.0 << zip << app << D::SameOrOlder;
        // The suffix spoils the whole version. Read leniently as 2.2 it would beat 2.1 and give
        // Upgrade.
        QTest::newRow("not a version") << "2.2-beta"
                                       << "2.1" << 0.0 << zip << app << D::Unparsable;
        QTest::newRow("empty offer") << ""
                                     << "2.1" << 0.0 << zip << app << D::Unparsable;
        QTest::newRow("no running version") << "2.2"
                                            << "" << 0.0 << zip << app << D::Unparsable;
        // 1e9 lies beyond any real system version, and 9.0 is newer than 2.1, so only the target
        // can hold this offer back.
        QTest::newRow("needs newer runtime") << "9.0"
                                             << "2.1" << 1e9 << zip << app << D::NeedsNewerSystem;
        // In the name rows 2.2 beats 2.1 and the target is 0, so the verdict can only come from
        // the name.
        QTest::newRow("name with slash") << "2.2"
                                         << "2.1" << 0.0 << "../x.zip" << app << D::UnsafeNames;
        QTest::newRow("app name dot dot") << "2.2"
                                          << "2.1" << 0.0 << zip << ".." << D::UnsafeNames;
        QTest::newRow("empty app name") << "2.2"
                                        << "2.1" << 0.0 << zip << "" << D::UnsafeNames;
    }

    void decide()
    {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(double, target);
        QFETCH(QString, name);
        QFETCH(QString, appName);
        QFETCH(PZUpgradeOffer::Decision, expected);
        PZUpgradeOffer offer;
        offer.version = offered;
        offer.deploymentTarget = target;
        offer.name = name;
        offer.appName = appName;
        // The real system's number goes in, so the table keeps to extreme targets, 0 and 1e9, to
        // give the same result on every machine.
        QCOMPARE(offer.decide(running, PZUpgradeOffer::runtimeVersionNumber()), expected);
    }

    void versionFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("size");
        // 3000000000 is above 2147483647, so the row fails if the size passes through a 32-bit
        // integer.
        QTest::newRow("whole") << QByteArray(R"({"MacOSQoAgent":{"version":"2.2","name":"a.zip","size":3000000000,)"
                                             R"("md5":"ab","app_name":"A"}})")
                               << true << qint64(3000000000);
        // Only the version is given: the offer is still readable, with size -1 for "not stated".
        QTest::newRow("no target counts as 0") << QByteArray(R"({"MacOSQoAgent":{"version":"2.2"}})") << true << qint64(-1);
        QTest::newRow("not json") << QByteArray("version=2.2") << false << qint64(-1);
        QTest::newRow("empty") << QByteArray() << false << qint64(-1);
        QTest::newRow("no member") << QByteArray(R"({"Other":{}})") << false << qint64(-1);
        QTest::newRow("not utf-8") << QByteArray("{\"MacOSQoAgent\":{\"version\":\"\xff\"}}") << false << qint64(-1);
    }

    void versionFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QFETCH(qint64, size);
        const auto offer = PZUpgradeOffer::fromVersionFile(text);
        QCOMPARE(offer.has_value(), readable);
        if (offer) {
            QCOMPARE(offer->size, size);
            QCOMPARE(offer->deploymentTarget, 0.0);
        }
    }

    void progressFraction_data()
    {
        QTest::addColumn<qint32>("completed");
        QTest::addColumn<qint32>("total");
        QTest::addColumn<qint64>("offered");
        QTest::addColumn<double>("fraction");
        constexpr qint32 kMax = std::numeric_limits<qint32>::max();
        QTest::newRow("half") << 50 << 100 << qint64(100) << 0.5;
        // Without a total the offered size is the divisor: 25 / 100 = 0.25.
        QTest::newRow("no total announced") << 25 << -1 << qint64(100) << 0.25;
        QTest::newRow("no total known") << 25 << -1 << qint64(-1) << 0.0;
        // Both counts stand at the 32-bit limit, so their own ratio would be 1.0; the offered size
        // gives 1/4. The qint64 factor widens the product before it can overflow.
        QTest::newRow("counts cut above 2 GB") << kMax << kMax << qint64(4) * kMax << 0.25;
        // 200 / 100 is cut to 1.0, and the negative count below is raised to 0.0.
        QTest::newRow("more than announced") << 200 << 100 << qint64(-1) << 1.0;
        QTest::newRow("negative") << -5 << 100 << qint64(100) << 0.0;
    }

    void progressFraction()
    {
        QFETCH(qint32, completed);
        QFETCH(qint32, total);
        QFETCH(qint64, offered);
        QFETCH(double, fraction);
        QCOMPARE(PZUpgradeOffer::progressFraction(completed, total, offered), fraction);
    }
};

QTEST_GUILESS_MAIN(tst_PZUpgradeOffer)
#include "tst_PZUpgradeOffer.moc"
