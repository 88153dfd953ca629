/*
 * Checks how settings are looked up and stored, and two small helpers beside them. Setting keys
 * are turned into environment variable names, and a variable that is set wins over the configured
 * value. Stored defaults are written by one instance and read back by a second on the same file.
 * The environment belongs to the whole process, so a variable one test leaves set is visible to
 * those after it.
 */
#include "Platform/Bundle.h"
#include "Platform/Geometry.h"
#include "Platform/LocalizedString.h"
#include "Platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_BundleDefaults : public QObject {
    Q_OBJECT
private slots:
    void settingEnvironmentNames_data();
    void settingEnvironmentNames();
    void environmentOverridesSetting();
    void unknownStringKeyGivesKey();
    void defaultsPersistAcrossInstances();
    void flipRectMirrorsInsideParent();
};

void tst_BundleDefaults::settingEnvironmentNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("env");
    // An underscore goes before each new capitalised word, while a run of capitals stays together:
    // URL does not become U_R_L.
    QTest::newRow("url") << "serviceBaseURL"
                         << "RAVELO_SERVICE_BASE_URL";
    QTest::newRow("key") << "pluginScrambleKey"
                         << "RAVELO_PLUGIN_SCRAMBLE_KEY";
    QTest::newRow("id") << "googleClientId"
                        << "RAVELO_GOOGLE_CLIENT_ID";
}

void tst_BundleDefaults::settingEnvironmentNames()
{
    QFETCH(QString, key);
    QFETCH(QString, env);
    QCOMPARE(Bundle::environmentNameForSetting(key), env);
}

void tst_BundleDefaults::environmentOverridesSetting()
{
    qputenv("RAVELO_SERVICE_URL", "http://127.0.0.1:9999/");
    // The service address has its own variable name, not the derived one, and loses its trailing
    // slash.
    QCOMPARE(Bundle::serviceBaseURL(), QStringLiteral("http://127.0.0.1:9999"));
    qunsetenv("RAVELO_SERVICE_URL");
    QVERIFY(Bundle::serviceBaseURL().startsWith("http"));
    qputenv("RAVELO_GOOGLE_CLIENT_ID", "test-client");
    QCOMPARE(Bundle::productSetting("googleClientId"), QStringLiteral("test-client"));
}

void tst_BundleDefaults::unknownStringKeyGivesKey()
{
    QCOMPARE(localizedString("No Such Key %@"), QStringLiteral("No Such Key %@"));
}

void tst_BundleDefaults::defaultsPersistAcrossInstances()
{
    QTemporaryDir dir;
    // The cfg directory does not exist yet, so saving has to create it.
    const QString file = dir.path() + "/cfg/Ravelo.conf";
    {
        // The block ends this instance before the second opens, so the values can only come from
        // the file.
        UserDefaults defaults(file);
        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
        defaults.setBool(true, "WebKitDeveloperExtras");
        defaults.setObject(QStringList{"a", "b"}, "GlobalSearchRecents");
        QVERIFY(defaults.synchronize());
        // One signal for each value set; synchronize() adds none.
        QCOMPARE(changed.size(), 2);
    }
    UserDefaults again(file);
    QVERIFY(again.boolForKey("WebKitDeveloperExtras"));
    QCOMPARE(again.stringArrayForKey("GlobalSearchRecents"), (QStringList{"a", "b"}));
    again.removeObjectForKey("GlobalSearchRecents");
    QVERIFY(!again.hasKey("GlobalSearchRecents"));
}

void tst_BundleDefaults::flipRectMirrorsInsideParent()
{
    // The new y is the parent's height less the old y and the rectangle's own height: 100 - 20 -
    // 40 = 40. Flipping twice gives the rectangle back.
    QCOMPARE(Geometry::flipRect(QRectF(10, 20, 30, 40), 100), QRectF(10, 40, 30, 40));
    QCOMPARE(Geometry::flipRect(Geometry::flipRect(QRect(1, 2, 3, 4), 50), 50), QRect(1, 2, 3, 4));
}

QTEST_GUILESS_MAIN(tst_BundleDefaults)
#include "tst_BundleDefaults.moc"
