/*
 * Plays several launches of one program as URLEventSource objects on the same path within one
 * process. The first claim becomes Primary and listens; a later one hands over a URL, an action or
 * a bare request to reopen and gets Forwarded, or Failed if its text is refused. The primary
 * reports what it receives by signals from its event loop, so a spy is set up before the next
 * launch and then waited on. Each case has its own temporary folder, so no lock or socket carries
 * over.
 */
#include "Platform/URLEventSource.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

class tst_URLEventSource : public QObject {
    Q_OBJECT
private slots:
    void secondLaunchForwardsItsURL();
    void secondLaunchWithoutURLAsksToReopen();
    void staleSocketIsReplaced();
    void oversizedMessageIsDropped();
    void secondLaunchForwardsItsAction_data();
    void secondLaunchForwardsItsAction();
    void aURLOfMoreThanOneLineIsRefused_data();
    void aURLOfMoreThanOneLineIsRefused();
    void aLaunchWaitsForTheLockHoldersSocket();
    void aSocketWhoseLockIsFreeIsStale();
};

void tst_URLEventSource::secondLaunchForwardsItsURL()
{
    QTemporaryDir dir;
    // The "sock" folder does not exist yet: claim has to make it.
    const QString path = dir.path() + "/sock/instance";
    URLEventSource first(path);
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);

    URLEventSource second(path);
    QCOMPARE(second.claim("plenzo-sso-login://?c_user=u&token=t"), URLEventSource::Claim::Forwarded);
    QVERIFY(urls.wait(2000));
    QCOMPARE(urls.first().first().toString(), QStringLiteral("plenzo-sso-login://?c_user=u&token=t"));
    // None of the masked bits may be left: neither the group nor others may list the folder of the
    // socket.
    QCOMPARE(QFileInfo(dir.path() + "/sock").permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void tst_URLEventSource::secondLaunchWithoutURLAsksToReopen()
{
    QTemporaryDir dir;
    URLEventSource first(dir.path() + "/instance");
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy reopen(&first, &URLEventSource::reopenRequested);
    URLEventSource second(dir.path() + "/instance");
    // An empty URL is no failure: it is forwarded as the wish to reopen.
    QCOMPARE(second.claim({}), URLEventSource::Claim::Forwarded);
    QVERIFY(reopen.wait(2000));
}

void tst_URLEventSource::secondLaunchForwardsItsAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("clip") << "clipScreen" << true;
    QTest::newRow("record") << "recordScreen" << true;
    // Unlike an empty URL, an empty action is refused and does not turn into a reopen.
    QTest::newRow("empty") << "" << false;
    // Messages are lines of a word and its value, so the part after the line feed would read as a
    // URL message of its own.
    QTest::newRow("a second line smuggled in") << "clipScreen\nurl x://y" << false;
    QTest::newRow("a path") << "../clipScreen" << false;
    QTest::newRow("spaces") << "clip Screen" << false;
}

void tst_URLEventSource::secondLaunchForwardsItsAction()
{
    QFETCH(QString, action);
    QFETCH(bool, forwarded);
    QTemporaryDir dir;
    URLEventSource first(dir.path() + "/instance");
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy actions(&first, &URLEventSource::actionRequested);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);
    URLEventSource second(dir.path() + "/instance");
    QCOMPARE(second.claimForAction(action),
             forwarded ? URLEventSource::Claim::Forwarded : URLEventSource::Claim::Failed);
    if (forwarded) {
        QVERIFY(actions.wait(2000));
        QCOMPARE(actions.first().first().toString(), action);
    } else {
        // Nothing is expected, so this wait runs its full time whenever the test passes; that is
        // why it is short.
        QVERIFY(!actions.wait(300));
    }
    // Catches the URL that the row with a second line tries to bring along.
    QCOMPARE(urls.count(), 0);
}

void tst_URLEventSource::staleSocketIsReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/instance";
    // An ordinary file in the socket's place, with nobody holding the lock: claim must clear it
    // away to listen there.
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    URLEventSource source(path);
    QCOMPARE(source.claim({}), URLEventSource::Claim::Primary);
}

void tst_URLEventSource::oversizedMessageIsDropped()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/instance";
    URLEventSource first(path);
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);
    URLEventSource second(path);
    // Twice the limit, as each of these letters is one byte. The result is left open, since what
    // counts is what the primary lets through.
    second.claim(QString(URLEventSource::kMaxMessageBytes * 2, u'a'));
    URLEventSource third(path);
    // Shows that the primary goes on serving after the message it dropped.
    third.claim("ok://after");
    QVERIFY(urls.wait(2000));
    QCOMPARE(urls.last().first().toString(), QStringLiteral("ok://after"));
    for (const auto& call : urls)
        QVERIFY(call.first().toString().size() < URLEventSource::kMaxMessageBytes);
}

void tst_URLEventSource::aURLOfMoreThanOneLineIsRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("a line feed") << "x://a\naction clipScreen";
    QTest::newRow("a carriage return") << "x://a\raction clipScreen";
    // Not an ASCII control character, yet it breaks a line in Unicode text, so it is refused as
    // well.
    QTest::newRow("a line separator") << QStringLiteral("x://a\u2028action clipScreen");
    QTest::newRow("a NUL") << QString::fromLatin1("x://a\0b", 7);
}

void tst_URLEventSource::aURLOfMoreThanOneLineIsRefused()
{
    QFETCH(QString, url);
    QTemporaryDir dir;
    URLEventSource first(dir.path() + "/instance");
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy actions(&first, &URLEventSource::actionRequested);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);
    URLEventSource second(dir.path() + "/instance");
    QCOMPARE(second.claim(url), URLEventSource::Claim::Failed);
    // The refusal already happens where the message is built: there is no message to send.
    QVERIFY(!URLEventSource::messageForURL(url));
    // What a launch sends next still arrives, alone.
    URLEventSource third(dir.path() + "/instance");
    QCOMPARE(third.claim("x://after"), URLEventSource::Claim::Forwarded);
    QVERIFY(urls.wait(5000));
    // Exactly one URL and, below, no action: no part of the refused text reached the primary.
    QCOMPARE(urls.count(), 1);
    QCOMPARE(urls.first().first().toString(), QStringLiteral("x://after"));
    QCOMPARE(actions.count(), 0);
}

// The holder of the lock may not listen yet (it is starting): a launch waits
// for its socket rather than taking its place.
void tst_URLEventSource::aLaunchWaitsForTheLockHoldersSocket()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/instance";
    URLEventSource first(path);
    // Takes the lock but does not listen yet, which is the state of a program still starting. With
    // no URL there is still a message, so the optional can be dereferenced.
    QCOMPARE(first.takeOrHandOver(*URLEventSource::messageForURL({})), URLEventSource::Claim::Primary);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);
    // Stands for no result yet. It is atomic because the launch's thread writes it while this one
    // reads.
    std::atomic<int> claimed{-1};
    // A thread of its own, since claim blocks until the socket is there and this thread is the one
    // that has to open it.
    std::thread launch([&] {
        URLEventSource second(path);
        claimed = int(second.claim("x://late"));
    });
    QTest::qWait(1500);
    // Still waiting: it neither took the place nor gave up.
    const int early = claimed.load();
    QVERIFY(first.listen());
    // Keeps the event loop running while it waits, so that the primary can take the connection; a
    // bare join here would stop the loop.
    QVERIFY(QTest::qWaitFor([&] { return claimed.load() != -1; }, 20000));
    launch.join();
    // Looked at only after the join: a failed check returns at once, and destroying a thread that
    // is not joined ends the program.
    QCOMPARE(early, -1);
    QCOMPARE(claimed.load(), int(URLEventSource::Claim::Forwarded));
    QVERIFY(urls.wait(5000));
    QCOMPARE(urls.first().first().toString(), QStringLiteral("x://late"));
}

void tst_URLEventSource::aSocketWhoseLockIsFreeIsStale()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/instance";
    {
        URLEventSource ended(path);
        QCOMPARE(ended.claim({}), URLEventSource::Claim::Primary);
        // The lock is a file beside the socket, and its name comes from the object that holds it.
        QVERIFY(QFileInfo::exists(ended.lockPath()));
    }
    // A run killed leaves its socket file; its lock went with it.
    QFile left(path);
    // Puts a file back at the socket's path after the first object has gone and its lock is free.
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    URLEventSource next(path);
    QCOMPARE(next.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy reopen(&next, &URLEventSource::reopenRequested);
    // Proves that the new primary really listens at the cleared path, not just that it holds the
    // lock.
    URLEventSource later(path);
    QCOMPARE(later.claim({}), URLEventSource::Claim::Forwarded);
    QVERIFY(reopen.wait(5000));
}

QTEST_GUILESS_MAIN(tst_URLEventSource)
#include "tst_URLEventSource.moc"
