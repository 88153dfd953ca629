// What the web windows may request: the service's own origin, scheme, host and
// port alike (its sockets too), and what never reaches the network.
#include "WebClient/PZWebOriginGuard.h"

#include <QtTest>

class tst_PZWebOriginGuard : public QObject {
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
    void theServiceIsTheConfiguredOne();
};

// Each row pairs a requested URL with the origin of the service. The refused rows mostly change
// one part of the origin at a time, so a failing row points at the part that was not compared.
void tst_PZWebOriginGuard::allows_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("allowed");
    const QString service = QStringLiteral("http://127.0.0.1:8460");
    QTest::newRow("the service's page") << "http://127.0.0.1:8460/service/#/timeline" << service << true;
    QTest::newRow("the service's picture") << "http://127.0.0.1:8460/service/pictures/a.png?x=1" << service << true;
    // A ws address is accepted for an http service when host and port agree; the scheme is matched
    // as a pair, not letter by letter.
    QTest::newRow("the service's socket") << "ws://127.0.0.1:8460/service/socket" << service << true;
    QTest::newRow("host written in capitals") << "HTTP://127.0.0.1:8460/a" << service << true;
    QTest::newRow("another port of the host") << "http://127.0.0.1:8461/service/session" << service << false;
    QTest::newRow("the host's default port") << "http://127.0.0.1/" << service << false;
    QTest::newRow("a socket on another port") << "ws://127.0.0.1:9000/" << service << false;
    QTest::newRow("the same port, secure") << "https://127.0.0.1:8460/" << service << false;
    QTest::newRow("the same port, another name") << "http://localhost:8460/" << service << false;
    QTest::newRow("another host") << "https://example.org/picture.png" << service << false;
    QTest::newRow("user and password before the host") << "http://u:p@127.0.0.1:8461/" << service << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1:8460/" << service << false;
    QTest::newRow("a page's own data") << "data:image/png;base64,AAAA" << service << true;
    QTest::newRow("a page's own blob") << "blob:http://127.0.0.1:8460/1f2e" << service << true;
    QTest::newRow("about:blank") << "about:blank" << service << true;
    // Neither side writes a port, so both stand for 443, the default of https.
    QTest::newRow("https service, default port") << "https://ravelo.example/service/"
                                                 << "https://ravelo.example" << true;
    // The written 443 has to equal the unwritten default on the service's side, and wss pairs with
    // https as ws does with http.
    QTest::newRow("https service, its socket") << "wss://ravelo.example:443/s"
                                               << "https://ravelo.example" << true;
    // Refused although the host is the same: ws is the partner of http, and its default port is
    // 80, not 443.
    QTest::newRow("https service, a plain socket") << "ws://ravelo.example/s"
                                                   << "https://ravelo.example" << false;
    QTest::newRow("no service known") << "http://127.0.0.1:8460/"
                                      << "" << false;
}

void tst_PZWebOriginGuard::allows()
{
    QFETCH(QString, url);
    QFETCH(QString, service);
    QFETCH(bool, allowed);
    QCOMPARE(PZWebOriginGuard::allows(QUrl(url), service), allowed);
}

void tst_PZWebOriginGuard::theServiceIsTheConfiguredOne()
{
    qputenv("RAVELO_SERVICE_URL", "http://127.0.0.1:8460/");
    // The trailing slash of the setting is dropped, leaving a bare origin of scheme, host and
    // port.
    QCOMPARE(PZWebOriginGuard::serviceOrigin(), QStringLiteral("http://127.0.0.1:8460"));
    // The variable belongs to the whole process, so it is taken back for whatever runs next.
    qunsetenv("RAVELO_SERVICE_URL");
}

QTEST_APPLESS_MAIN(tst_PZWebOriginGuard)
#include "tst_PZWebOriginGuard.moc"
