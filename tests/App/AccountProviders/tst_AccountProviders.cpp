// The local service's stand-in account providers over HTTP and the wire: grants
// go only to registered clients and their registered addresses, a code is
// traded once and only with the client's secret, and a token signs in only
// through its own provider.
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kClient = QStringLiteral("test-client.apps.example.test");
const QString kSecret = QStringLiteral("test_secret_abcdefghijkl");
// Nothing has to listen at this address: the tests read the redirect from the Location header and
// don't follow it.
const QString kRedirect = QStringLiteral("http://127.0.0.1:9/cb");
const QString kPassword = QStringLiteral("providers pass");

// What one HTTP exchange gave back. A status of 0 means that no HTTP answer came, so it can't
// match any status the tests expect.
struct Answer {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// Escapes the separators of a query or form, so that an address or a state with "&", "=" or "/" in
// it stays one value. The result is plain ASCII, which makes the Latin-1 conversion lossless.
QString encoded(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

}  // namespace

// One service, one account and one registered client serve all the tests. The driver connection
// sets up and inspects the service, while request() plays both the user's browser and the client's
// server. Tests that need a code or a token obtain a new one, because trading a code uses it up.
class tst_AccountProviders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unknownClientsGetNoGrant_data();
    void unknownClientsGetNoGrant();
    void refusalCarriesTheState();
    void codeIsTradedOnceWithTheSecret_data();
    void codeIsTradedOnceWithTheSecret();
    void tokenSignsInThroughItsOwnProvider_data();
    void tokenSignsInThroughItsOwnProvider();

private:
    Answer request(const QString& method, const QString& pathAndQuery, const QByteArray& body = {});
    QString authorizeQuery(const QString& client, const QString& redirect, const QString& state = QStringLiteral("st8"));
    QString codeFor(const QString& state = QStringLiteral("st8"));
    QString tokenFromCode(const QString& code);

    // Declared ahead of the service because members are destroyed in reverse order: the service
    // object goes first, then the directory it was given.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QNetworkAccessManager m_network;
    QString m_email = QStringLiteral("grants@ravelo.test");
    QString m_userId;
};

void tst_AccountProviders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
    QVERIFY(m_service->start());
    QVERIFY(m_driver.connectTo(m_service->port()));
    m_userId = m_driver.result("driver.createAccount", {{"email", m_email}, {"password", kPassword}}).value("user_id").toString();
    QVERIFY(!m_userId.isEmpty());
    // Both providers get the same client, secret and address, so a token refused at the other
    // provider can't be explained by a missing registration. The fallback of -1 keeps an answer
    // without a code from passing as the 0 of success.
    for (const char* provider : {"facebook", "google"})
        QCOMPARE(m_driver.call("driver.registerProviderClient", {{"provider", provider}, {"client_id", kClient}, {"client_secret", kSecret}, {"redirect_uri", kRedirect}})
                     .value("code")
                     .toInt(-1),
                 0);
}

// Sends one request and blocks until it is answered. Any method other than "POST" is sent as a
// GET, and its body is ignored.
Answer tst_AccountProviders::request(const QString& method, const QString& pathAndQuery, const QByteArray& body)
{
    QNetworkRequest r(QUrl(m_service->baseURL() + pathAndQuery));
    // The redirect itself is what the tests examine. If it were followed, the 302 and its Location
    // would be replaced by a failed connection to the client's address.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = method == "POST" ? m_network.post(r, body) : m_network.get(r);
    // qWaitFor keeps the event loop turning, which the reply needs in order to make progress.
    // After 10 seconds the caller gets an empty Answer with status 0.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.location = reply->rawHeader("Location");
    a.body = reply->readAll();
    reply->deleteLater();
    return a;
}

QString tst_AccountProviders::authorizeQuery(const QString& client, const QString& redirect, const QString& state)
{
    // One arg() call with all three values fills the markers in a single pass. Chained calls would
    // go wrong here: the encoded address contains "%3A" and "%2F", and a later arg() would take
    // their "%3" and "%2" for markers.
    return QStringLiteral("?response_type=code&client_id=%1&redirect_uri=%2&scope=email&state=%3")
        .arg(encoded(client), encoded(redirect), encoded(state));
}

// Signs in on the code flow's form as the test account and takes the code out of the redirect. An
// empty result means that no usable grant came back: a status other than 302, another address, or
// a state that differs from the one sent.
QString tst_AccountProviders::codeFor(const QString& state)
{
    const Answer a = request("POST", "/o/oauth2/auth" + authorizeQuery(kClient, kRedirect, state),
                             "email=" + QUrl::toPercentEncoding(m_email) + "&password=" + QUrl::toPercentEncoding(kPassword));
    if (a.status != 302)
        return {};
    const QUrl back(QString::fromLatin1(a.location));
    // The "?" belongs to the check: without it an address that merely begins with the registered
    // one, such as ".../cbx", would be accepted.
    if (!back.toString().startsWith(kRedirect + "?") || QUrlQuery(back).queryItemValue("state", QUrl::FullyDecoded) != state)
        return {};
    return QUrlQuery(back).queryItemValue("code", QUrl::FullyDecoded);
}

// Trades a code with the right client, secret and address. A refusal, or a body that isn't a JSON
// object, comes out as an empty string, and the callers read emptiness as "not granted".
QString tst_AccountProviders::tokenFromCode(const QString& code)
{
    const Answer a = request("POST", "/o/oauth2/token",
                             QStringLiteral("grant_type=authorization_code&code=%1&client_id=%2&client_secret=%3&redirect_uri=%4")
                                 .arg(encoded(code), encoded(kClient), encoded(kSecret), encoded(kRedirect))
                                 .toUtf8());
    return QJsonDocument::fromJson(a.body).object().value("access_token").toString();
}

void tst_AccountProviders::unknownClientsGetNoGrant_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    // These parameters are the same in each token flow row, so only the client or the address sets
    // the rows apart.
    const QString good = "&scope=email&type=user_agent&display=popup";
    QTest::newRow("token flow, unknown client")
        << "/oauth/authorize"
        << "?client_id=other&redirect_uri=" + encoded(kRedirect) + good;
    QTest::newRow("token flow, other address")
        << "/oauth/authorize"
        << "?client_id=" + encoded(kClient) + "&redirect_uri=" + encoded("http://evil.test/cb") + good;
    // The registered address is a true prefix of this one, so a service that compared only the
    // beginning would let it through.
    QTest::newRow("token flow, address lengthened")
        << "/oauth/authorize"
        << "?client_id=" + encoded(kClient) + "&redirect_uri=" + encoded(kRedirect + "/more") + good;
    QTest::newRow("token flow, no client") << "/oauth/authorize"
                                           << "?redirect_uri=" + encoded(kRedirect) + good;
    // Differs from the registered address in its port (10 instead of 9) and in nothing else.
    QTest::newRow("code flow, other address") << "/o/oauth2/auth" << authorizeQuery(kClient, "http://127.0.0.1:10/cb");
    // Client and address are the registered ones here; the query stops after them, so the request
    // doesn't say which kind of grant it wants.
    QTest::newRow("code flow, without response type")
        << "/o/oauth2/auth"
        << "?client_id=" + encoded(kClient) + "&redirect_uri=" + encoded(kRedirect);
}

void tst_AccountProviders::unknownClientsGetNoGrant()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    // Both steps are tried, since a client could skip the page and post straight away. The GET has
    // to be refused without showing a form that asks for a password.
    const Answer page = request("GET", path + query);
    QCOMPARE(page.status, 400);
    QVERIFY(!page.body.contains("<form"));
    // The credentials are correct, so the 400 can only come from the query. The empty Location
    // matters as much as the status: an address that wasn't registered must not be redirected to,
    // not even with an error.
    const Answer post = request("POST", path + query,
                                "email=" + QUrl::toPercentEncoding(m_email) + "&password=" + QUrl::toPercentEncoding(kPassword));
    QCOMPARE(post.status, 400);
    QVERIFY(post.location.isEmpty());
}

void tst_AccountProviders::refusalCarriesTheState()
{
    // The state holds a space and an ampersand on purpose. It leaves as "s%201%26x"; if the
    // service put it into the redirect unescaped, "x" would split off as a parameter of its own
    // and the state would come back as "s 1".
    const Answer a = request("POST", "/o/oauth2/auth" + authorizeQuery(kClient, kRedirect, "s 1&x"), "decision=deny");
    QCOMPARE(a.status, 302);
    const QUrlQuery back(QUrl(QString::fromLatin1(a.location)));
    QCOMPARE(back.queryItemValue("error"), QStringLiteral("access_denied"));
    // Full decoding is asked for because the default form may leave a delimiter such as "%26"
    // encoded, and the comparison would then fail on a correct answer.
    QCOMPARE(back.queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("s 1&x"));
    QVERIFY(!back.hasQueryItem("code"));

    // Wrong credentials: the form again, no grant.
    const Answer wrong = request("POST", "/o/oauth2/auth" + authorizeQuery(kClient, kRedirect),
                                 "email=" + QUrl::toPercentEncoding(m_email) + "&password=nope");
    QCOMPARE(wrong.status, 200);
    QVERIFY(wrong.location.isEmpty());
    QVERIFY(wrong.body.contains("Incorrect email or password."));
}

// Each row replaces one form field, named by "field", with "value"; an empty field name replaces
// nothing. "spent" tells whether the code is used up after that first try.
void tst_AccountProviders::codeIsTradedOnceWithTheSecret_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("spent");
    QTest::newRow("as asked") << ""
                              << "" << 200 << "" << true;
    QTest::newRow("wrong secret") << "client_secret"
                                  << "guess" << 401 << "invalid_client" << false;
    QTest::newRow("empty secret") << "client_secret"
                                  << "" << 401 << "invalid_client" << false;
    QTest::newRow("other client") << "client_id"
                                  << "other" << 401 << "invalid_client" << false;
    // The client proves itself with its secret and then names the wrong address. That counts as
    // its trade, so the code is gone although no token was given.
    QTest::newRow("other address") << "redirect_uri"
                                   << "http://127.0.0.1:9/other" << 400 << "invalid_grant" << true;
    // The real code isn't sent in this row, so it can still be traded afterwards.
    QTest::newRow("made-up code") << "code"
                                  << "0123abcd" << 400 << "invalid_grant" << false;
    // The client's credentials are right, but the grant type is refused without using up the code.
    QTest::newRow("other grant") << "grant_type"
                                 << "password" << 400 << "unsupported_grant_type" << false;
}

void tst_AccountProviders::codeIsTradedOnceWithTheSecret()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, spent);
    const QString code = codeFor();
    QVERIFY(!code.isEmpty());
    QList<QPair<QString, QString>> form{{"grant_type", "authorization_code"}, {"code", code}, {"client_id", kClient}, {"client_secret", kSecret}, {"redirect_uri", kRedirect}};
    QStringList pieces;
    // The replaced field is still sent, so "empty secret" posts "client_secret=" rather than
    // leaving the field out.
    for (auto& [k, v] : form)
        pieces << k + "=" + encoded(k == field ? value : v);
    const Answer a = request("POST", "/o/oauth2/token", pieces.join('&').toUtf8());
    QCOMPARE(a.status, status);
    const QJsonObject body = QJsonDocument::fromJson(a.body).object();
    QCOMPARE(body.value("error").toString(), error);
    // Holds in both directions: a token comes with status 200, and a refusal carries none.
    QCOMPARE(body.value("access_token").toString().isEmpty(), status != 200);
    // A code is spent by its client's first trade, whatever the outcome; a
    // stranger's try leaves it to the client.
    QCOMPARE(tokenFromCode(code).isEmpty(), spent);
    // By now the code is used up in each row: either the first try spent it, or the correct trade
    // on the line above did.
    QVERIFY(tokenFromCode(code).isEmpty());
}

void tst_AccountProviders::tokenSignsInThroughItsOwnProvider_data()
{
    QTest::addColumn<QString>("tokenOf");
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("kind");
    QTest::newRow("code flow token") << "google"
                                     << "session.login_google" << 0 << "signed_in_google";
    QTest::newRow("token flow token") << "facebook"
                                      << "session.login_facebook" << 0 << "signed_in_facebook";
    QTest::newRow("crossed") << "facebook"
                             << "session.login_google" << 401 << "";
    QTest::newRow("made up") << "none"
                             << "session.login_facebook" << 401 << "";
}

void tst_AccountProviders::tokenSignsInThroughItsOwnProvider()
{
    QFETCH(QString, tokenOf);
    QFETCH(QString, op);
    QFETCH(int, code);
    QFETCH(QString, kind);
    // Stays in place for the "none" row: a well-formed value that no provider issued.
    QString token = QStringLiteral("00ff00ff00ff00ff");
    if (tokenOf == "google")
        token = tokenFromCode(codeFor());
    else if (tokenOf == "facebook")
        token = m_driver.result("driver.issueProviderToken", {{"provider", "facebook"}, {"user_id", m_userId}}).value("token").toString();
    // Stops here if the token couldn't be obtained. In the "crossed" row an empty token might
    // otherwise be refused for the wrong reason, and the test would pass.
    QVERIFY(!token.isEmpty());
    // A new connection for each row, so a session signed in by an earlier row can't influence this
    // one.
    WireClient client;
    QVERIFY(client.connectTo(m_service->port()));
    const QJsonObject answer = client.call(op, {{"token", token}});
    QCOMPARE(answer.value("code").toInt(-1), code);
    // The events are read over the driver's connection, not the client's. The account is shared
    // between rows and its events add up, which is why only the last one is compared.
    const QJsonArray events = m_driver.result("driver.connectionEvents", {{"user_id", m_userId}}).value("events").toArray();
    if (code == 0) {
        QCOMPARE(answer.value("result").toObject().value("user_id").toString(), m_userId);
        QCOMPARE(events.last().toObject().value("kind").toString(), kind);
    }
}

QTEST_GUILESS_MAIN(tst_AccountProviders)
#include "tst_AccountProviders.moc"
