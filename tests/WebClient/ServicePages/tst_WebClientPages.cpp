// The service's web client in the web engine: signing in on the page, a
// binder drawn from the service's data (a comment with markup stays text,
// pictures show, movies play), posting a comment, the meet page's roster, and
// a list too long for one answer read in pages.
#include "Support/ImageCompare.h"
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {
// In milliseconds. It is an upper bound, not a delay: the waits that take it return as soon as
// their condition holds, so a large value costs time only when something fails.
constexpr int kWait = 20000;
// Posted raw by initTestCase and compared whole by commentWithMarkupStaysText. Had the page parsed
// it as HTML, a b element would appear, and the picture that cannot load would run its handler and
// set window.pwned.
const QString kComment = QStringLiteral("<b>bold?</b> <img src=x onerror=\"window.pwned=1\"> & done");

// The width of 40 is read back as naturalWidth in pictureShowsAndMoviePlays, so the two must
// change together.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A two-second H.264 movie in a .mov container, as the recorder saves them.
QByteArray movieBytes(const QString& folder)
{
    // An empty result stands for every failure here. The ffmpeg program must be on the PATH and
    // have the libx264 encoder.
    const QString path = folder + QStringLiteral("/clip.mov");
    QProcess ffmpeg;
    // Two seconds at 25 frames a second give 50 frames; pictureShowsAndMoviePlays checks that
    // length to within 0.2 s. The yuv420p format is asked for because H.264 decoders commonly take
    // only 4:2:0 colour.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    // A program that could not be started also makes waitForFinished return false, so a missing
    // ffmpeg ends here just as a timeout does.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the engine's asynchronous script call look synchronous: qWaitFor keeps the event loop
// turning until the callback has stored the value. If no answer comes in time the result is an
// invalid QVariant.
QVariant run(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, kWait);
    return result;
}
}  // namespace

// Qt Test runs the slots in the order they are declared, and they share one service, one web
// profile and one view. What a case adds stays for the later ones, so the order matters: the
// sign-in case comes first, while nobody has signed in through the profile and Garden is Ann's
// only binder.
class tst_WebClientPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void signingInOnThePageShowsTheBinder();
    void commentWithMarkupStaysText();
    void postedCommentReachesTheService();
    void pictureShowsAndMoviePlays();
    void binderPageLooks();
    void meetPageShowsTheRosterAndLeaves();
    void rowsAreTitledAsInThePopover_data();
    void rowsAreTitledAsInThePopover();
    void emojiInACommentIsDrawn();
    // Last: it makes Ann's list long.
    void longListIsReadInPages();

private:
    // An invalid, null or undefined value becomes an empty string, the same as a timeout. Scripts
    // whose answer may be null or undefined therefore wrap it in String(...), so that it arrives
    // as a word that can be compared.
    QString js(const QString& script) { return run(m_view->page(), script).toString(); }
    bool open(const QString& route, const QString& drawn);
    QString upload(WireClient& client, const QString& kind, const QString& name, const QByteArray& bytes);
    // Clock times and meet numbers change from run to run.
    void hideChangingText();

    // Declared first so that it is destroyed last: the folder given to the service lies inside it.
    QTemporaryDir m_home;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    TestAccount m_ann, m_ben;
    WireClient m_benClient;
    QString m_boardId;
    // Declared before the view so that it outlives the view and its page; Qt requires a page to be
    // gone before its profile.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
};

void tst_WebClientPages::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before the service is started and the web profile is made, so that whatever looks these
    // up from then on lands in the temporary folder and not in the user's home.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (m_home.path() + "/cache").toUtf8());
    m_service = std::make_unique<ServiceProcess>(m_home.filePath(QStringLiteral("service")));
    QVERIFY(m_service->start());
    QVERIFY(m_driver.connectTo(m_service->port()));
    // Ann's address and password are written out again in the page scripts of open() and of the
    // sign-in case, and her full name in the member and roster checks. A change here has to be
    // made there too.
    m_ann = TestAccount::create(m_driver, "ann@pages.test", "pw-ann-1", "Ann", "Lee");
    m_ben = TestAccount::create(m_driver, "ben@pages.test", "pw-ben-1", "Ben", "Cho");
    QVERIFY(m_ann.isValid() && m_ben.isValid());
    QVERIFY(m_benClient.connectTo(m_service->port()));
    QVERIFY(m_benClient.signIn(m_ben.email, m_ben.password));
    // Ben owns the binder and Ann is a member, so the page signed in as Ann shows what another
    // person put there. The id must be known before upload() is called, which reads it from
    // m_boardId.
    m_boardId = m_driver.result("driver.createBoard", {{"user_id", m_ben.userId}, {"name", "Garden"}, {"member_ids", QJsonArray{m_ann.userId}}}).value("board_id").toString();
    QVERIFY(!m_boardId.isEmpty());
    QVERIFY(!upload(m_benClient, "image", "lawn.png", pngBytes()).isEmpty());
    // Checked apart from the upload, so that a failure to make the movie is not mistaken for the
    // service refusing it.
    const QByteArray movie = movieBytes(m_home.path());
    QVERIFY(!movie.isEmpty());
    QVERIFY(!upload(m_benClient, "video", "walk.mov", movie).isEmpty());
    // The default of -1 keeps an answer without a code from passing: a plain toInt() would turn
    // the missing field into 0, which is the value for success.
    QCOMPARE(m_benClient.call("comment.create", {{"board_id", m_boardId}, {"text", kComment}}).value("code").toInt(-1), 0);
    QCOMPARE(m_driver.call("driver.addTodo", {{"board_id", m_boardId}, {"user_id", m_ben.userId}, {"name", "Water the roses"}})
                 .value("code")
                 .toInt(-1),
             0);

    // Drawn in software, as the application draws its web windows.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_profile = std::make_unique<QWebEngineProfile>();  // off the record: nothing kept between runs
    // Made only after the graphics API is chosen above, since Qt Quick takes that choice only
    // before its first window sets up drawing.
    m_view = std::make_unique<QWebEngineView>();
    // The view is the page's parent, so resetting the view deletes the page as well.
    m_view->setPage(new QWebEnginePage(m_profile.get(), m_view.get()));
    // Fixes the size of the grabs that binderPageLooks and meetPageShowsTheRosterAndLeaves compare
    // with stored pictures; another size needs new pictures.
    m_view->resize(960, 720);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_WebClientPages::cleanupTestCase()
{
    // The view goes first and takes its page along, then the profile the page was using, and last
    // the service, so the page has its server for as long as it lives.
    m_view.reset();
    m_profile.reset();
    m_service.reset();
}

// Works in two steps: upload.begin over the wire connection announces kind, name and size and is
// answered with a path, then the bytes are posted to that path over HTTP. Returns the path, or an
// empty string if either step fails.
QString tst_WebClientPages::upload(WireClient& client, const QString& kind, const QString& name, const QByteArray& bytes)
{
    const QJsonObject begun = client.call("upload.begin", {{"board_id", m_boardId}, {"kind", kind}, {"name", name}, {"size", bytes.size()}})
                                  .value("result")
                                  .toObject();
    // A refused request needs no check of its own: a missing result or path reads as an empty
    // string through the chain above.
    if (begun.value("path").toString().isEmpty())
        return QString();
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_service->baseURL() + begun.value("path").toString()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    QNetworkReply* reply = network.post(request, bytes);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, kWait);
    // If the wait ran out there is no status yet and this gives 0, which the test for 201 below
    // turns into a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status == 201 ? begun.value("path").toString() : QString();
}

// Loads the route, signs Ann in if the page asks for it, and waits until the client reports
// exactly the drawn state. That text carries the binder id, or the meet key and roster size, so
// another binder or an unfinished roster does not pass.
bool tst_WebClientPages::open(const QString& route, const QString& drawn)
{
    // A fresh load each time: a page of the same address would otherwise stay as it was.
    for (const QUrl& url : {QUrl(QStringLiteral("about:blank")), QUrl(m_service->baseURL() + QStringLiteral("/service/") + route)}) {
        // Made before setUrl so that the signal cannot be missed, and anew for each address so
        // that the blank page's signal is not taken for the real one. It tells only that a load
        // ended; the drawn state settles whether the right page came up.
        QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
        m_view->setUrl(url);
        if (!loaded.wait(kWait))
            return false;
    }
    // Before the client's script has run there is no such object, and the guard then gives an
    // empty string instead of a script error.
    const QString now = QStringLiteral("window.raveloWebClient ? raveloWebClient.drawn : ''");
    // A caller that wants the sign-in form itself skips this, or the form would be filled in and
    // left. Otherwise the state may go from empty to signin, the form is submitted, and the wait
    // below sees it become, say, timeline.
    if (drawn != QLatin1String("signin")) {
        // Signed in here unless an earlier case already was.
        (void)QTest::qWaitFor([&] { const QString d = js(now); return !d.isEmpty() && d != QLatin1String("error"); }, kWait);
        if (js(now) == QLatin1String("signin"))
            js(QStringLiteral("document.getElementById('signin-email').value = 'ann@pages.test';"
                              "document.getElementById('signin-password').value = 'pw-ann-1';"
                              "document.getElementById('signin').requestSubmit(); 'ok'"));
    }
    if (QTest::qWaitFor([&] { return js(now) == drawn; }, kWait))
        return true;
    qWarning() << "drawn:" << js(QStringLiteral("window.raveloWebClient ? raveloWebClient.drawn : ''")) << "expected" << drawn;
    return false;
}

void tst_WebClientPages::hideChangingText()
{
    // Hidden by visibility, not display, so each element keeps its room and the rest of the page
    // does not shift. Taking the focus away keeps a blinking caret out of the grab.
    js(QStringLiteral("document.querySelectorAll('#title, #appstatus, time, .meet-key').forEach(function (n) { n.style.visibility = 'hidden'; });"
                      "document.activeElement && document.activeElement.blur(); 'ok'"));
}

void tst_WebClientPages::signingInOnThePageShowsTheBinder()
{
    QVERIFY(open(QStringLiteral("#/timeline/") + m_boardId, QStringLiteral("signin")));
    // The client already knows the asked-for binder while the form is up, which is why signing in
    // below leads straight to it without another open().
    QCOMPARE(js(QStringLiteral("raveloWebClient.view")), QStringLiteral("Binder ") + m_boardId);
    // The placeholders take whole JavaScript literals, so callers pass the quotes too. Unlike
    // submit(), requestSubmit() fires the submit event, so the page's own handler runs.
    const QString fill = QStringLiteral("document.getElementById('signin-email').value = %1;"
                                        "document.getElementById('signin-password').value = %2;"
                                        "document.getElementById('signin').requestSubmit(); 'ok'");
    js(fill.arg(QStringLiteral("'ann@pages.test'"), QStringLiteral("'wrong-password'")));
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("document.getElementById('signin-error').textContent")),
                              QStringLiteral("Incorrect email or password."), kWait);
    js(fill.arg(QStringLiteral("'ann@pages.test'"), QStringLiteral("'pw-ann-1'")));
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("raveloWebClient.drawn")), QStringLiteral("binder:") + m_boardId, kWait);
    QCOMPARE(js(QStringLiteral("document.getElementById('binder-name').textContent")), QStringLiteral("Garden"));
    QCOMPARE(js(QStringLiteral("document.getElementById('who').textContent")), QStringLiteral("Ann Lee"));
    // Signed in again where a new page asks, the timeline lists the binder.
    QVERIFY(open(QStringLiteral("#/timeline"), QStringLiteral("timeline")));
    // Takes the first row in the list, which is sure to be Garden only while Ann has no other
    // binder.
    QCOMPARE(js(QStringLiteral("document.querySelector('.binder-name').textContent")), QStringLiteral("Garden"));
}

void tst_WebClientPages::commentWithMarkupStaysText()
{
    QVERIFY(open(QStringLiteral("#/timeline/") + m_boardId, QStringLiteral("binder:") + m_boardId));
    // Parsed as markup, the comment would lose its tags here and read "bold?  & done", so equality
    // with the full text shows that it was put in as text.
    QCOMPARE(js(QStringLiteral("document.querySelector('#feed .feed-102 .comment').textContent")), kComment);
    QCOMPARE(js(QStringLiteral("String(document.querySelectorAll('#feed b').length)")), QStringLiteral("0"));
    // Uploaded pictures carry the picture class and are left out; an img made from the comment
    // would not have it and would be counted.
    QCOMPARE(js(QStringLiteral("String(document.querySelectorAll('#view img:not(.picture)').length)")), QStringLiteral("0"));
    QCOMPARE(js(QStringLiteral("String(window.pwned)")), QStringLiteral("undefined"));
    QCOMPARE(js(QStringLiteral("document.querySelector('#todos li').textContent")), QStringLiteral("Water the roses"));
    QCOMPARE(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#members li'), function (n) { return n.textContent; }).sort().join('|')")),
             QStringLiteral("Ann Lee (you)|Ben Cho"));
}

void tst_WebClientPages::postedCommentReachesTheService()
{
    QVERIFY(open(QStringLiteral("#/timeline/") + m_boardId, QStringLiteral("binder:") + m_boardId));
    const QString text = QStringLiteral("See you at <5>");
    js(QStringLiteral("document.getElementById('comment-text').value = 'See you at <5>';"
                      "document.getElementById('comment-form').requestSubmit(); 'ok'"));
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#feed .comment'), function (n) { return n.textContent; }).join('|')"))
                                 .contains(text),
                             kWait);
    // Asked of the service through the driver, since the text showing on the page does not by
    // itself prove that it was stored.
    bool stored = false;
    for (const QJsonValue& c : m_driver.result("driver.comments", {{"user_id", m_ann.userId}, {"board_id", m_boardId}}).value("comments").toArray())
        stored = stored || c.toObject().value("text").toString() == text;
    QVERIFY(stored);
}

void tst_WebClientPages::pictureShowsAndMoviePlays()
{
    QVERIFY(open(QStringLiteral("#/timeline/") + m_boardId, QStringLiteral("binder:") + m_boardId));
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("String(document.querySelector('#pages img.picture').naturalWidth)")), QStringLiteral("40"), kWait);
    // A readyState of 1 means the metadata is in; before that the duration read next is not a
    // number.
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("String(document.querySelector('#pages video').readyState)")).toInt() >= 1, kWait);
    const double duration = js(QStringLiteral("String(document.querySelector('#pages video').duration)")).toDouble();
    QVERIFY2(qAbs(duration - 2.0) < 0.2, qPrintable(QString::number(duration)));
    // Muted because browser engines may refuse to start sound without a user's gesture.
    js(QStringLiteral("var v = document.querySelector('#pages video'); v.muted = true; v.play(); 'ok'"));
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("String(document.querySelector('#pages video').currentTime)")).toDouble() > 0.5, kWait);
    QCOMPARE(js(QStringLiteral("String(document.querySelector('#pages video').error)")), QStringLiteral("null"));
}

void tst_WebClientPages::binderPageLooks()
{
    QVERIFY(open(QStringLiteral("#/timeline/") + m_boardId + QStringLiteral("/1"), QStringLiteral("binder:") + m_boardId));
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("String(document.querySelector('#pages img.picture').complete)")), QStringLiteral("true"), kWait);
    // From 2 on, a video has a frame to draw, which the grab needs. The check also holds when the
    // page has no video at all.
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("String(Array.prototype.every.call(document.querySelectorAll('video'), function (v) { return v.readyState >= 2; }))")),
                              QStringLiteral("true"), kWait);
    hideChangingText();
    QTest::qWait(300);  // one frame for the page to show what it drew
    // Whatever earlier cases left in this binder and this page shows is part of the grab, so
    // changing the data or the order of cases can call for a new reference picture.
    const ImageCompare::Result r = ImageCompare::compareWithReference(m_view->grab().toImage(), QStringLiteral(RAVELO_TEST_DATA_DIR "/binder-page.png"), 24, 4000);
    QVERIFY2(r.passed(), qPrintable(r.message));
}

void tst_WebClientPages::meetPageShowsTheRosterAndLeaves()
{
    const TestAccount cleo = TestAccount::create(m_driver, "cleo@pages.test", "pw-cleo-1", "Cleo", "Park");
    const QString key = m_driver.result("driver.startMeet", {{"user_id", m_ben.userId}, {"name", "Ben's Meet"}, {"member_ids", QJsonArray{m_ann.userId, cleo.userId}}}).value("session_key").toString();
    QVERIFY(!key.isEmpty());
    QCOMPARE(m_driver.call("driver.rosterEnter", {{"session_key", key}, {"user_id", m_ben.userId}, {"device", "web"}}).value("code").toInt(-1), 0);

    // The 2 is the roster size: Ben, entered through the driver, and Ann, who joins by opening the
    // page. Cleo is invited but not yet in.
    QVERIFY(open(QStringLiteral("#/api.joinMeet/") + key, QStringLiteral("meet:") + key + QStringLiteral(":2")));
    QCOMPARE(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#roster li'), function (n) { return n.textContent; }).sort().join('|')")),
             QStringLiteral("Ann Lee|Ben Cho"));
    QCOMPARE(js(QStringLiteral("raveloWebClient.posted.join(',')")), QStringLiteral("join"));
    hideChangingText();
    QTest::qWait(300);
    const ImageCompare::Result r = ImageCompare::compareWithReference(m_view->grab().toImage(), QStringLiteral(RAVELO_TEST_DATA_DIR "/meet-page.png"), 24, 4000);
    QVERIFY2(r.passed(), qPrintable(r.message));

    // Another member coming in shows at once.
    QCOMPARE(m_driver.call("driver.joinMeet", {{"session_key", key}, {"user_id", cleo.userId}, {"device", "phone"}}).value("code").toInt(-1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#roster li'), function (n) { return n.textContent; }).sort().join('|')")),
                              QStringLiteral("Ann Lee|Ben Cho|Cleo Park"), kWait);

    // Ben's side sees Ann go.
    auto rosterSize = [&] {
        // Read over Ben's own connection, so it gives the service's roster and not what Ann's page
        // believes.
        return m_benClient.call("meet.roster", {{"session_key", key}}).value("result").toObject().value("roster").toArray().size();
    };
    QCOMPARE(rosterSize(), 3);
    js(QStringLiteral("document.getElementById('meet-leave').click(); 'ok'"));
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("raveloWebClient.posted.join(',')")), QStringLiteral("join,leave"), kWait);
    QCOMPARE(rosterSize(), 2);
}

void tst_WebClientPages::rowsAreTitledAsInThePopover_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<QStringList>("others");  // first names of the members beside Ann
    QTest::addColumn<QString>("title");
    // The rows cover three rules. A chat with one other person is titled by that person even if it
    // has a name; a larger chat uses its name, or the others' first names when that is empty or
    // "New Chat"; a binder keeps its own name.
    QTest::newRow("a chat without a name") << "" << true << QStringList{"Dora"} << "Dora";
    QTest::newRow("a chat with a name") << "Lunch plans" << true << QStringList{"Dora"} << "Dora";
    QTest::newRow("a group chat without a name") << "" << true << QStringList{"Dora", "Eli"} << "Dora, Eli";
    QTest::newRow("a group chat with a name") << "Book club" << true << QStringList{"Dora", "Eli"} << "Book club";
    QTest::newRow("a group chat with a placeholder") << "New Chat" << true << QStringList{"Dora", "Eli"} << "Dora, Eli";
    QTest::newRow("a binder") << "Orchard" << false << QStringList{"Dora"} << "Orchard";
}

void tst_WebClientPages::rowsAreTitledAsInThePopover()
{
    QFETCH(QString, name);
    QFETCH(bool, isPrivate);
    QFETCH(QStringList, others);
    QFETCH(QString, title);
    QJsonArray members{m_ann.userId};
    for (const QString& first : others) {
        const QString email = first.toLower() + "@pages.test";
        // Looked up first because the accounts outlive a row: Dora is in each of them and may be
        // created only once.
        QString id = m_driver.result("driver.findUser", {{"email", email}}).value("user_id").toString();
        if (id.isEmpty())
            id = TestAccount::create(m_driver, email, "pw-" + first, first, "Stone").userId;
        QVERIFY(!id.isEmpty());
        members.append(id);
    }
    // Made by the first of the others, with Ann in it.
    const QString owner = members.at(1).toString();
    // For Dora and Eli the list is Ann, Dora, Eli: Dora becomes the owner, and Ann and Eli remain
    // as the members to add.
    members.removeAt(1);
    const QString boardId = m_driver.result("driver.createBoard", {{"user_id", owner}, {"name", name}, {"is_private", isPrivate}, {"member_ids", members}})
                                .value("board_id")
                                .toString();
    QVERIFY(!boardId.isEmpty());
    QVERIFY(open(QStringLiteral("#/timeline"), QStringLiteral("timeline")));
    // Found by its link, not its title, because binders from earlier rows stay in the list and two
    // of them are titled Dora. The "(no row)" answer tells a missing row from one with an empty
    // title.
    const QString row = QStringLiteral("(function () { var a = document.querySelector('#timeline a.binder-name[href=\"#/timeline/%1\"]');"
                                       " return a ? a.textContent : '(no row)'; })()")
                            .arg(boardId);
    QCOMPARE(js(row), title);
    QVERIFY(open(QStringLiteral("#/timeline/") + boardId, QStringLiteral("binder:") + boardId));
    QCOMPARE(js(QStringLiteral("document.getElementById('binder-name').textContent")), title);
}

void tst_WebClientPages::emojiInACommentIsDrawn()
{
    // As in the demo data; drawn by the desktop's colour emoji font, not as a
    // missing glyph's box in the text's own black.
    const QString text = QStringLiteral("Count me in \U0001F35C");
    // A binder of its own, so that the first comment in the feed is the one with the emoji.
    const QString boardId = m_driver.result("driver.createBoard", {{"user_id", m_ben.userId}, {"name", "Noodles"}, {"member_ids", QJsonArray{m_ann.userId}}})
                                .value("board_id")
                                .toString();
    QVERIFY(!boardId.isEmpty());
    QCOMPARE(m_benClient.call("comment.create", {{"board_id", boardId}, {"text", text}}).value("code").toInt(-1), 0);
    QVERIFY(open(QStringLiteral("#/timeline/") + boardId, QStringLiteral("binder:") + boardId));
    // The emoji lies outside the 16-bit range, so JavaScript holds it as two units and the range
    // ends at + 2. Scrolling comes before measuring, because the rectangle is relative to the
    // visible part of the page.
    const QString box = js(QStringLiteral(
        "(function () { var p = document.querySelector('#feed .feed-102 .comment'); p.style.fontSize = '48px';"
        " var node = p.firstChild; var at = node.data.indexOf('\\ud83c\\udf5c'); if (at < 0) return '';"
        " var r = document.createRange(); r.setStart(node, at); r.setEnd(node, at + 2); r.startContainer.parentNode.scrollIntoView();"
        " var b = r.getBoundingClientRect(); return [b.left, b.top, b.width, b.height].map(Math.round).join(','); })()"));
    const QStringList parts = box.split(',');
    // An emoji that was not found gives an empty string, which splits into one part; stopping here
    // keeps the indexing below in bounds.
    QCOMPARE(parts.size(), 4);
    const QRect glyph(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    QVERIFY2(glyph.width() > 20 && glyph.height() > 20, qPrintable(box));
    // Wait for the page to show what it drew, not for a time.
    const auto coloured = [&] {
        // Grabbed afresh on each call, so the retry below sees later frames. Black or grey text
        // has no saturation and is not counted; the brightness limit drops near-black pixels,
        // whose saturation means little.
        const QImage drawn = m_view->grab(glyph).toImage();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                count += drawn.pixelColor(x, y).hsvSaturation() > 100 && drawn.pixelColor(x, y).value() > 60;
        return count;
    };
    // A tenth of the box must be coloured: for a box of 50 by 56 that is 2800 pixels, so more than
    // 280.
    const int area = glyph.width() * glyph.height();
    QTRY_VERIFY2_WITH_TIMEOUT(coloured() > area / 10, qPrintable(QStringLiteral("%1 coloured pixels of %2").arg(coloured()).arg(area)), kWait);
}

void tst_WebClientPages::longListIsReadInPages()
{
    WireClient ann;
    QVERIFY(ann.connectTo(m_service->port()));
    QVERIFY(ann.signIn(m_ann.email, m_ann.password));
    const QJsonObject first = ann.call("board.snapshot", {{"size", 1}}).value("result").toObject().value("boards").toArray().first().toObject();
    // The size of one binder as compact JSON sets how many to seed. At 1000 bytes each, 8388608 /
    // 1000 gives 8388, and with the 500 on top 8888.
    const qsizetype each = QJsonDocument(first).toJson(QJsonDocument::Compact).size();
    QVERIFY(each > 0);
    // Seeded binders are smaller than this one: twice over the 4 MiB the
    // service answers in one.
    const int count = int(2 * 4 * 1024 * 1024 / each) + 500;
    QCOMPARE(m_driver.call("driver.seedBoards", {{"user_id", m_ann.userId}, {"name", "Seeded"}, {"count", count}}).value("code").toInt(-1), 0);
    // Shows that the list really is too long for one answer; without this the paging below might
    // pass on a list that never needed it.
    QCOMPARE(ann.call("board.snapshot").value("code").toInt(-1), 413);
    int binders = 0;
    QString after;
    do {
        // The first request has no "after"; each later one passes on the "next" of the page
        // before, and an empty "next" ends the loop. A failed answer ends it too, and the count
        // then falls short in the check below.
        QJsonObject a{{"size", 1000}};
        if (!after.isEmpty())
            a.insert("after", after);
        const QJsonObject page = ann.call("board.snapshot", a).value("result").toObject();
        // Meets come in the same list but are not binders, and the page's count, compared below,
        // must match binders alone.
        for (const QJsonValue& b : page.value("boards").toArray())
            binders += b.toObject().value("is_meet").toBool() ? 0 : 1;
        after = page.value("next").toString();
    } while (!after.isEmpty());
    // More than the seeded number, because Garden and the binders of earlier cases are Ann's as
    // well.
    QVERIFY(binders > count);

    QVERIFY(open(QStringLiteral("#/timeline"), QStringLiteral("timeline")));
    // Every binder is there once the list is in, and drawn as the user scrolls to the end.
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("String(raveloWebClient.timeline.loading())")), QStringLiteral("false"), 60000);
    QVERIFY(js(QStringLiteral("String(document.getElementById('timeline-loading').hidden)")) == QLatin1String("true"));
    QCOMPARE(js(QStringLiteral("String(raveloWebClient.timeline.count())")).toInt(), binders);
    // The script scrolls as well as counts, so each retry moves to the current end of the list and
    // lets the page draw further rows until all are there.
    const QString scrolled = QStringLiteral(
        "(function () { document.querySelector('#timeline .list-end').scrollIntoView();"
        " return String(document.querySelectorAll('#timeline .binder-row').length); })()");
    QTRY_COMPARE_WITH_TIMEOUT(js(scrolled).toInt(), binders, 120000);
}

// Supplies main() with the application object that the widgets and the web engine need. The
// include after it is required because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(tst_WebClientPages)
#include "tst_WebClientPages.moc"
