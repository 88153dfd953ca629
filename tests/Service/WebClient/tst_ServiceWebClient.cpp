// The service's web client as a browser meets it: its pages and their
// policies, a binder's whole content with links to its bytes, the links'
// refusals, the meet operations behind the meet page, and the session a page
// shares with the application through its profile's cookie.
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <tuple>

namespace {
struct Reply {
    // Stays 0 when no HTTP answer came, so a failed connection or a timeout matches none of the
    // expected statuses.
    int status = 0;
    QByteArray body;
    // Look names up in lower case: fetch() folds them on the way in, and a lookup for
    // "Content-Type" would find nothing.
    QHash<QByteArray, QByteArray> headers;  // lower-case names
};

// Turns Qt's asynchronous request into a plain call that runs the event loop until the reply is
// finished, for at most 20 seconds. A separate isPost flag, not the content of post, chooses the
// method, so an empty body can be posted too.
Reply fetch(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QByteArray& post = QByteArray(),
            bool isPost = false)
{
    // A new manager for each call starts with an empty cookie jar and no open connections. Nothing
    // from one request reaches the next, so a test sends exactly the cookies it names.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    if (isPost)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    QNetworkReply* reply = isPost ? network.post(request, post) : network.get(request);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000);
    Reply out;
    // A missing attribute converts to 0. The status and body are not tied to reply->error(), so
    // answers such as 404 or 416 come back like any other.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        out.headers.insert(name.toLower(), value);
    // Everything needed has been copied into out by now, and the reply goes before the manager it
    // belongs to.
    delete reply;
    return out;
}

QByteArray pngBytes()
{
    // A real encoded picture and not arbitrary bytes, because binderHoldsItsWholeContent also
    // expects the service to offer a thumbnail of it.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An answer without a code gives -1, so an empty answer can never pass for success, which is 0.
int code(const QJsonObject& answer)
{
    return answer.value(QLatin1String("code")).toInt(-1);
}

// Gives an empty object when there is no result; values read from it are then empty too, and the
// callers' isEmpty() checks catch that.
QJsonObject result(const QJsonObject& answer)
{
    return answer.value(QLatin1String("result")).toObject();
}
}  // namespace

// All tests share one running service and one binder: Ann made it, Ben is a member and Cleo is
// outside. Tests that sign accounts out or replace their tokens create accounts of their own, so
// the three shared clients stay signed in from initTestCase to the end. A new test that signs one
// of them out would break those declared after it.
class tst_ServiceWebClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pagesRunOnlyTheServicesOwnScripts_data();
    void pagesRunOnlyTheServicesOwnScripts();
    void binderHoldsItsWholeContent();
    void linksServeTheBytesAndRefuseTheRest_data();
    void linksServeTheBytesAndRefuseTheRest();
    void binderOfOthersIsNotShown();
    void storedFilesOnlyToWhoMayReadThem_data();
    void storedFilesOnlyToWhoMayReadThem();
    void meetPageReachesTheRoster();
    void meetRefusals_data();
    void meetRefusals();
    void pageGetsTheCookiesSessionOnly_data();
    void pageGetsTheCookiesSessionOnly();
    void ticketSignsInOnce();
    void signingOutEndsTheSharedSession_data();
    void signingOutEndsTheSharedSession();
    void anotherAccountsTokensLeaveTheOwnersAlone();
    void aNewTokenEndsTheSessionsOldOne();

private:
    // A ticket of GET /service/session with those headers, or the status when there is none.
    std::pair<QString, int> sessionTicket(const QList<QPair<QByteArray, QByteArray>>& headers);
    // The stored page of the upload's answer; empty when it failed.
    QJsonObject upload(WireClient& client, const QString& boardId, const QString& kind, const QString& name, const QByteArray& bytes);
    QJsonObject board(WireClient& client, const QString& boardId);

    // Declared before the service that works inside it, so it is removed after the service object
    // is gone.
    QTemporaryDir m_home;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    TestAccount m_ann, m_ben, m_cleo;
    WireClient m_annClient, m_benClient, m_cleoClient;
    // Holds the session tokens from session.login, which go out as Bearer tokens for /files/. The
    // tokens from web.token are a different kind and are not kept here.
    QHash<QString, QString> m_tokens;  // by first name
    QString m_boardId;
    QByteArray m_png;
    // The page as the upload answered it. Its url and thumbnail_url end in the digests that
    // storedFilesOnlyToWhoMayReadThem asks for.
    QJsonObject m_picturePage;
    QByteArray m_text;
};

void tst_ServiceWebClient::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<ServiceProcess>(m_home.filePath(QStringLiteral("service")));
    QVERIFY(m_service->start());
    QVERIFY(m_driver.connectTo(m_service->port()));
    m_ann = TestAccount::create(m_driver, "ann@web.test", "pw-ann-1", "Ann", "Lee");
    m_ben = TestAccount::create(m_driver, "ben@web.test", "pw-ben-1", "Ben", "Cho");
    m_cleo = TestAccount::create(m_driver, "cleo@web.test", "pw-cleo-1", "Cleo", "Park");
    QVERIFY(m_ann.isValid() && m_ben.isValid() && m_cleo.isValid());
    // The first entry spells out std::tuple so that the type of the list can be deduced; the bare
    // braces after it convert to that type. The entries hold pointers, so the loop connects the
    // member clients themselves.
    for (auto [client, account, name] : {std::tuple{&m_annClient, &m_ann, "Ann"}, {&m_benClient, &m_ben, "Ben"}, {&m_cleoClient, &m_cleo, "Cleo"}}) {
        QVERIFY(client->connectTo(m_service->port()));
        const QJsonObject signedIn = client->call("session.login", {{"email", account->email}, {"password", account->password}});
        QCOMPARE(code(signedIn), 0);
        m_tokens.insert(QString::fromLatin1(name), result(signedIn).value("token").toString());
    }
    // The binder belongs to Ann and lists Ben as a member. Cleo is left out on purpose: the tests
    // for outsiders depend on it.
    m_boardId = m_driver.result("driver.createBoard", {{"user_id", m_ann.userId}, {"name", "Plans"}, {"member_ids", QJsonArray{m_ben.userId}}}).value("board_id").toString();
    QVERIFY(!m_boardId.isEmpty());
    m_png = pngBytes();
    m_text = QByteArray("first line\nsecond line <b>not bold</b>\n");
    // The picture goes up before the text. Later tests read pages.at(0) as the picture and
    // pages.at(1) as the text file, so swapping the uploads would break them.
    m_picturePage = upload(m_annClient, m_boardId, "image", "sky.png", m_png);
    QVERIFY(!m_picturePage.isEmpty());
    // The spaces and the ampersand in the name are there for the download header, which has to
    // encode them.
    QVERIFY(!upload(m_annClient, m_boardId, "document", "notes & plans.txt", m_text).isEmpty());
    // Ben writes the comment, which also shows that a member may. The markup in it must later come
    // back unchanged.
    QCOMPARE(code(m_benClient.call("comment.create", {{"board_id", m_boardId}, {"text", "<img src=x onerror=alert(1)> looks good"}})), 0);
    QCOMPARE(code(m_driver.call("driver.addTodo", {{"board_id", m_boardId}, {"user_id", m_ann.userId}, {"name", "Book the room"}})), 0);
}

void tst_ServiceWebClient::cleanupTestCase()
{
    // Ends the service object while m_home still exists, without waiting for the test object to be
    // destroyed.
    m_service.reset();
}

QJsonObject tst_ServiceWebClient::upload(WireClient& client, const QString& boardId, const QString& kind, const QString& name,
                                         const QByteArray& bytes)
{
    // An upload takes two steps: the signed-in connection gets a path for the announced size, then
    // the bytes are posted there over plain HTTP.
    const QJsonObject begun = result(client.call("upload.begin", {{"board_id", boardId}, {"kind", kind}, {"name", name}, {"size", bytes.size()}}));
    const QString path = begun.value("path").toString();
    if (path.isEmpty())
        return {};
    // Sent without a session or cookie header, so the path from upload.begin is all that admits
    // the bytes.
    const Reply reply = fetch(QUrl(m_service->baseURL() + path), {}, bytes, true);
    // Any status but 201 gives an empty object, the same as a refused upload.begin, so callers
    // need a single isEmpty() check.
    return reply.status == 201 ? QJsonDocument::fromJson(reply.body).object().value("page").toObject() : QJsonObject();
}

QJsonObject tst_ServiceWebClient::board(WireClient& client, const QString& boardId)
{
    // Returns the whole answer and not just its result, so that callers can check the code of a
    // refusal as well.
    return client.call("web.board", {{"board_id", boardId}});
}

void tst_ServiceWebClient::pagesRunOnlyTheServicesOwnScripts_data()
{
    // The two text/html rows go through the checks of the policy and the markup; the other rows
    // stop after the status, the type and nosniff.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("client") << "/service/" << QByteArray("text/html");
    QTest::newRow("pop-up") << "/service/popup.html" << QByteArray("text/html");
    QTest::newRow("script") << "/service/app.js" << QByteArray("text/javascript");
    QTest::newRow("connection") << "/service/wire.js" << QByteArray("text/javascript");
    QTest::newRow("drawing") << "/service/views.js" << QByteArray("text/javascript");
    QTest::newRow("style") << "/service/app.css" << QByteArray("text/css");
}

void tst_ServiceWebClient::pagesRunOnlyTheServicesOwnScripts()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    const Reply reply = fetch(QUrl(m_service->baseURL() + path));
    QCOMPARE(reply.status, 200);
    // Compared by its start, so that a charset after the type is allowed.
    QVERIFY(reply.headers.value("content-type").startsWith(type));
    QCOMPARE(reply.headers.value("x-content-type-options"), QByteArray("nosniff"));
    if (!type.startsWith("text/html"))
        return;
    const QByteArray policy = reply.headers.value("content-security-policy");
    // Each rule is looked for as a piece of the header, so their order and any further rules do
    // not matter. With default-src 'none', whatever kind of content the policy does not name stays
    // blocked.
    for (const char* rule : {"default-src 'none'", "script-src 'self'", "object-src 'none'", "frame-ancestors 'none'", "base-uri 'none'"})
        QVERIFY2(policy.contains(rule), policy.constData());
    // Covers 'unsafe-inline' and 'unsafe-eval' in one check, in whichever directive they might
    // appear.
    QVERIFY2(!policy.contains("unsafe"), policy.constData());
    // Nothing inline that the policy would have to allow: every script is a file.
    const QString html = QString::fromUtf8(reply.body);
    // Finds script tags that have no src attribute: "<script>" matches, while "<script src=..."
    // does not. The lookahead stops at the first ">", so a src in a later tag does not excuse this
    // one.
    const QRegularExpression script(QStringLiteral("<script(?![^>]*\\ssrc=)[^>]*>"));
    QVERIFY2(!script.match(html).hasMatch(), qPrintable(script.match(html).captured()));
    // Finds inline handlers such as " onclick=". It reads the whole page as text, so ordinary
    // words like " once =" would fail it as well.
    QVERIFY(!html.contains(QRegularExpression(QStringLiteral("\\son[a-z]+\\s*="))));
}

void tst_ServiceWebClient::binderHoldsItsWholeContent()
{
    const QJsonObject answer = board(m_annClient, m_boardId);
    QCOMPARE(code(answer), 0);
    const QJsonObject data = result(answer);
    QCOMPARE(data.value("board").toObject().value("name").toString(), QStringLiteral("Plans"));
    QStringList members;
    for (const QJsonValue& m : data.value("board").toObject().value("members").toArray())
        members.append(m.toObject().value("email").toString());
    // Sorted because the order of members is not part of what is tested. The expected list is
    // already in order, since "ann@" comes before "ben@".
    members.sort();
    QCOMPARE(members, QStringList({m_ann.email, m_ben.email}));

    QString commentText;
    // Keeps the text of the last feed with this type. The setup makes one comment, so a second one
    // added there would change what is compared.
    for (const QJsonValue& f : data.value("feeds").toArray())
        if (f.toObject().value("type").toInt() == 102)
            commentText = f.toObject().value("board_comment").toObject().value("text").toString();
    // The text must come back exactly as Ben sent it, markup included, neither escaped nor
    // stripped by the service.
    QCOMPARE(commentText, QStringLiteral("<img src=x onerror=alert(1)> looks good"));
    QCOMPARE(data.value("todos").toArray().size(), 1);
    QCOMPARE(data.value("todos").toArray().first().toObject().value("name").toString(), QStringLiteral("Book the room"));

    const QJsonArray pages = data.value("pages").toArray();
    QCOMPARE(pages.size(), 2);
    // The order follows the uploads in initTestCase.
    const QJsonObject picture = pages.at(0).toObject();
    const QJsonObject file = pages.at(1).toObject();
    QCOMPARE(picture.value("type").toInt(), 10);

    // The request carries no cookie and no token: the link alone has to be enough for the bytes,
    // as it would be for an image element in a page.
    const Reply shown = fetch(QUrl(m_service->baseURL() + picture.value("link").toString()));
    QCOMPARE(shown.status, 200);
    QCOMPARE(shown.body, m_png);
    QCOMPARE(shown.headers.value("content-type"), QByteArray("image/png"));
    // Without this header the browser shows the picture in place. The download_link of the text
    // file below must carry it, so that the browser saves the file instead.
    QVERIFY(!shown.headers.contains("content-disposition"));
    QVERIFY(!picture.value("thumbnail_link").toString().isEmpty());
    QCOMPARE(fetch(QUrl(m_service->baseURL() + picture.value("thumbnail_link").toString())).status, 200);

    const Reply saved = fetch(QUrl(m_service->baseURL() + file.value("download_link").toString()));
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.body, m_text);
    // The extended form of the name is percent-encoded UTF-8: each space turns into %20 and the
    // ampersand into %26, so "notes & plans.txt" becomes "notes%20%26%20plans.txt".
    QCOMPARE(saved.headers.value("content-disposition"), QByteArray("attachment; filename*=UTF-8''notes%20%26%20plans.txt"));
    // A stored file never runs as a page of the service.
    QVERIFY(saved.headers.value("content-security-policy").contains("sandbox"));
    QCOMPARE(saved.headers.value("x-content-type-options"), QByteArray("nosniff"));
}

void tst_ServiceWebClient::linksServeTheBytesAndRefuseTheRest_data()
{
    // The word "sha" is a third choice: the test replaces it with the /files/ path of the text's
    // digest.
    QTest::addColumn<QString>("ticket");  // "good" or a path to try
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");  // "": the whole file, "-": none
    QTest::newRow("whole") << "good" << QByteArray() << QByteArray() << 200 << QByteArray();
    // Both ends of a range count from 0 and are included. In "first line" the word "line" takes
    // bytes 6, 7, 8 and 9, so four bytes come back.
    QTest::newRow("range") << "good" << QByteArray("Range") << QByteArray("bytes=6-9") << 206 << QByteArray("line");
    // The text is 39 bytes long, so an open range from 30 gives bytes 30 to 38, the nine bytes of
    // "bold</b>" and its newline. Any change to m_text needs new numbers here.
    QTest::newRow("open range") << "good" << QByteArray("Range") << QByteArray("bytes=30-") << 206 << QByteArray("bold</b>\n");
    // Byte 900 lies beyond the 39 bytes, so nothing can be served and the answer is 416 rather
    // than an empty 206.
    QTest::newRow("range past the end") << "good" << QByteArray("Range") << QByteArray("bytes=900-") << 416 << QByteArray("-");
    // The ticket is good, yet the request is refused: browsers set this header themselves and a
    // page's script cannot change it, so it tells that another site's page is asking.
    QTest::newRow("a page elsewhere") << "good" << QByteArray("Sec-Fetch-Site") << QByteArray("cross-site") << 403 << QByteArray("-");
    QTest::newRow("unknown ticket") << "/service/content/0123456789abcdef0123456789abcdef" << QByteArray() << QByteArray() << 404 << QByteArray("-");
    QTest::newRow("no ticket") << "/service/content/" << QByteArray() << QByteArray() << 404 << QByteArray("-");
    // Here the path names an existing file and what is missing is the sign-in, hence 401 and not
    // 404.
    QTest::newRow("stored file without session") << "sha" << QByteArray() << QByteArray() << 401 << QByteArray("-");
}

void tst_ServiceWebClient::linksServeTheBytesAndRefuseTheRest()
{
    QFETCH(QString, ticket);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QJsonArray pages = result(board(m_annClient, m_boardId)).value("pages").toArray();
    // Each row asks for the binder again and uses the link from that answer, so no row depends on
    // a link an earlier one has used.
    const QString link = pages.at(1).toObject().value("link").toString();
    QVERIFY(link.startsWith("/service/content/"));
    QString path = ticket;
    if (ticket == "good")
        path = link;
    else if (ticket == "sha")
        path = QStringLiteral("/files/") + QCryptographicHash::hash(m_text, QCryptographicHash::Sha256).toHex();
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!header.isEmpty())
        headers.append({header, value});
    const Reply reply = fetch(QUrl(m_service->baseURL() + path), headers);
    QCOMPARE(reply.status, status);
    // An empty expected body means the whole file. For "-" the answer may carry a message of its
    // own, but not the word "line", which occurs twice in the stored text.
    if (body.isEmpty())
        QCOMPARE(reply.body, m_text);
    else if (body != "-")
        QCOMPARE(reply.body, body);
    else
        QVERIFY(!reply.body.contains("line"));
}

void tst_ServiceWebClient::binderOfOthersIsNotShown()
{
    // Cleo gets the same 404 for a binder that exists as for one that does not in the line below,
    // so the answer does not tell her which ids are in use.
    QCOMPARE(code(board(m_cleoClient, m_boardId)), 404);
    QCOMPARE(code(board(m_cleoClient, QStringLiteral("no-such-binder"))), 404);
    // A request without an id is malformed rather than unanswered, so it is told apart with 400.
    QCOMPARE(code(m_cleoClient.call("web.board", {})), 400);
}

void tst_ServiceWebClient::storedFilesOnlyToWhoMayReadThem_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<int>("status");
    // Each pair of rows asks for the same bytes with another account's token, so only membership
    // makes the difference. Outsiders get 404 and not 403, which keeps from them that the file
    // exists.
    QTest::newRow("the uploader") << "Ann" << false << 200;
    QTest::newRow("a member of the binder") << "Ben" << false << 200;
    QTest::newRow("a member, the thumbnail") << "Ben" << true << 200;
    QTest::newRow("someone outside the binder") << "Cleo" << false << 404;
    QTest::newRow("outside, the thumbnail") << "Cleo" << true << 404;
}

void tst_ServiceWebClient::storedFilesOnlyToWhoMayReadThem()
{
    QFETCH(QString, who);
    QFETCH(bool, thumbnail);
    QFETCH(int, status);
    // The thumbnail's digest is its name under /pictures/; /files/ serves it too.
    const QString digest = thumbnail ? m_picturePage.value("thumbnail_url").toString().section(QLatin1Char('/'), -1)
                                     : m_picturePage.value("url").toString().section(QLatin1Char('/'), -1);
    // A SHA-256 digest is 32 bytes, written as 64 hex digits. The check stops an empty or changed
    // url here, before it makes a path that is refused for another reason.
    QCOMPARE(digest.size(), 64);
    // The path is the same for all accounts; the Bearer token says who is asking.
    const Reply reply = fetch(QUrl(m_service->baseURL() + QStringLiteral("/files/") + digest),
                              {{"Authorization", "Bearer " + m_tokens.value(who).toUtf8()}});
    QCOMPARE(reply.status, status);
    // Only the picture's bytes are known here. The service makes the thumbnail, so for that row
    // the status has to do. A refusal must not start with the PNG signature.
    if (status == 200 && !thumbnail)
        QCOMPARE(reply.body, m_png);
    else if (status != 200)
        QVERIFY(!reply.body.startsWith("\x89PNG"));
}

void tst_ServiceWebClient::meetPageReachesTheRoster()
{
    // Asking by Ben's address is what lets him in later. The answer already counts Ann as host and
    // as the single entry of the roster; Ben joins it when he enters.
    const QJsonObject started = m_annClient.call("web.meetStart", {{"email", m_ben.email}});
    QCOMPARE(code(started), 0);
    const QString key = result(started).value("session_key").toString();
    QVERIFY(!key.isEmpty());
    QVERIFY(result(started).value("is_host").toBool());
    QCOMPARE(result(started).value("roster").toArray().size(), 1);

    // Always asked through Ann, who stays in until the end, so it shows what the others see after
    // Ben comes and goes. The ids are sorted because their order is not under test.
    auto roster = [this, &key] {
        QStringList ids;
        for (const QJsonValue& r : result(m_annClient.call("meet.roster", {{"session_key", key}})).value("roster").toArray())
            ids.append(r.toObject().value("user_id").toString());
        ids.sort();
        return ids;
    };
    QStringList both = {m_ann.userId, m_ben.userId};
    both.sort();

    const QJsonObject entered = m_benClient.call("web.meetEnter", {{"session_key", key}});
    QCOMPARE(code(entered), 0);
    QVERIFY(!result(entered).value("is_host").toBool());
    QCOMPARE(roster(), both);
    // A second window of the same member is the same entry.
    QCOMPARE(code(m_benClient.call("web.meetEnter", {{"session_key", key}})), 0);
    // Still two ids: entering twice adds no second entry.
    QCOMPARE(roster(), both);

    // Ben is refused as a guest who is in the meet, so this has to come before he leaves. The meet
    // must survive the attempt, or the calls after it would fail.
    QCOMPARE(code(m_benClient.call("web.meetEnd", {{"session_key", key}})), 403);
    QCOMPARE(code(m_benClient.call("web.meetLeave", {{"session_key", key}})), 0);
    QCOMPARE(roster(), QStringList{m_ann.userId});
    QCOMPARE(code(m_annClient.call("web.meetEnd", {{"session_key", key}})), 0);
    // The same call with the same key worked for Ben above. Once the host has ended the meet, it
    // is answered like an unknown one.
    QCOMPARE(code(m_benClient.call("web.meetEnter", {{"session_key", key}})), 404);
}

void tst_ServiceWebClient::meetRefusals_data()
{
    QTest::addColumn<QString>("who");  // ann, ben or cleo
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("key");  // "meet": the meet Ann started with Ben
    QTest::addColumn<int>("code");
    QTest::newRow("unknown meet") << "ben"
                                  << "web.meetEnter"
                                  << "123456789" << 404;
    // Cleo has the right key but was not asked in, and gets the answer an unknown key gets.
    QTest::newRow("not asked in") << "cleo"
                                  << "web.meetEnter"
                                  << "meet" << 404;
    // Ben may enter this meet but has not done so, so the request is out of order (400) rather
    // than refused for who he is.
    QTest::newRow("leave before entering") << "ben"
                                           << "web.meetLeave"
                                           << "meet" << 400;
    QTest::newRow("a guest ends it") << "ben"
                                     << "web.meetEnd"
                                     << "meet" << 403;
    // Unlike the guest in the row above, who knows of the meet and gets 403, Cleo learns nothing
    // of it.
    QTest::newRow("another ends it") << "cleo"
                                     << "web.meetEnd"
                                     << "meet" << 404;
    QTest::newRow("no key") << "ben"
                            << "web.meetEnter"
                            << "" << 400;
}

void tst_ServiceWebClient::meetRefusals()
{
    QFETCH(QString, who);
    QFETCH(QString, op);
    QFETCH(QString, key);
    // This local hides the helper of the same name, which is why the calls below are written
    // ::code.
    QFETCH(int, code);
    // Each row starts a meet of its own and ends it in the last line, so no row finds a meet left
    // by another.
    const QJsonObject started = m_annClient.call("web.meetStart", {{"email", m_ben.email}});
    const QString meetKey = result(started).value("session_key").toString();
    QVERIFY(!meetKey.isEmpty());
    WireClient& client = who == "ann" ? m_annClient : who == "ben" ? m_benClient
                                                                   : m_cleoClient;
    // The word "meet" stands for the key of the meet just started, which the table cannot know;
    // any other value is sent as it is, the empty one included.
    QCOMPARE(::code(client.call(op, {{"session_key", key == "meet" ? meetKey : key}})), code);
    // Nothing changed: the host is still the only one in, and the meet goes on.
    const QJsonObject roster = result(m_annClient.call("meet.roster", {{"session_key", meetKey}}));
    QCOMPARE(roster.value("ended").toBool(), false);
    // The single entry is Ann, who has been in since the start; a refused web.meetEnter must not
    // have added anyone.
    QCOMPARE(roster.value("roster").toArray().size(), 1);
    QCOMPARE(::code(m_annClient.call("web.meetEnd", {{"session_key", meetKey}})), 0);
}

std::pair<QString, int> tst_ServiceWebClient::sessionTicket(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    const Reply reply = fetch(QUrl(m_service->baseURL() + "/service/session"), headers);
    // QCOMPARE returns from the function it stands in without a value, which cannot compile in one
    // that returns a pair, so it gets a lambda of its own. A mismatch still fails the test, but
    // the code below goes on.
    if (reply.status == 200)
        [&] { QCOMPARE(reply.headers.value("cache-control"), QByteArray("no-store")); }();
    return {QJsonDocument::fromJson(reply.body).object().value("ticket").toString(), reply.status};
}

void tst_ServiceWebClient::pageGetsTheCookiesSessionOnly_data()
{
    QTest::addColumn<QString>("cookie");   // "live", "revoked", or the header itself
    QTest::addColumn<QByteArray>("site");  // Sec-Fetch-Site, when sent
    QTest::addColumn<int>("status");
    QTest::newRow("the page's own request") << "live" << QByteArray("same-origin") << 200;
    // A missing header is accepted, so clients that do not send it can still get a ticket; the
    // value refuses only when it is there and names another origin.
    QTest::newRow("a request without the header") << "live" << QByteArray() << 200;
    QTest::newRow("a page elsewhere") << "live" << QByteArray("cross-site") << 403;
    // Being on the same site is not enough: another port or subdomain counts as the same site, but
    // it is not the service's own origin.
    QTest::newRow("a page of the same site") << "live" << QByteArray("same-site") << 403;
    QTest::newRow("no cookie") << "" << QByteArray("same-origin") << 401;
    QTest::newRow("a made-up session") << "ravelo_session=0123abcd" << QByteArray("same-origin") << 401;
    QTest::newRow("an ended session") << "revoked" << QByteArray("same-origin") << 401;
    // Puts the token from session.login where the one from web.token belongs. The two are not
    // interchangeable, and the end of the test tries the opposite swap.
    QTest::newRow("the session token itself") << "session" << QByteArray("same-origin") << 401;
}

void tst_ServiceWebClient::pageGetsTheCookiesSessionOnly()
{
    QFETCH(QString, cookie);
    QFETCH(QByteArray, site);
    QFETCH(int, status);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const TestAccount dana = TestAccount::create(m_driver, "dana-" + tag + "@web.test", "pw-dana-1", "Dana", "Ruiz");
    QVERIFY(dana.isValid());
    WireClient app;
    QVERIFY(app.connectTo(m_service->port()));
    const QJsonObject signedIn = app.call("session.login", {{"email", dana.email}, {"password", dana.password}});
    QCOMPARE(code(signedIn), 0);
    const QString token = result(signedIn).value("token").toString();
    const QString webToken = result(app.call("web.token")).value("token").toString();
    QVERIFY(!webToken.isEmpty());
    QVERIFY(webToken != token);
    // Signed out after the web token was handed out, so the cookie holds a token that was good a
    // moment ago.
    if (cookie == "revoked")
        QCOMPARE(code(app.call("session.logout")), 0);
    QList<QPair<QByteArray, QByteArray>> headers;
    // Another cookie goes in front, as in a browser that holds several, so the service has to pick
    // its own out of the header.
    if (cookie == "live" || cookie == "revoked")
        headers.append({"Cookie", "ravelo_page=x; ravelo_session=" + webToken.toLatin1()});
    else if (cookie == "session")
        headers.append({"Cookie", "ravelo_page=x; ravelo_session=" + token.toLatin1()});
    else if (!cookie.isEmpty())
        headers.append({"Cookie", cookie.toLatin1()});
    if (!site.isEmpty())
        headers.append({"Sec-Fetch-Site", site});
    const auto [ticket, answered] = sessionTicket(headers);
    QCOMPARE(answered, status);
    // A ticket comes with 200 and with no other status.
    QCOMPARE(ticket.isEmpty(), status != 200);
    if (status != 200)
        return;
    // The page's connection is the account's, in the same session: no new token.
    WireClient page;
    QVERIFY(page.connectTo(m_service->port()));
    const QJsonObject pageIn = page.call("web.session", {{"ticket", ticket}});
    QCOMPARE(code(pageIn), 0);
    QCOMPARE(result(pageIn).value("user_id").toString(), dana.userId);
    // First that there is no field of that name, then that the session token does not appear
    // anywhere in the answer under another one.
    QVERIFY(!result(pageIn).contains("token"));
    QVERIFY(!QJsonDocument(pageIn).toJson().contains(token.toLatin1()));
    // The ticket alone has signed this connection in; board.snapshot gives 401 on a connection
    // that is not, as the next test shows.
    QCOMPARE(code(page.call("board.snapshot")), 0);
    // The page's scripts get no web token of their own, and the one the cookie
    // holds signs no channel in as the application's session.
    QCOMPARE(code(page.call("web.token")), 403);
    WireClient elsewhere;
    QVERIFY(elsewhere.connectTo(m_service->port()));
    // session.resume takes the session token. The web token must be refused here even with the
    // right user_id, or the cookie's value would be enough to take over the application's session.
    QCOMPARE(code(elsewhere.call("session.resume", {{"user_id", dana.userId}, {"token", webToken}})), 401);
}

void tst_ServiceWebClient::ticketSignsInOnce()
{
    const QString webToken = result(m_benClient.call("web.token")).value("token").toString();
    // The web token in the cookie can be used again and again, while the ticket it is exchanged
    // for works once; the two have to be kept apart when reading this test.
    const auto [ticket, status] = sessionTicket({{"Cookie", "ravelo_session=" + webToken.toLatin1()}});
    QCOMPARE(status, 200);
    WireClient first, second, third;
    QVERIFY(first.connectTo(m_service->port()) && second.connectTo(m_service->port()) && third.connectTo(m_service->port()));
    QCOMPARE(code(first.call("web.session", {{"ticket", ticket}})), 0);
    // The first connection has used the ticket up. The second is refused and must also stay signed
    // out, which the board.snapshot after it checks.
    QCOMPARE(code(second.call("web.session", {{"ticket", ticket}})), 401);
    QCOMPARE(code(second.call("board.snapshot")), 401);
    QCOMPARE(code(third.call("web.session", {{"ticket", "0123456789abcdef"}})), 401);
    // No ticket at all is a malformed request, unlike an unknown one, which is a failed sign-in.
    QCOMPARE(code(third.call("web.session", {})), 400);
}

void tst_ServiceWebClient::signingOutEndsTheSharedSession_data()
{
    QTest::addColumn<bool>("pageSignsOut");
    QTest::newRow("in the application") << false;
    QTest::newRow("in the page") << true;
}

void tst_ServiceWebClient::signingOutEndsTheSharedSession()
{
    QFETCH(bool, pageSignsOut);
    // The flag becomes 0 or 1 in the address, so the two rows use two accounts and the sessions of
    // the first cannot be counted in the second.
    const TestAccount eve = TestAccount::create(m_driver, QStringLiteral("eve-%1@web.test").arg(pageSignsOut), "pw-eve-1", "Eve", "Ito");
    QVERIFY(eve.isValid());
    WireClient app, page, elsewhere;
    QVERIFY(app.connectTo(m_service->port()) && page.connectTo(m_service->port()) && elsewhere.connectTo(m_service->port()));
    const QJsonObject signedIn = app.call("session.login", {{"email", eve.email}, {"password", eve.password}, {"app", "desktop"}});
    QCOMPARE(code(signedIn), 0);
    const QString token = result(signedIn).value("token").toString();
    // The same account signed in elsewhere, in a session of its own.
    QVERIFY(elsewhere.signIn(eve.email, eve.password));
    const QString webToken = result(app.call("web.token")).value("token").toString();
    const auto [ticket, status] = sessionTicket({{"Cookie", "ravelo_session=" + webToken.toLatin1()}});
    QCOMPARE(status, 200);
    // From here app and page are two connections in one session, while elsewhere has a session of
    // its own.
    QCOMPARE(code(page.call("web.session", {{"ticket", ticket}})), 0);

    // The same checks serve both directions: whichever side signs out, the other has to be told
    // and cut off.
    WireClient& leaving = pageSignsOut ? page : app;
    WireClient& left = pageSignsOut ? app : page;
    QCOMPARE(code(leaving.call("session.logout")), 0);
    // The notice reaches the other connection unasked, so the test waits for it. Exactly one must
    // have arrived, and only then is the connection tried.
    QTRY_COMPARE_WITH_TIMEOUT(left.named("session.revoked").size(), 1, 10000);
    QCOMPARE(code(left.call("board.snapshot")), 401);
    QCOMPARE(code(leaving.call("board.snapshot")), 401);
    // The session is over for good; the other session of the account goes on.
    WireClient later;
    QVERIFY(later.connectTo(m_service->port()));
    // The session token is dead as well, so the application cannot come back with it after the
    // page has signed out.
    QCOMPARE(code(later.call("session.resume", {{"user_id", eve.userId}, {"token", token}})), 401);
    // The web token ends with its session, so the browser's cookie is worth nothing from now on.
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + webToken.toLatin1()}}).second, 401);
    // Signing out ends one session and not the account: this connection has had no notice and is
    // still answered.
    QVERIFY(elsewhere.named("session.revoked").isEmpty());
    QCOMPARE(code(elsewhere.call("board.snapshot")), 0);
}

// Anyone may register; whatever tokens that account asks for, the owner's
// web windows keep theirs.
void tst_ServiceWebClient::anotherAccountsTokensLeaveTheOwnersAlone()
{
    const TestAccount owner = TestAccount::create(m_driver, "owner@web.test", "pw-owner-1", "Olga", "Berg");
    QVERIFY(owner.isValid());
    WireClient app;
    QVERIFY(app.connectTo(m_service->port()));
    QVERIFY(app.signIn(owner.email, owner.password));
    const QString ownersToken = result(app.call("web.token")).value("token").toString();
    QVERIFY(!ownersToken.isEmpty());

    WireClient attacker;
    QVERIFY(attacker.connectTo(m_service->port()));
    QCOMPARE(code(attacker.call("session.register", {{"email", "mallory@web.test"}, {"password", "pw-mallory-1"}})), 0);
    constexpr int kAsked = 4100;
    // Taken after the registration has been answered, so that the difference counts the web.token
    // answers alone.
    const int before = attacker.answered;
    // Sent without waiting in between, which is much quicker than one call at a time. The wait
    // below holds until all 4100 are answered, so every token has been given out before the
    // owner's is tried.
    for (int i = 0; i < kAsked; ++i)
        attacker.send("web.token");
    QVERIFY(QTest::qWaitFor([&] { return attacker.answered - before == kAsked; }, 60000));
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + ownersToken.toLatin1()}}).second, 200);
    // The attacker's own session holds one token, the last.
    const QString attackersToken = result(attacker.call("web.token")).value("token").toString();
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + attackersToken.toLatin1()}}).second, 200);
    // Tried again because the call for one more token came in between. It works a second time
    // since trading a web token for a ticket does not use it up.
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + ownersToken.toLatin1()}}).second, 200);
}

// The application asks for a new token every half hour and after each
// reconnect: the one before ends at once, whichever channel of the session asks.
void tst_ServiceWebClient::aNewTokenEndsTheSessionsOldOne()
{
    const TestAccount gus = TestAccount::create(m_driver, "gus@web.test", "pw-gus-1", "Gus", "Moe");
    QVERIFY(gus.isValid());
    WireClient app;
    QVERIFY(app.connectTo(m_service->port()));
    const QJsonObject signedIn = app.call("session.login", {{"email", gus.email}, {"password", gus.password}});
    QCOMPARE(code(signedIn), 0);
    // Tried again near the end, when it must have stopped working.
    const QString old = result(app.call("web.token")).value("token").toString();
    // The same account in another session keeps its own token.
    WireClient elsewhere;
    QVERIFY(elsewhere.connectTo(m_service->port()));
    QVERIFY(elsewhere.signIn(gus.email, gus.password));
    const QString others = result(elsewhere.call("web.token")).value("token").toString();
    // Back after a reconnect: the same session on a new channel.
    WireClient reconnected;
    QVERIFY(reconnected.connectTo(m_service->port()));
    // Resuming with the token from the login joins the existing session instead of opening one,
    // while signIn() above made a second. This difference decides which web tokens the next
    // request replaces.
    QCOMPARE(code(reconnected.call("session.resume", {{"user_id", gus.userId}, {"token", result(signedIn).value("token").toString()}})), 0);
    const QString renewed = result(reconnected.call("web.token")).value("token").toString();
    QVERIFY(!old.isEmpty() && !renewed.isEmpty() && renewed != old);
    // Old and renewed belong to the same session, so the newer replaced the older although another
    // channel asked for it. The token in others is from the second session and stays good.
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + old.toLatin1()}}).second, 401);
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + renewed.toLatin1()}}).second, 200);
    QCOMPARE(sessionTicket({{"Cookie", "ravelo_session=" + others.toLatin1()}}).second, 200);
}

// Unlike QTEST_GUILESS_MAIN, this starts a GUI application when Qt Gui is linked, as it is here
// for QImage.
QTEST_MAIN(tst_ServiceWebClient)
#include "tst_ServiceWebClient.moc"
