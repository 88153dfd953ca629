// The address rules of the Facebook and Google sign-in windows: which address is
// the success page, how a parameter is found, what is logged, and which
// address counts as the code flow's redirect.
#include "SignIn/PZFacebookAuthorizeWindowController.h"
#include "SignIn/PZOAuthSignInWebPage.h"
#include "SignIn/PZOAuthSignInWindowController.h"

#include <QUrlQuery>
#include <QtTest>

using FB = PZFacebookAuthorizeWindowController;

// Checks, as plain string and URL rules with no page loaded, how the two sign-in windows build
// their addresses and judge the ones they are shown. Most checks are table driven: Qt Test calls a
// slot ending in _data once to fill the rows, then runs the slot of the same name for each row.
// The columns are fetched by name and type, so a column and its QFETCH must change together. The
// last slot builds two Google windows and takes the authorize address apart.
class tst_ProviderAddresses : public QObject {
    Q_OBJECT
private slots:
    // The address is compared as one string, so the order of the parameters counts, and so does
    // redirect_uri standing there unencoded. The argument "s1" comes back as the final state
    // parameter.
    void redirectAndAuthorizeAddress()
    {
        QCOMPARE(FB::redirectAddress(), QStringLiteral("http://www.example.test/connect/login_success.html"));
        QCOMPARE(FB::authorizeAddress("s1"),
                 QStringLiteral("https://graph.example.test/oauth/authorize?client_id=123456789012345"
                                "&redirect_uri=http://www.example.test/connect/login_success.html"
                                "&scope=email,publish_actions,offline_access&type=user_agent&display=popup&state=s1"));
    }

    void successPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("success");
        QTest::newRow("http with token") << "http://www.example.test/connect/login_success.html#access_token=a" << true;
        QTest::newRow("https") << "https://www.example.test/connect/login_success.html" << true;
        // Host and path match whatever their case, and text after the page name, here ?x=1, does
        // not spoil the match.
        QTest::newRow("case of host and path") << "HTTP://WWW.Example.TEST/CONNECT/Login_Success.html?x=1" << true;
        // One character short of the page name. Together with the two rows below it holds the rule
        // that an address too short to match gives false.
        QTest::newRow("shorter than the page") << "http://www.example.test/connect/login_success.htm" << false;
        QTest::newRow("scheme only") << "http://" << false;
        QTest::newRow("empty") << "" << false;
        // The page address must start right after the scheme; finding it somewhere inside the
        // address is not enough.
        QTest::newRow("contained later on") << "http://evil.test/?next=www.example.test/connect/login_success.html" << false;
        QTest::newRow("host as a prefix") << "http://www.example.test.evil.test/connect/login_success.html" << false;
        QTest::newRow("other path") << "http://www.example.test/connect/other.html" << false;
        QTest::newRow("other scheme length") << "ftp://www.example.test/connect/login_success.html" << false;
    }
    void successPage()
    {
        QFETCH(QString, address);
        QFETCH(bool, success);
        QCOMPARE(FB::isSuccessPage(address), success);
    }

    // The name is passed with its equals sign. For a row that is not found the value column is
    // only a filler and is not compared.
    void extractParameter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        const QString page = "http://www.example.test/connect/login_success.html";
        QTest::newRow("in the fragment") << "access_token=" << page + "#access_token=AbC&expires_in=60" << true << "AbC";
        QTest::newRow("at the end") << "expires_in=" << page + "#access_token=AbC&expires_in=60" << true << "60";
        QTest::newRow("name in other case") << "access_token=" << page + "#ACCESS_TOKEN=xyz" << true << "xyz";
        // A parameter that is present but empty is found with the value "", which differs from the
        // absent one in the next row.
        QTest::newRow("empty value") << "access_token=" << page + "?access_token=&e=1" << true << "";
        QTest::newRow("absent") << "access_token=" << page + "#expires_in=60" << false << "";
        // The value comes back as it stands in the address: %20 is not turned into a space.
        QTest::newRow("kept encoded") << "error_description=" << page + "?error_description=Permissions%20error" << true
                                      << "Permissions%20error";
    }
    void extractParameter()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, found);
        QFETCH(QString, value);
        const std::optional<QString> got = FB::extractParameter(name, address);
        QCOMPARE(got.has_value(), found);
        // An empty optional must not be dereferenced. A mismatch above has already left the slot,
        // so here found also means that got holds a value.
        if (found)
            QCOMPARE(*got, value);
    }

    // The logged address ends before the first question mark or hash sign, whichever comes first.
    void logLeavesTheTokenOut_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("fragment") << "http://h.test/p#access_token=secret"
                                  << "http://h.test/p";
        QTest::newRow("query") << "http://h.test/p?access_token=secret#x"
                               << "http://h.test/p";
        // Cutting at the question mark alone would leave "#a" in the log.
        QTest::newRow("fragment before a question mark") << "http://h.test/p#a?access_token=secret"
                                                         << "http://h.test/p";
        QTest::newRow("plain") << "http://h.test/p"
                               << "http://h.test/p";
    }
    void logLeavesTheTokenOut()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QCOMPARE(FB::addressForLog(address), logged);
    }

    void codeFlowRedirect_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("redirect");
        QTest::newRow("same") << "http://localhost:9/cb?code=1&state=2" << true;
        QTest::newRow("host case") << "HTTP://LOCALHOST:9/cb" << true;
        QTest::newRow("other port") << "http://localhost:10/cb?code=1" << false;
        // Without a port QUrl reports -1, which is not 9.
        QTest::newRow("no port") << "http://localhost/cb?code=1" << false;
        QTest::newRow("other path") << "http://localhost:9/cb2?code=1" << false;
        QTest::newRow("other scheme") << "https://localhost:9/cb?code=1" << false;
        QTest::newRow("address in the query") << "http://evil.test/?u=http://localhost:9/cb" << false;
    }
    void codeFlowRedirect()
    {
        QFETCH(QString, address);
        QFETCH(bool, redirect);
        QCOMPARE(PZOAuthSignInWebPage::isRedirect(QUrl(address), QUrl("http://localhost:9/cb")), redirect);
    }

    void codeFlowAuthorizeURL()
    {
        // The authorize address already has a query, which must survive, and the redirect holds an
        // ampersand, which must be encoded or y=2 would become a parameter of its own.
        PZOAuthSignInWindowController::Endpoints endpoints{QUrl("https://accounts.example.test/auth?hl=en"),
                                                           QUrl("https://accounts.example.test/token"),
                                                           QUrl("http://127.0.0.1:9/cb?x=1&y=2")};
        PZOAuthSignInWindowController a("scope one two&three", "id-1.apps.example", "secret", "item", endpoints);
        PZOAuthSignInWindowController b("scope", "id", "secret", "item", endpoints);
        const QUrlQuery query(a.authorizeURL());
        QCOMPARE(a.authorizeURL().host(), QStringLiteral("accounts.example.test"));
        QCOMPARE(query.queryItemValue("hl"), QStringLiteral("en"));
        QCOMPARE(query.queryItemValue("response_type"), QStringLiteral("code"));
        // The default decoding keeps an encoded ampersand as %26, so values that may hold
        // delimiters are read fully decoded.
        QCOMPARE(query.queryItemValue("client_id", QUrl::FullyDecoded), QStringLiteral("id-1.apps.example"));
        QCOMPARE(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:9/cb?x=1&y=2"));
        QCOMPARE(query.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("scope one two&three"));
        // The query came from an earlier authorizeURL() call, so the state must stay the same for
        // the life of the window.
        QCOMPARE(query.queryItemValue("state"), a.state());
        QVERIFY(!query.hasQueryItem("client_secret"));
        // Each window asks with a state of its own that cannot be guessed.
        QVERIFY(a.state().size() >= 32);
        // Both windows share the same endpoints, so the difference cannot come from those.
        QVERIFY(a.state() != b.state());
        QCOMPARE(a.keychainItemName(), QStringLiteral("item"));
    }
};

QTEST_MAIN(tst_ProviderAddresses)
#include "tst_ProviderAddresses.moc"
