/*
 * Checks where Paths puts home-relative names and how it makes a private temporary folder. Before
 * the cases run, HOME and the XDG variables are pointed into one temporary folder, so expected
 * paths are built from m_dir. The environment belongs to the whole process: the case without a
 * runtime folder changes it for each row and puts it back, or later rows would start from the
 * wrong state.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_Paths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mapsHomeRelativePaths_data();
    void mapsHomeRelativePaths();
    void privateFolderIsUserOnly();
    void privateFolderRefusesSymlink();
    void privateFolderWithoutRuntimeFolder_data();
    void privateFolderWithoutRuntimeFolder();

private:
    QTemporaryDir m_dir;
};

void tst_Paths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", m_dir.path().toLocal8Bit());
    // Not the usual place below HOME, so a mapping that ignored the variable would give another
    // path and fail.
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (m_dir.path() + "/run").toLocal8Bit());
}

void tst_Paths::mapsHomeRelativePaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user data") << "Library/Application Support/Ravelo/User"
                               << "/data/Ravelo/User";
    QTest::newRow("support itself") << "Library/Application Support"
                                    << "/data";
    QTest::newRow("plug-ins") << "Library/Internet Plug-Ins/x.plugin"
                              << "/.mozilla/plugins/x.plugin";
    QTest::newRow("other") << "Documents"
                           << "/Documents";
    // The first 27 characters equal the support folder's name, but "ed" follows where a slash or
    // the end must be, so the name stays below HOME unmapped.
    QTest::newRow("prefix only is not the folder") << "Library/Application Supported"
                                                   << "/Library/Application Supported";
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
    // The mask drops the file type bits; 0700 leaves the group and others nothing.
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void tst_Paths::privateFolderRefusesSymlink()
{
    const QString target = m_dir.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(target));
    const QString link = m_dir.path() + "/link";
    QVERIFY(QFile::link(target, link));
    // The target is an ordinary folder of this same user, so it is the link itself that is
    // refused.
    QVERIFY(!Paths::createPrivateFolder(link));
}

void tst_Paths::privateFolderWithoutRuntimeFolder_data()
{
    // How the shared temporary folder's name is found before the first start.
    QTest::addColumn<QString>("taken");
    // False means the shared name must be passed over for the folder below the cache.
    QTest::addColumn<bool>("usable");
    QTest::newRow("name free") << "" << true;
    QTest::newRow("own folder left open") << "own-open" << true;
    QTest::newRow("link planted to a folder") << "link" << false;
    QTest::newRow("folder of another user") << "other-user" << false;
}

void tst_Paths::privateFolderWithoutRuntimeFolder()
{
    QFETCH(QString, taken);
    QFETCH(bool, usable);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A variable that is not set comes back as a null array, which the guard below tells apart
    // from one set to nothing.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", (tmp.path() + "/tmp").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (tmp.path() + "/cache").toLocal8Bit());
    // Runs on a failed check or a skip too, since both return from the function early.
    // XDG_RUNTIME_DIR is put back without a null check because initTestCase has set it.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
        cache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", cache);
    });
    QVERIFY(QDir().mkpath(tmp.path() + "/tmp"));
    // The name carries the user's id: for id 1000 it is "ravelo-1000" in TMPDIR.
    const QString shared = tmp.path() + "/tmp/ravelo-" + QString::number(::getuid());
    const QByteArray sharedName = QFile::encodeName(shared);
    if (taken == "own-open") {
        QVERIFY(QDir().mkpath(shared));
        // A chmod is not narrowed by the umask, so the folder really is open to everyone; the last
        // check then needs privateTempFolder to have tightened it to 0700.
        QCOMPARE(::chmod(sharedName.constData(), 0777), 0);
    } else if (taken == "link") {
        QVERIFY(QDir().mkpath(tmp.path() + "/planted"));
        QVERIFY(QFile::link(tmp.path() + "/planted", shared));
    } else if (taken == "other-user") {
        if (::getuid() != 0)
            QSKIP("making a folder of another user needs root");
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(sharedName.constData(), 0777), 0);
        // Gives the folder to an id that is not root's, which takes root's rights; hence the skip
        // above. Its open mode means that the owner, not a lack of access, is the reason to refuse
        // it.
        QCOMPARE(::chown(sharedName.constData(), 65534, 65534), 0);
    }

    const QString folder = Paths::privateTempFolder();
    if (usable)
        QCOMPARE(folder, shared);
    else
        QCOMPARE(folder, tmp.path() + "/cache/ravelo-runtime");
    struct stat st {};
    // lstat does not follow links, so a link returned as the folder would fail the next check
    // instead of passing for its target.
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_uid, ::getuid());
    QCOMPARE(st.st_mode & 0777, 0700u);
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_Paths.moc"
