#include "Platform/URLEventSource.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_URLEventSource : public QObject {
    Q_OBJECT
private slots:
    void secondLaunchForwardsItsURL();
    void secondLaunchWithoutURLAsksToReopen();
    void staleSocketIsReplaced();
    void oversizedMessageIsDropped();
    void secondLaunchForwardsItsAction_data();
    void secondLaunchForwardsItsAction();
};

void tst_URLEventSource::secondLaunchForwardsItsURL()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/sock/instance";
    URLEventSource first(path);
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy urls(&first, &URLEventSource::urlReceived);

    URLEventSource second(path);
    QCOMPARE(second.claim("plenzo-sso-login://?c_user=u&token=t"), URLEventSource::Claim::Forwarded);
    QVERIFY(urls.wait(2000));
    QCOMPARE(urls.first().first().toString(), QStringLiteral("plenzo-sso-login://?c_user=u&token=t"));
    QCOMPARE(QFileInfo(dir.path() + "/sock").permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void tst_URLEventSource::secondLaunchWithoutURLAsksToReopen()
{
    QTemporaryDir dir;
    URLEventSource first(dir.path() + "/instance");
    QCOMPARE(first.claim({}), URLEventSource::Claim::Primary);
    QSignalSpy reopen(&first, &URLEventSource::reopenRequested);
    URLEventSource second(dir.path() + "/instance");
    QCOMPARE(second.claim({}), URLEventSource::Claim::Forwarded);
    QVERIFY(reopen.wait(2000));
}

void tst_URLEventSource::secondLaunchForwardsItsAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("clip") << "clipScreen" << true;
    QTest::newRow("record") << "recordScreen" << true;
    QTest::newRow("empty") << "" << false;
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
        QVERIFY(!actions.wait(300));
    }
    QCOMPARE(urls.count(), 0);
}

void tst_URLEventSource::staleSocketIsReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/instance";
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
    second.claim(QString(URLEventSource::kMaxMessageBytes * 2, u'a'));
    URLEventSource third(path);
    third.claim("ok://after");
    QVERIFY(urls.wait(2000));
    QCOMPARE(urls.last().first().toString(), QStringLiteral("ok://after"));
    for (const auto& call : urls)
        QVERIFY(call.first().toString().size() < URLEventSource::kMaxMessageBytes);
}

QTEST_GUILESS_MAIN(tst_URLEventSource)
#include "tst_URLEventSource.moc"
