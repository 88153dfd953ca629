// The service's single-sign-on page: the form, its answers, and that a token
// goes only to the application's own return address, and only once.
#include "service/Stores/AccountStore.h"
#include "service/Wire/ServiceLog.h"
#include "service/Http/ServiceServer.h"
#include "service/ServiceAssembly.h"
#include "service/Modules/SingleSignOnPageModule.h"
#include "service/Stores/TokenStore.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Status stays 0 when no complete HTTP answer arrived, which matches none of the codes the tests
// expect.
struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;
    // Finds the first header of that name, ignoring case as HTTP does. Splitting at line feeds
    // leaves a carriage return on each line, which trimmed() removes; only the first colon
    // separates, so a value may hold more of them.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
};

// Sends one request over its own connection and reads until the server closes it. The server
// object lives in this same process and is created on the test's thread, so a plain blocking read
// could wait for an answer that nobody gets to write.
Reply request(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& body = QByteArray())
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    Reply r;
    // Connecting may block: the system completes the handshake for a listening socket before the
    // server's code accepts it.
    if (!s.waitForConnected(3000))
        return r;
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (method == "POST")
        bytes += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    s.write(bytes);
    QByteArray all;
    QElapsedTimer t;
    t.start();
    // Turns go alternately to the server's events and to this socket, 10 ms each. The loop ends
    // when the connection closes, or after 5 seconds if it is kept open.
    while (t.elapsed() < 5000 && s.state() == QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        s.waitForReadyRead(10);
        all += s.readAll();
    }
    // Takes what arrived together with the close, after the last read in the loop.
    all += s.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (!all.startsWith("HTTP/1.1 ") || end < 0)
        return r;
    // "HTTP/1.1 " is 9 characters long, so the three after it are the code: "HTTP/1.1 200 OK"
    // gives 200.
    r.status = all.mid(9, 3).toInt();
    r.head = all.left(end);
    r.body = all.mid(end + 4);
    return r;
}

// The address the answer's page moves on to (its one link), or empty.
QString returnAddress(const Reply& r)
{
    // Matches the tag as literal text, so the page must write id before href, with just one blank
    // between them.
    const qsizetype at = r.body.indexOf("<a id=\"return\" href=\"");
    if (at < 0)
        return QString();
    const qsizetype from = at + qsizetype(strlen("<a id=\"return\" href=\""));
    const qsizetype to = r.body.indexOf('"', from);
    // Inside an HTML attribute the separators are written escaped. "a=1&amp;b=2" has to become
    // "a=1&b=2" before QUrlQuery can split it into two items.
    return QString::fromUtf8(r.body.mid(from, to - from)).replace("&amp;", "&");
}

// The target comes last and unencoded, so a test can append "&state=..." and have it read as a
// further parameter of the page, not as part of the target.
const QByteArray kPage = "/ssologin?type=ios&target=plenzo-sso-login://";

}  // namespace

// The service runs inside the test process, so a test can post a form over HTTP and then look into
// the stores through m_core. initTestCase makes one usable and one disabled account; no test
// changes them afterwards, so each can run alone.
class tst_SsoPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ServiceLog::setQuiet(true);
        QVERIFY(m_dir.isValid());
        ServiceAssembly::Options o;
        o.dataFolder = m_dir.path();
        m_service = std::make_unique<ServiceAssembly>(o);
        QVERIFY(m_service->start());
        m_core = &m_service->core();
        m_server = std::make_unique<ServiceServer>(*m_core, m_service->routes());
        // Port 0 lets the system pick a free one; the tests ask m_server for the number.
        QVERIFY(m_server->listen(0));
        // The password holds a blank and a plus on purpose, the two characters form encoding
        // treats specially. It is posted as "right+pass%2B1", where + stands for the blank and %2B
        // for the plus.
        const auto account = m_core->accounts().create("sso@ravelo.test", "right pass+1", "Sso", "User");
        QVERIFY(account);
        m_userId = account->id;
        const auto off = m_core->accounts().create("off@ravelo.test", "pw", "Off", "User");
        QVERIFY(off);
        m_core->accounts().setDisabled(off->id, true);
    }

    void formIsServedForOurTargetOnly_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("ours") << kPage << 200;
        // %3A%2F%2F decodes to "://", so this is the same target as the row above and must be
        // compared after decoding.
        QTest::newRow("ours, encoded") << QByteArray("/ssologin?type=ios&target=plenzo-sso-login%3A%2F%2F") << 200;
        QTest::newRow("other scheme") << QByteArray("/ssologin?type=ios&target=https://evil.example/") << 400;
        // The whole target has to match: beginning with the right scheme is not enough.
        QTest::newRow("our scheme with a host") << QByteArray("/ssologin?type=ios&target=plenzo-sso-login://evil") << 400;
        QTest::newRow("no target") << QByteArray("/ssologin?type=ios") << 400;
    }
    void formIsServedForOurTargetOnly()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        const Reply get = request(m_server->port(), "GET", target);
        QCOMPARE(get.status, status);
        if (status == 200) {
            QVERIFY(get.header("content-type").startsWith("text/html"));
            QVERIFY(get.body.contains("<form id=\"sso\" method=\"post\""));
            QVERIFY(get.body.contains("name=\"password\""));
        }
        // Posting the right password to a foreign target gives no token either.
        const Reply post = request(m_server->port(), "POST", target, "email=sso%40ravelo.test&password=right+pass%2B1");
        QCOMPARE(post.status, status);
        // A link appears exactly when the target was accepted, so a 400 page must not carry one
        // even though the password was right.
        QCOMPARE(returnAddress(post).isEmpty(), status != 200);
    }

    void refusedSignInStaysOnThePage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("wrong password") << QByteArray("email=sso%40ravelo.test&password=wrong") << QByteArray("Incorrect email or password.");
        // Decodes to "right pass 1", because an unescaped + is a blank. It differs from the stored
        // password only in that character.
        QTest::newRow("plus is a blank") << QByteArray("email=sso%40ravelo.test&password=right%20pass+1") << QByteArray("Incorrect email or password.");
        // Same message as for a wrong password, so the page does not reveal which addresses have
        // an account.
        QTest::newRow("unknown") << QByteArray("email=nobody%40ravelo.test&password=x") << QByteArray("Incorrect email or password.");
        QTest::newRow("empty form") << QByteArray() << QByteArray("Incorrect email or password.");
        // The password is the right one here, so the refusal can only come from the account being
        // disabled.
        QTest::newRow("disabled") << QByteArray("email=off%40ravelo.test&password=pw") << QByteArray("This account is disabled.");
    }
    void refusedSignInStaysOnThePage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, message);
        const Reply r = request(m_server->port(), "POST", kPage, body);
        // A refused sign-in is still a normal page with the form on it, not an HTTP error.
        QCOMPARE(r.status, 200);
        QVERIFY(returnAddress(r).isEmpty());
        QVERIFY(r.body.contains(message));
        QVERIFY(r.body.contains("<form id=\"sso\""));
    }

    void typedTextComesBackEscaped()
    {
        // The address decodes to a quote, a closing bracket and a script element. Put unescaped
        // into the form's value attribute, it would end the attribute and run.
        const Reply r = request(m_server->port(), "POST", kPage, "email=%22%3E%3Cscript%3Ex()%3C%2Fscript%3E&password=x");
        QCOMPARE(r.status, 200);
        QVERIFY(!r.body.contains("<script>"));
        // Shows that the text did come back; a page that simply dropped it would pass the check
        // above.
        QVERIFY(r.body.contains("&quot;&gt;&lt;script&gt;"));
    }

    void rightPasswordSendsOnWithAOneTimeToken()
    {
        const Reply r = request(m_server->port(), "POST", kPage, "email=sso%40ravelo.test&password=right+pass%2B1");
        QCOMPARE(r.status, 200);
        // The page holds a usable token in its link, so no cache may keep it.
        QCOMPARE(r.header("cache-control"), QByteArray("no-store"));
        QVERIFY(r.body.contains(".click()"));
        const QUrl back(returnAddress(r));
        QCOMPARE(back.scheme(), QStringLiteral("plenzo-sso-login"));
        QVERIFY(back.host().isEmpty());
        const QUrlQuery q(back);
        QCOMPARE(q.queryItemValue("c_user", QUrl::FullyDecoded), m_userId);
        const QString token = q.queryItemValue("token", QUrl::FullyDecoded);
        QVERIFY(!token.isEmpty());
        // Spends the token directly in the store. The first use succeeds and the second fails with
        // the same user and token, which is what makes it one-time.
        QVERIFY(m_core->tokens().consumeSingleSignOn(m_userId, token));
        QVERIFY(!m_core->tokens().consumeSingleSignOn(m_userId, token));
    }

    void returnCarriesTheStateOfTheRequest()
    {
        // Letters, digits, '-' and '_' need no escaping in a URL or in HTML, so the same bytes can
        // be searched for in the page and compared in the return address.
        const QByteArray state = "Zm9v-YmFy_c3RhdGUx";
        const QByteArray page = kPage + "&state=" + state;
        const Reply get = request(m_server->port(), "GET", page);
        QCOMPARE(get.status, 200);
        // The form posts back to the same request, state and all.
        QVERIFY(get.body.contains("state=" + state));
        const Reply r = request(m_server->port(), "POST", page, "email=sso%40ravelo.test&password=right+pass%2B1");
        QCOMPARE(r.status, 200);
        const QUrlQuery q{QUrl(returnAddress(r))};
        // Comparing the list of all values also catches a state that was added twice.
        QCOMPARE(q.allQueryItemValues("state"), QStringList{QString::fromLatin1(state)});
        QVERIFY(!q.queryItemValue("token").isEmpty());
    }

    void unusableStatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("too short") << QByteArray("&state=abc");
        QTest::newRow("too long") << QByteArray("&state=") + QByteArray(129, 'a');
        // The two values differ, so there is no single state to hand back.
        QTest::newRow("twice") << QByteArray("&state=aaaaaaaaaaaaaaaa&state=bbbbbbbbbbbbbbbb");
        QTest::newRow("markup") << QByteArray("&state=aaaaaaaaaaaaaaaa%3Cb%3E");
        QTest::newRow("blank") << QByteArray("&state=aaaaaaaa%20aaaaaaaa");
        // An empty state is refused, while leaving the parameter out altogether is accepted, as
        // the other tests do with kPage.
        QTest::newRow("empty") << QByteArray("&state=");
    }
    void unusableStatesAreRefused()
    {
        QFETCH(QByteArray, state);
        QCOMPARE(request(m_server->port(), "GET", kPage + state).status, 400);
        // Posted with the right password, so that only the state can be the reason for the
        // refusal.
        const Reply post = request(m_server->port(), "POST", kPage + state, "email=sso%40ravelo.test&password=right+pass%2B1");
        QCOMPARE(post.status, 400);
        QVERIFY(returnAddress(post).isEmpty());
    }

    void oversizedFormIsRefusedUnread()
    {
        // The filler alone is one byte over the limit, and the field names before it add 17 more.
        // The answer must be 413, not the page for a wrong password.
        const QByteArray body = "email=a&password=" + QByteArray(SingleSignOnPageModule::kMaxFormBytes + 1, 'x');
        QCOMPARE(request(m_server->port(), "POST", kPage, body).status, 413);
    }

private:
    QTemporaryDir m_dir;
    // Declared before m_server and so destroyed after it: the server was given this assembly's
    // core and routes.
    std::unique_ptr<ServiceAssembly> m_service;
    // Not owned; it points at the core m_service hands out and is valid only as long as that
    // lives.
    ServiceCore* m_core = nullptr;
    std::unique_ptr<ServiceServer> m_server;
    QString m_userId;
};

QTEST_GUILESS_MAIN(tst_SsoPage)
#include "tst_SsoPage.moc"
