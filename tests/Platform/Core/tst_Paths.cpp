#include "Platform/Paths.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_Paths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mapsHomeRelativePaths_data();
    void mapsHomeRelativePaths();
    void privateFolderIsUserOnly();
    void privateFolderRefusesSymlink();

private:
    QTemporaryDir m_dir;
};

void tst_Paths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (m_dir.path() + "/run").toLocal8Bit());
}

void tst_Paths::mapsHomeRelativePaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user data") << "Library/Application Support/Ravelo/User" << "/data/Ravelo/User";
    QTest::newRow("support itself") << "Library/Application Support" << "/data";
    QTest::newRow("plug-ins") << "Library/Internet Plug-Ins/x.plugin" << "/.mozilla/plugins/x.plugin";
    QTest::newRow("other") << "Documents" << "/Documents";
    QTest::newRow("prefix only is not the folder") << "Library/Application Supported" << "/Library/Application Supported";
}

void tst_Paths::mapsHomeRelativePaths()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QCOMPARE(Paths::mapHomeRelativePath(relative), m_dir.path() + expected);
}

void tst_Paths::privateFolderIsUserOnly()
{
    const QString folder = Paths::privateTempFolder();
    QCOMPARE(folder, m_dir.path() + "/run/ravelo");
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void tst_Paths::privateFolderRefusesSymlink()
{
    const QString target = m_dir.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(target));
    const QString link = m_dir.path() + "/link";
    QVERIFY(QFile::link(target, link));
    QVERIFY(!Paths::createPrivateFolder(link));
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_Paths.moc"
