/*
 * Checks the product name sent to the SDK, the user data folder, and the helpers that create
 * folders and test paths. The name is built from bundle values that a test overrides, and cleanup
 * puts them back so that no row sees the values of the one before. File tests work in temporary
 * folders of their own, and no GUI is needed.
 */
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_ProductIdentity : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, even a failed one.
    void cleanup() { Bundle::resetInfoValuesForTesting(); }
    void sdkAppName_data();
    void sdkAppName();
    void userDataFolderIsMapped();
    void createDirectoryCases();
    void existenceFollowsLinks();
};

void tst_ProductIdentity::sdkAppName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("hasBuild");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "2.1" << true << "305"
                          << "Ravelo Mac/2.1/305";
    // hasBuild false means the value is absent, not empty, and the name then contains the literal
    // text "(null)".
    QTest::newRow("no build number") << "2.1" << false << ""
                                     << "Ravelo Mac/2.1/(null)";
}

void tst_ProductIdentity::sdkAppName()
{
    QFETCH(QString, version);
    QFETCH(bool, hasBuild);
    QFETCH(QString, build);
    QFETCH(QString, expected);
    Bundle::setInfoValueForTesting("CFBundleShortVersionString", version);
    Bundle::setInfoValueForTesting("CFBundleVersion", build, hasBuild);
    // The :: reaches the free function, which this slot's name would hide.
    QCOMPARE(::sdkAppName(), expected);
}

void tst_ProductIdentity::userDataFolderIsMapped()
{
    QTemporaryDir dir;
    // Must be set before userDataFolder() is called, which derives its path from it.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    QCOMPARE(userDataFolder(), dir.path() + "/Ravelo/User");
}

void tst_ProductIdentity::createDirectoryCases()
{
    QTemporaryDir dir;
    QVERIFY(createDirectory(dir.path()));  // existing
    QVERIFY(!createDirectory(QString()));
    const QString deep = dir.path() + "/a/b";
    QVERIFY(createDirectory(deep));
    QVERIFY(QFileInfo(deep).isDir());
    // A file in the way cannot become a folder.
    QFile blocker(dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!createDirectory(dir.path() + "/file/sub"));
}

void tst_ProductIdentity::existenceFollowsLinks()
{
    QTemporaryDir dir;
    QFile target(dir.path() + "/t");
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.close();
    QVERIFY(QFile::link(dir.path() + "/t", dir.path() + "/good"));
    // Creating a link to an absent target succeeds; the existence check follows the link and so
    // must say no.
    QVERIFY(QFile::link(dir.path() + "/missing", dir.path() + "/dangling"));
    QVERIFY(isFilePathExist(dir.path() + "/good"));
    QVERIFY(!isFilePathExist(dir.path() + "/dangling"));
    QVERIFY(!isFilePathExist(QString()));
}

QTEST_GUILESS_MAIN(tst_ProductIdentity)
#include "tst_ProductIdentity.moc"
