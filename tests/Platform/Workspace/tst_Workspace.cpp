/*
 * Checks that revealing a file asks a file manager over D-Bus and, when none answers, opens the
 * folder as a URL instead. A private bus stands in for the session bus, and handlers for the file
 * and https schemes send QDesktopServices requests to a recorder rather than to real programs. The
 * bus, the recorder and one empty file are set up once and shared by the tests, while the recorded
 * URLs are cleared before each. The reveal tests open their own named connections and close them
 * again.
 */
#include "Platform/Workspace.h"

#include "Support/PrivateBus.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Records what the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler, so renaming it would
    // compile and fail only at run time.
    void open(const QUrl& url) { urls << url; }
};

// No file manager is installed here; this one answers ShowItems like one.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;  // read after the thread has stopped
public slots:
    // The slot's name and argument types make up the D-Bus method that callers address, so the
    // second string has to stay although it is not used.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

class tst_Workspace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        // The space makes URL encoding visible: the file manager must be sent a name ending in
        // clip%201.png.
        m_file = m_dir.filePath(QStringLiteral("clips/clip 1.png"));
        QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }

    void init() { m_opened.urls.clear(); }

    void revealAsksTheFileManagerToSelectTheItem()
    {
        QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("fm"));
        // The caller blocks on the reply, so the fake answers from its own thread.
        QThread thread;
        thread.start();
        FakeFileManager manager;
        // D-Bus delivers calls in the thread the object belongs to. Left in the main thread, the
        // fake could not answer while revealInFolder blocks there.
        manager.moveToThread(&thread);
        // A failing QVERIFY returns early, and destroying a running QThread aborts the program.
        // Declared after the thread and the manager, the guard runs before either is destroyed.
        auto stop = qScopeGuard([&] {
            thread.quit();
            thread.wait();
        });
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
        // The object is registered first, so whoever sees the name on the bus also finds the
        // object behind it.
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client"));

        QVERIFY(Workspace::revealInFolder(m_file, client));
        // Gives up the name so that the next test finds no file manager on the shared bus.
        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        // Once wait() returns, the slot's write to shown has finished and can be read here. The
        // guard repeats both calls later, which does nothing on a finished thread.
        thread.quit();
        thread.wait();
        QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded)});
        // A successful D-Bus reveal must not open the folder as well.
        QVERIFY(m_opened.urls.isEmpty());
    }

    void withoutFileManagerRevealOpensTheFolder()
    {
        QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client2"));
        QVERIFY(Workspace::revealInFolder(m_file, client));
        // The fallback opens the containing folder, not the file, so the recorded URL ends in
        // clips.
        QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_file).absolutePath())});
        QDBusConnection::disconnectFromBus(QStringLiteral("client2"));
    }

    void openURLAndOpenFile()
    {
        QVERIFY(Workspace::openURL(QUrl(QStringLiteral("https://example.test/web/timeline"))));
        QVERIFY(Workspace::openFile(m_file));
        QCOMPARE(m_opened.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.test/web/timeline")), QUrl::fromLocalFile(m_file)}));
        // A path with no file and an empty URL are both refused before they reach the handler, so
        // the count stays at the 2 recorded above.
        QVERIFY(!Workspace::openFile(m_dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(!Workspace::openURL(QUrl()));
        QCOMPARE(m_opened.urls.size(), 2);
    }

private:
    QTemporaryDir m_dir;
    PrivateBus m_bus;
    UrlRecorder m_opened;
    QString m_file;
};

QTEST_MAIN(tst_Workspace)
#include "tst_Workspace.moc"
