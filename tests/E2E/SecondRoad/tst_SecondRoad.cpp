// The second road as a user meets it, on the same kind of desktop as the main
// road: the shortcut and start at login set in Preferences, a binder found
// from the popover and opened in its web window (signed in with the
// application's own session), and a device served by the agent from the shared folder only.
#include "PageInspector.h"
#include "Support/RoadFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

namespace {
const QString kDemoPassword = QStringLiteral("demo-pass-second-road");
// One binder runs through the whole road: the recording is saved into it, the search finds it and
// its page is opened.
const QString kSearched = QStringLiteral("Design review");
// Serves as the key to the recording, both in the service's uploads and in the page's feed, so it
// has to differ from the other comments there.
const QString kMovieComment = QStringLiteral("The walk-through, recorded");
}  // namespace

// Qt Test runs the slots in the order declared here, and the steps depend on it: each one goes on
// from the windows, settings and uploads the earlier ones left. The binder id and the movie length
// are handed from one step to the next in members, so a step cannot be moved or run alone without
// its predecessors.
class tst_SecondRoad : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signIn();
    void agentSharesOneFolder();
    void preferencesTakeTheShortcutAndStartAtLogin();
    void shortcutRecordsWithAPauseIntoTheBinder();
    void searchFromThePopoverOpensTheBinder();
    void binderPageOpensSignedIn();
    void anotherMembersMeetRingsAndAcceptOpensItsPage();
    void deviceGetsTheSharedFolderOnly_data();
    void deviceGetsTheSharedFolderOnly();

private:
    // A button a user can press now: shown and enabled.
    static std::function<bool(const AccessibleNode&)> enabled(const QString& role, const QString& name)
    {
        // Captures by value, because the returned predicate outlives the two arguments.
        return [=](const AccessibleNode& n) { return n.role == role && n.name == name && n.has(AccessibleNode::Enabled); };
    }
    QString appSetting(const QString& key);
    QJsonObject deviceAsks(const QString& kind, const QString& path);

    // Created only once the program has started, since the debugging port is not known before.
    std::unique_ptr<PageInspector> m_page;
    QString m_shared;
    // Set by the search step; the binder page step compares the page against it.
    QString m_searchedId;
    // Seconds as the service stored them, set by the recording step and compared with the video's
    // duration in the page.
    double m_movieLength = 0;
};

// The desktop, microphone and service come up before the program, and the folders are laid out
// before it too, so they exist by the time the agent is set up.
void tst_SecondRoad::initTestCase()
{
    QVERIFY(startDesktop());
    QVERIFY(addMicrophone());
    QVERIFY(startService(kDemoPassword));

    // What the user shares with the devices, and what stays private beside it.
    m_shared = m_dir.path() + "/Shared";
    QVERIFY(QDir().mkpath(m_shared) && QDir().mkpath(m_dir.path() + "/Private"));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 40));
    QVERIFY(photo.save(m_shared + "/photo.png"));
    for (const QString& path : {m_shared + "/notes.txt", m_dir.path() + "/Private/secret.txt"}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not for everyone\n");
    }

    // A link inside the shared folder that leads out to the private one; the last two data rows
    // ask through it and must be refused.
    QVERIFY(QFile::link(m_dir.path() + "/Private", m_shared + "/elsewhere"));

    const quint16 pages = startProgramWithInspector();
    QVERIFY(pages != 0);
    m_page = std::make_unique<PageInspector>(pages);
}

void tst_SecondRoad::init()
{
    // Qt Test calls init and cleanup around each step, and in the last step around each data row.
    skipAfterAFailedStep();
}

void tst_SecondRoad::cleanup()
{
    noteAFailedStep(QStringLiteral("second-road-"));
}

void tst_SecondRoad::cleanupTestCase()
{
    stopProgram();
}

QString tst_SecondRoad::appSetting(const QString& key)
{
    // The settings are opened anew on each call because another process writes them. A key not
    // written yet reads as an empty string, so a polling comparison just goes on.
    QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
    return settings.value(key).toString();
}

// Asks in two stages: the first request returns an id, and the answer is then fetched by that id
// until its state is "answered". Without an id, or with no answer in time, the result is an empty
// object, whose missing fields make the callers' comparisons fail.
QJsonObject tst_SecondRoad::deviceAsks(const QString& kind, const QString& path)
{
    const QString id = m_control.result("driver.agentRequest", {{"user_id", m_demoId}, {"kind", kind}, {"parent_path", path}, {"width", 32}, {"height", 32}})
                           .value("request_id")
                           .toString();
    if (id.isEmpty())
        return {};
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
        // The deadline is checked only between these requests, so the whole wait can run past 90
        // seconds by the length of one request.
        const QJsonObject r = m_control.result("driver.agentAnswer", {{"request_id", id}, {"wait_ms", 5000}});
        if (r.value("state").toString() == QLatin1String("answered"))
            return r.value("answer").toObject();
        QTest::qWait(50);
    }
    return {};
}

void tst_SecondRoad::signIn()
{
    signInThroughTheWindow(kDemoEmail, kDemoPassword);
}

void tst_SecondRoad::agentSharesOneFolder()
{
    // Signed in for the first time here, the application offers to set up the agent.
    const Match setUpWindow = window("Remote Agent");
    // A wait can end without its condition being met, so here and below the screen it returns is
    // checked again before it is used.
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, setUpWindow).path.isEmpty(); });
    QVERIFY2(!find(nodes, setUpWindow).path.isEmpty(), "no agent set-up window after signing in");
    // A window that is still settling may miss the first click; a user would click again.
    auto enable = named("check box", "Enable remote desktop agent");
    // Reads bit 4 of the state set as the checked state: states of 16 give 1, states of 15 give 0.
    auto checked = [](const AccessibleNode& n) { return (n.states >> 4) & 1u; };
    // The state is tested before each click, since a second click on a box that is already checked
    // would clear it again.
    for (int attempt = 0; attempt < 3 && !checked(find(nodes, enable)); ++attempt) {
        QVERIFY2(!find(nodes, enable).path.isEmpty(), "no box to enable the agent");
        m_driver.click(find(nodes, enable).extents.center());
        nodes = waitForScreen([&](const Screen& s) { return checked(find(s, enable)); }, 5000);
    }
    QVERIFY2(checked(find(nodes, enable)), "the agent box does not stay checked");
    QVERIFY2(clickWhenShown(named("radio button", "Specific folders")), "no choice of specific folders");
    QVERIFY2(clickWhenShown([](const AccessibleNode& n) { return n.role == "push button" && n.name == "Add folder" && n.has(AccessibleNode::Enabled); }),
             "no Add folder button");
    // The folder chooser: the folder's path typed where the chooser takes a name.
    auto nameField = named("text", "Directory:");
    nodes = waitForScreen([&](const Screen& s) { return !find(s, nameField).path.isEmpty(); });
    QVERIFY2(!find(nodes, nameField).path.isEmpty(), "no folder chooser");
    m_driver.selectAllAndType(find(nodes, nameField).extents.center(), m_shared);
    m_driver.key("Return");
    // The list is expected to show the folder's full path, not just its name.
    nodes = waitForScreen([&](const Screen& s) { return !find(s, [&](const AccessibleNode& n) { return n.shownText() == m_shared; }).path.isEmpty(); });
    QVERIFY2(!find(nodes, [&](const AccessibleNode& n) { return n.shownText() == m_shared; }).path.isEmpty(), "the chosen folder is not listed");
    QVERIFY2(clickWhenShown(named("push button", "Done")), "no Done button");
    nodes = waitForScreen([&](const Screen& s) { return find(s, setUpWindow).path.isEmpty(); });
    QVERIFY2(find(nodes, setUpWindow).path.isEmpty(), "the set-up window stayed");
    // This computer is now the user's agent, online.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The lambda is called afresh on each poll, so an agent that comes online late is
            // still seen; one online agent is enough.
            for (const QJsonValue& a : m_control.result("driver.agents", {{"user_id", m_demoId}}).value("agents").toArray())
                if (a.toObject().value("online").toBool())
                    return true;
            return false;
        }(),
        30000);
    // A device sees only the shared folder at the top.
    const QJsonArray top = deviceAsks("list_folder", QString()).value("entries").toArray();
    // Exactly one entry: a second one would mean that something beside the shared folder, such as
    // Private, shows at the top. For a path ending in /Shared the expected name is "Shared".
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.first().toObject().value("name").toString(), QFileInfo(m_shared).fileName());
}

void tst_SecondRoad::preferencesTakeTheShortcutAndStartAtLogin()
{
    QVERIFY2(!openPopover().isEmpty(), "the status item opened no popover");
    // The options button carries no words, only the gear character U+2699, so it is found by that.
    QVERIFY(clickWhenShown(named("button menu", QStringLiteral("\u2699"))));
    QVERIFY2(clickWhenShown(named("menu item", "Preferences...")), "no Preferences... in the options menu");
    // The name alone would also fit the "Preferences..." menu item just clicked; depth 0 limits
    // the match to the top of the tree.
    auto preferences = [](const AccessibleNode& n) { return n.depth == 0 && n.name.contains("Preferences"); };
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, preferences).path.isEmpty(); });
    QVERIFY2(!find(nodes, preferences).path.isEmpty(), "no Preferences window");

    // Start at login: on by default; turned off the entry goes, turned on it is back.
    const QString entry = m_app->home() + "/.config/autostart/ravelo.desktop";
    auto box = named("check box", "Start the app automatically when the user logs in to the computer");
    nodes = waitForScreen([&](const Screen& s) { return !find(s, box).path.isEmpty(); });
    QVERIFY2(!find(nodes, box).path.isEmpty(), "no start-at-login box");
    // If there is no entry, the box counts as off and this half is skipped. Either way the next
    // click has to be the one that turns it on.
    if (QFile::exists(entry)) {
        m_driver.click(find(nodes, box).extents.center());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(entry), 10000);
    }
    // The screen is read again because the earlier nodes date from before the first click.
    m_driver.click(find(screen(), box).extents.center());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(entry), 10000);
    QFile desktopEntry(entry);
    QVERIFY(desktopEntry.open(QIODevice::ReadOnly));
    QVERIFY(desktopEntry.readAll().contains("Exec="));

    // The recording's shortcut, recorded from the keyboard.
    QVERIFY2(clickWhenShown(named("page tab", "Shortcuts")), "no Shortcuts tab");
    const Screen shortcuts = waitForScreen([&](const Screen& s) { return !find(s, named("label", "Record Screen Clip:")).path.isEmpty(); });
    const AccessibleNode title = find(shortcuts, named("label", "Record Screen Clip:"));
    QVERIFY2(!title.path.isEmpty(), "no recording shortcut in the tab");
    // Its recorder is the editable field on the same row.
    const AccessibleNode recorder = find(shortcuts, [&](const AccessibleNode& n) {
        // Rows are told apart by the vertical distance of the centres: with the title at 200, a
        // field at 208 is on its row and one at 212 is not.
        return n.role == "text" && n.isShowing() && qAbs(n.extents.center().y() - title.extents.center().y()) < 12;
    });
    QVERIFY2(!recorder.path.isEmpty(), "no field to record the shortcut in");
    m_driver.click(recorder.extents.center());
    m_driver.key("ctrl+alt+r");
    // Polled because the application writes its settings file in its own time; the stored form is
    // capitalised, unlike the keys sent.
    QTRY_COMPARE_WITH_TIMEOUT(appSetting("recordScreen"), QStringLiteral("Ctrl+Alt+R"), 10000);
    // Nothing else claims it: no note under the field, only the command to bind.
    nodes = screen();
    // Looks for any other label in the 45 pixels under the field and not left of it. With the
    // field's bottom at 300, a label whose top is at 320 fails the step, and one at 345 is out of
    // range.
    QVERIFY(find(nodes, [&](const AccessibleNode& n) {
                return n.role == "label" && n.isShowing() && !n.name.isEmpty() && !n.name.startsWith(QStringLiteral("Command: ")) && n.extents.left() >= recorder.extents.left() && n.extents.top() > recorder.extents.bottom() && n.extents.top() < recorder.extents.bottom() + 45;
            }).path.isEmpty());
}

void tst_SecondRoad::shortcutRecordsWithAPauseIntoTheBinder()
{
    // Out of the field that records shortcuts, the one just recorded starts the recording's selection.
    QVERIFY(clickWhenShown(named("page tab", "My Account")));
    // This box is on the My Account tab, so seeing it proves the tab has changed. Sent earlier,
    // the keys could still land in the recorder field.
    QTRY_VERIFY_WITH_TIMEOUT(!find(screen(), named("check box", "Start the app automatically when the user logs in to the computer")).path.isEmpty(), 10000);
    m_driver.key("ctrl+alt+r");
    QVERIFY2(clickWhenShown(named("push button", "Start Record")), "the shortcut showed no Start Record");
    // The user's own watch times the takes.
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, enabled("push button", "Pause")).path.isEmpty(); });
    QVERIFY2(!find(nodes, named("push button", "Pause")).path.isEmpty(), "no recording toolbar");
    // Two watches start together: this one runs through the pause, while the other is restarted
    // for the second take.
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer take;
    take.start();
    QTest::qWait(3000);  // the first take
    QVERIFY(clickWhenShown(enabled("push button", "Pause")));
    double recorded = take.elapsed() / 1000.0;
    nodes = waitForScreen([&](const Screen& s) { return !find(s, enabled("push button", "Restart")).path.isEmpty(); });
    QVERIFY2(!find(nodes, named("push button", "Restart")).path.isEmpty(), "paused, the toolbar offers no Restart");
    // Paused, the toolbar's clock tells a screen reader the time recorded so far.
    const AccessibleNode clock = find(nodes, [](const AccessibleNode& n) { return n.name == "Duration"; });
    // The first take lasted at least three seconds, so a clock reading below 1 is not following
    // the recording.
    QVERIFY2(clock.hasValue && clock.value >= 1, qPrintable(QStringLiteral("the toolbar's clock reads %1").arg(clock.value)));
    QTest::qWait(3000);  // the pause
    // Restart goes on with the same recording: the length check below expects both takes in one
    // movie.
    QVERIFY(clickWhenShown(enabled("push button", "Restart")));
    take.restart();
    nodes = waitForScreen([&](const Screen& s) { return !find(s, enabled("push button", "Pause")).path.isEmpty(); });
    QVERIFY2(!find(nodes, named("push button", "Pause")).path.isEmpty(), "the recording did not go on");
    QTest::qWait(3000);  // the second take
    QVERIFY2(clickWhenShown(enabled("push button", "Stop")), "no Stop on the toolbar");
    recorded += take.elapsed() / 1000.0;
    const double overall = wall.elapsed() / 1000.0;

    // Saved into the binder with a comment.
    nodes = waitForScreen([](const Screen& s) { return !find(s, window("Save to Binder")).path.isEmpty(); }, 60000);
    QVERIFY2(!find(nodes, window("Save to Binder")).path.isEmpty(), "the recording opened no save-to-binder window");
    saveToBinders(kMovieComment, {kSearched});
    // A failed check inside a helper only leaves the helper, so the failure has to be looked up
    // here to stop the step as well.
    if (QTest::currentTestFailed())
        return;

    // The service holds the movie in that binder, about as long as it ran.
    QList<QJsonObject> uploads;
    // The assignment keeps the list from the poll that succeeded, so taking its last element is
    // valid.
    QTRY_VERIFY_WITH_TIMEOUT(!(uploads = uploadsWithComment(kMovieComment)).isEmpty(), 90000);
    const QJsonObject upload = uploads.last();
    QCOMPARE(upload.value("user_id").toString(), m_demoId);
    QCOMPARE(upload.value("board_id").toString(), demoBinderNamed(kSearched));
    // With two takes of about 3 s and a pause of 3 s, recorded is near 6 and overall near 9. The
    // movie must then last more than 4.5 s and less than 7.5 s, the lower of the two upper limits,
    // so one that kept the pause fails.
    m_movieLength = upload.value("media_length").toDouble();
    // The pause is not in the movie.
    QVERIFY2(m_movieLength > recorded - 1.5 && m_movieLength < recorded + 2.5 && m_movieLength < overall - 1.5,
             qPrintable(QStringLiteral("%1 s stored, %2 s recorded in %3 s").arg(m_movieLength).arg(recorded).arg(overall)));
}

void tst_SecondRoad::searchFromThePopoverOpensTheBinder()
{
    // The id is taken from the service, not from the window, so the later checks compare the
    // application with an independent source.
    m_searchedId = demoBinderNamed(kSearched);
    QVERIFY(!m_searchedId.isEmpty());
    Screen nodes = openPopover();
    QVERIFY2(!nodes.isEmpty(), "the status item opened no popover");
    // Searched within the popover only, so that a text field in another open window is not taken
    // for it.
    const AccessibleNode field = find(popoverWindow(nodes), [](const AccessibleNode& n) { return n.role == "text" && n.isShowing(); });
    QVERIFY2(!field.path.isEmpty(), "the popover has no search field");
    m_driver.click(field.extents.center());
    // Only part of the name and in lower case, so the search must match without regard to case.
    m_driver.type(QStringLiteral("design"));
    // The binder is listed among the results; the timeline had no row for it.
    auto result = [](const AccessibleNode& n) { return n.name == kSearched && n.isShowing() && n.extents.isValid(); };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, result).path.isEmpty(); });
    QVERIFY2(!find(nodes, result).path.isEmpty(), "the search lists no binder named Design review");
    m_driver.click(find(nodes, result).extents.center());
    auto webWindow = [](const AccessibleNode& n) { return n.role == "web document"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, webWindow).path.isEmpty(); }, 40000);
    QVERIFY2(!find(nodes, webWindow).path.isEmpty(), "the click opened no web window");
    // A web window alone does not show which binder it holds; the trace must name this binder's
    // id.
    QVERIFY(!m_app->waitForTrace("timeline/" + m_searchedId).isEmpty());
}

void tst_SecondRoad::binderPageOpensSignedIn()
{
    // The window can be on screen before its page is listed on the debugging port, so attaching is
    // retried.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach("/service/"), 30000);
    // The page asks for nothing: it is in the session the application signed in to.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("binder:") + m_searchedId, 30000);
    QCOMPARE(m_page->text("raveloWebClient.view"), QStringLiteral("Binder ") + m_searchedId);
    // An evaluation that fails gives undefined, which converts to false, so it cannot pass as a
    // missing sign-in form.
    QVERIFY(m_page->evaluate("document.getElementById('signin') === null").toBool());
    QCOMPARE(m_page->text("document.getElementById('binder-name').textContent"), kSearched);
    QVERIFY(m_page->evaluate("document.querySelectorAll('#feed li').length").toInt() > 0);
    // The recording is in the feed with its comment, and it plays.
    const QString movie = QStringLiteral("(function () { var v = null; document.querySelectorAll('#feed li').forEach(function (li) {"
                                         " if (li.textContent.indexOf(%1) >= 0 && li.querySelector('video')) v = li.querySelector('video'); });"
                                         " return v; })()")
                              .arg(QString::fromUtf8(QJsonDocument(QJsonArray{kMovieComment}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // Ready state 1 means the metadata is loaded; before that the video has no usable duration, so
    // this wait must come before the next line.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->evaluate(movie + ".readyState").toInt() >= 1, 30000);
    const double length = m_page->evaluate(movie + ".duration").toDouble();
    QVERIFY2(qAbs(length - m_movieLength) < 1.5, qPrintable(QStringLiteral("%1 s in the page, %2 s stored").arg(length).arg(m_movieLength)));
    // Muted: the ring step counts the sounds the application plays.
    m_page->evaluate(movie + ".muted = true, " + movie + ".play(), true");
    QTRY_VERIFY_WITH_TIMEOUT(m_page->evaluate(movie + ".currentTime").toDouble() > 0.5, 30000);
}

void tst_SecondRoad::anotherMembersMeetRingsAndAcceptOpensItsPage()
{
    const QString ann = userIdOf("ann.meyer@ravelo.test");
    QVERIFY(!ann.isEmpty());
    // The counts are noted before the meet starts, so the checks look at the increase and earlier
    // sounds do not matter.
    const int played = m_desktop.sound().playedSounds();
    const int ended = m_desktop.sound().endedSounds();
    const QString key = m_control.result("driver.startMeet", {{"user_id", ann}, {"name", "Quick question"}, {"member_ids", QJsonArray{m_demoId}}})
                            .value("session_key")
                            .toString();
    QVERIFY(!key.isEmpty());
    // The ring names the caller and plays its sound once.
    const Match ring = window("Ann Meyer");
    // Waits for the caller's window and the "Calling..." label together, so the ring is fully
    // drawn before it is judged.
    Screen nodes = waitForScreen([&](const Screen& s) {
        return !find(s, ring).path.isEmpty() && !find(s, named("label", "Calling...")).path.isEmpty();
    });
    QVERIFY2(!find(nodes, ring).path.isEmpty(), "no ring window with the caller's name");
    // Waits for the sound to end before Accept is pressed. A repeat would raise the played count,
    // and the next line allows just one.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.sound().endedSounds(), ended + 1, 30000);
    QCOMPARE(m_desktop.sound().playedSounds(), played + 1);
    QVERIFY2(clickWhenShown([&](const AccessibleNode& n) { return n.role == "push button" && n.name == "Accept"; }), "no Accept on the ring");
    nodes = waitForScreen([&](const Screen& s) { return find(s, ring).path.isEmpty(); });
    QVERIFY2(find(nodes, ring).path.isEmpty(), "the ring stayed after Accept");

    // The meet page opens and the service has the user in the roster.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach("api.joinMeet/" + key), 30000);
    // Only the start is compared, because the page appends more after the key.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->text("window.raveloWebClient ? raveloWebClient.drawn : ''").startsWith("meet:" + key + ":"), 30000);
    QVERIFY(m_page->text("Array.prototype.map.call(document.querySelectorAll('#roster li'), function (n) { return n.textContent; }).join('|')")
                .contains("Demo"));
    // The page's own roster was checked above; this asks the service, so that both sides have to
    // agree on who joined.
    const QStringList inRoster = rosterOf(key);
    QVERIFY2(inRoster.contains(m_demoId), qPrintable(inRoster.join(", ")));
    // Still one sound: answering plays nothing more.
    QCOMPARE(m_desktop.sound().playedSounds(), played + 1);
}

void tst_SecondRoad::deviceGetsTheSharedFolderOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");   // the answer's type
    QTest::addColumn<QString>("holds");  // a name the listing holds, or the preview's type
    // Paths are relative to the top level a device sees, so they start with the folder's name:
    // "Shared/" and then "Shared/photo.png".
    const QString shared = QFileInfo(m_shared).fileName() + QLatin1Char('/');
    // The first two rows must be served and the other five refused: by plain path, by climbing
    // with "..", and through the link, each of them aiming at the private folder.
    const struct {
        const char* tag;
        const char* kind;
        QString path;
        const char* type;
        const char* holds;
    } rows[] = {
        {"the shared folder", "list_folder", shared, "listing", "photo.png"},
        {"a preview in it", "preview_file", shared + "photo.png", "file", "image/"},
        {"a folder not shared", "list_folder", "Private", "error", ""},
        {"a file not shared", "preview_file", "Private/secret.txt", "error", ""},
        {"climbing out", "list_folder", shared + "../Private", "error", ""},
        {"a link out of it", "list_folder", shared + "elsewhere", "error", ""},
        {"a file through the link", "preview_file", shared + "elsewhere/secret.txt", "error", ""},
    };
    // The values are converted to QString because the columns are declared with that type and Qt
    // Test checks that they match.
    for (const auto& row : rows)
        QTest::newRow(row.tag) << QString::fromLatin1(row.kind) << row.path << QString::fromLatin1(row.type) << QString::fromLatin1(row.holds);
}

void tst_SecondRoad::deviceGetsTheSharedFolderOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(QString, holds);
    const QJsonObject answer = deviceAsks(kind, path);
    // A request that was never answered has an empty type and fails here, so silence does not
    // count as a refusal.
    QCOMPARE(answer.value("type").toString(), type);
    if (type == "listing") {
        QStringList names;
        for (const QJsonValue& e : answer.value("entries").toArray())
            names << e.toObject().value("name").toString();
        QVERIFY2(names.contains(holds), qPrintable(names.join(", ")));
        // That name exists only in the private folder, so finding it would mean the listing came
        // from there.
        QVERIFY(!names.contains("secret.txt"));
    } else if (type == "file") {
        // For a preview the column holds the start of the type, so "image/" accepts an image of
        // whichever format the agent sends.
        QVERIFY2(answer.value("mime").toString().startsWith(holds), qPrintable(answer.value("mime").toString()));
        QVERIFY(answer.value("size").toInteger() > 0);
    } else {
        // A refusal must not give away a file's size either.
        QVERIFY(!answer.contains("size"));
    }
}

// The test has no windows of its own, so a core application is enough; it still provides the event
// loop that the sockets and timers need.
QTEST_GUILESS_MAIN(tst_SecondRoad)
#include "tst_SecondRoad.moc"
