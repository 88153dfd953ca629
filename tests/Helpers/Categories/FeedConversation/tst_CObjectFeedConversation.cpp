// Names the timeline and search put in front of a feed, their cache on the feed
// object, and the feed classification.
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Platform/Bundle.h"
#include "SDK/CUserBoard.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A malformed fixture aborts the whole run with its text, rather than letting a test go on with an
// empty object. Valid JSON that is not an object, such as an array, would still give an empty one.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", text, qPrintable(error.errorString()));
    return doc.object();
}

// Builds a feed of board "B1" straight from JSON text, the way most tests here get their input.
CObjectFeedPtr feed(const char* text) { return CObjectFeed::fromJson(json(text), "B1"); }

// Stands in for a binder's feed list that takes offline uploads.
class FeedListOwner : public QObject {
    Q_OBJECT
public:
    // The value handed back to the caller. The offline upload test expects success with 10000 and
    // failure with 0.
    qint32 answer = 10000;
    // One entry for each call, its arguments joined by '|', so a test can check number, order and
    // content in one comparison.
    QStringList calls;
    // Q_INVOKABLE puts the method into the meta-object, where it can be called by name on a plain
    // QObject. Changing its name or parameter types would break such a call at run time, not at
    // compile time.
    Q_INVOKABLE qint32 uploadBoardResourceOffline(const QString& path, const CUserBoardPtr& board, const QString& tag,
                                                  const QString& uuid)
    {
        // A null board is written as "null", which keeps it apart from a board with an empty id.
        calls << QStringList{path, board ? board->getBoardId() : QStringLiteral("null"), tag, uuid}.join('|');
        return answer;
    }
};

}  // namespace

// The feeds are built from JSON and handed to the free functions of CObjectFeedConversation. The
// tests with a _data partner make a fresh feed for each row, since names and sub types are
// remembered on the feed object and would leak from one check into the next.
class tst_CObjectFeedConversation : public QObject {
    Q_OBJECT

private slots:
    void actorNames_data();
    void actorNames();
    void namesAreCachedOnceKnown();
    void emptyNameIsAskedAgain();
    void effectUserName_data();
    void effectUserName();
    void invitedNames();
    void classification_data();
    void classification();
    void playableFeedUrl();
    void distinctPages();
    void pageCreateSubType_data();
    void pageCreateSubType();
    void firstSubTypeIsKept();
    void actionDescription_data();
    void actionDescription();
    void localState();
    void offlineUploadGoesToTheListOwner();
    void coverImage();
};

void tst_CObjectFeedConversation::actorNames_data()
{
    // Both name forms are expected for the same feed: the plain name, and the name followed by the
    // actor's groups in brackets.
    QTest::addColumn<QJsonObject>("feed");
    QTest::addColumn<QString>("withoutGroup");
    QTest::addColumn<QString>("withGroups");

    // Signed out, the current user id is empty: an empty actor id is the user.
    QTest::newRow("self never shows groups")
        << json(R"({"sequence":1,"actor_id":"","actor_first_name":"Me","actor_group_names":["G1"]})") << "Me"
        << "Me";
    // The groups are joined with a comma and a space and follow the name without a gap: "N" with
    // G1 and G2 gives "N(G1, G2)".
    QTest::newRow("another member with groups")
        << json(R"({"sequence":1,"actor_id":"U1","actor_first_name":"N","actor_group_names":["G1","G2"]})") << "N"
        << "N(G1, G2)";
    QTest::newRow("another member without groups")
        << json(R"({"sequence":1,"actor_id":"U1","actor_first_name":"Ann"})") << "Ann"
        << "Ann";
    // A first name that is present but empty counts as missing, so the last name is used.
    QTest::newRow("last name when no first name")
        << json(R"({"sequence":1,"actor_id":"U1","actor_first_name":"","actor_last_name":"Li"})") << "Li"
        << "Li";
    QTest::newRow("full name next")
        << json(R"({"sequence":1,"actor_id":"U1","actor_name":"Ann Li"})") << "Ann Li"
        << "Ann Li";
    QTest::newRow("e-mail only") << json(R"({"sequence":1,"actor_id":"U1","actor_email":"ann@x.test"})")
                                 << "ann@x.test"
                                 << "ann@x.test";
    // For a group the group name wins over the first name "x" that the feed also carries; the
    // groups the actor belongs to are still added.
    QTest::newRow("group actor by its group name")
        << json(R"({"sequence":1,"actor_id":"G9","actor_first_name":"x",
                    "actor":{"id":"G9","is_group":true,"group_name":"Design"},"actor_group_names":["Org"]})")
        << "Design"
        << "Design(Org)";
    QTest::newRow("team actor by its group name")
        << json(R"({"sequence":1,"actor_id":"T1","actor":{"id":"T1","is_team":true,"group_name":"Sales"}})")
        << "Sales"
        << "Sales";
    // Names come from users and may hold placeholder characters or markup. Putting "%2 %@" through
    // a second round of argument replacement would damage it, so the text must come out unchanged.
    QTest::newRow("outside text as it stands")
        << json(R"({"sequence":1,"actor_id":"U1","actor_first_name":"%2 %@","actor_group_names":["<b>%1$@</b>"]})")
        << "%2 %@"
        << "%2 %@(<b>%1$@</b>)";
    // Without a name the groups are left out too; the result is "" and not "(G1)".
    QTest::newRow("nothing known") << json(R"({"sequence":1,"actor_id":"U1","actor_group_names":["G1"]})") << ""
                                   << "";
}

void tst_CObjectFeedConversation::actorNames()
{
    QFETCH(QJsonObject, feed);
    QFETCH(QString, withoutGroup);
    QFETCH(QString, withGroups);
    const CObjectFeedPtr f = CObjectFeed::fromJson(feed, "B1");
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f), withGroups);
    // An unknown name is an empty string but never a null one. Comparing with "" alone might not
    // tell the two apart.
    QVERIFY(!CObjectFeedConversation::actionActorFirstName(f).isNull());
    // Asked after the form with groups, so a cache shared between the two forms would show up here
    // as a name with brackets.
    QCOMPARE(CObjectFeedConversation::actionActorFirstNameWithoutGroup(f), withoutGroup);
}

void tst_CObjectFeedConversation::namesAreCachedOnceKnown()
{
    const CObjectFeedPtr f = feed(R"({"sequence":1,"actor_id":"U1","actor_first_name":"Ann","actor_group_names":["G"],
                                      "effected_user":{"id":"U2","first_name":"Bo"}})");
    // These first calls work out the names and store them on the feed; the checks after the change
    // below rely on that.
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f), "Ann(G)");
    QCOMPARE(CObjectFeedConversation::actionActorFirstNameWithoutGroup(f), "Ann");
    QCOMPARE(CObjectFeedConversation::actionEffectUserFirstName(f), "Bo");
    // The two actor forms are stored under separate keys as attached values of the feed.
    QCOMPARE(f->attachedValue(CObjectFeedConversation::kActionActorFirstNameKey).toString(), "Ann(G)");
    QCOMPARE(f->attachedValue(CObjectFeedConversation::kActionActorFirstNameWithoutGroupKey).toString(), "Ann");

    // Later changes do not reach a feed that already has its names.
    f->applyJson(json(R"({"actor_first_name":"Zed","actor_group_names":[],"effected_user":{"id":"U2","first_name":"Cy"}})"),
                 nullptr);
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f), "Ann(G)");
    QCOMPARE(CObjectFeedConversation::actionActorFirstNameWithoutGroup(f), "Ann");
    QCOMPARE(CObjectFeedConversation::actionEffectUserFirstName(f), "Bo");
}

// An empty result must not be stored. Feeds can be completed by later JSON, and a cached "" would
// hide the name for good.
void tst_CObjectFeedConversation::emptyNameIsAskedAgain()
{
    const CObjectFeedPtr f = feed(R"({"sequence":1,"actor_id":"U1"})");
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f), "");
    // An invalid QVariant means that nothing was stored, which differs from a stored empty string.
    QVERIFY(!f->attachedValue(CObjectFeedConversation::kActionActorFirstNameKey).isValid());
    f->applyJson(json(R"({"actor_first_name":"Ann"})"), nullptr);
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f), "Ann");
    QCOMPARE(CObjectFeedConversation::actionActorFirstNameWithoutGroup(f), "Ann");
}

void tst_CObjectFeedConversation::effectUserName_data()
{
    QTest::addColumn<QJsonObject>("feed");
    QTest::addColumn<QString>("name");
    // The first name is preferred over the e-mail, which serves only when no name is given, as in
    // the third row.
    QTest::newRow("first name") << json(R"({"sequence":1,"effected_user":{"id":"U2","first_name":"Bo","email":"b@x"}})")
                                << "Bo";
    QTest::newRow("last name") << json(R"({"sequence":1,"effected_user":{"id":"U2","last_name":"Li"}})") << "Li";
    QTest::newRow("e-mail") << json(R"({"sequence":1,"effected_user":{"id":"U2","email":"b@x"}})") << "b@x";
    QTest::newRow("group") << json(R"({"sequence":1,"effected_user":{"id":"G","is_group":true,"group_name":"Ops"}})")
                           << "Ops";
    // Without a single effected_user, the first entry of the effected_users list supplies the
    // name.
    QTest::newRow("first of the list") << json(R"({"sequence":1,"effected_users":[{"id":"U3","first_name":"Cy"}]})")
                                       << "Cy";
    QTest::newRow("nobody") << json(R"({"sequence":1})") << "";
}

void tst_CObjectFeedConversation::effectUserName()
{
    QFETCH(QJsonObject, feed);
    QFETCH(QString, name);
    QCOMPARE(CObjectFeedConversation::actionEffectUserFirstName(CObjectFeed::fromJson(feed, "B1")), name);
}

void tst_CObjectFeedConversation::invitedNames()
{
    // Four entries give three names: the group by its group name, U1 by e-mail because its first
    // name is empty, and U3 by first name. U2 has nothing to show and is left out rather than
    // adding an empty entry.
    const CObjectFeedPtr invite = feed(R"({"sequence":1,"type":502,"effected_users":[
        {"id":"G","is_group":true,"group_name":"Design"},{"id":"U1","first_name":"","email":"li@x"},
        {"id":"U2"},{"id":"U3","first_name":"Bo","access_type":200}]})");
    QCOMPARE(CObjectFeedConversation::actionEffectUserFirstNameArray(invite), QStringList({"Design", "li@x", "Bo"}));
    // A feed of type 505 gives an empty list even though it holds a user with a name.
    QCOMPARE(CObjectFeedConversation::actionEffectUserFirstNameArray(feed(R"({"sequence":1,"type":505,
        "effected_users":[{"id":"U3","first_name":"Bo"}]})")),
             QStringList());
    QCOMPARE(CObjectFeedConversation::actionEffectUserAccessType(feed(R"({"sequence":1,"type":506,
        "effected_user":{"id":"U3","access_type":100}})")),
             100);
    // With no affected user the access type is 0.
    QCOMPARE(CObjectFeedConversation::actionEffectUserAccessType(feed(R"({"sequence":1,"type":506})")), 0);
}

void tst_CObjectFeedConversation::classification_data()
{
    QTest::addColumn<QJsonObject>("feed");
    // The names of the checks that must hold, separated by spaces and in the order in which
    // classification() tries them. A check that is missing here is expected to be false.
    QTest::addColumn<QString>("kinds");

    QTest::newRow("text comment") << json(R"({"sequence":1,"type":102,"board_comment":{"text":"Hi"}})")
                                  << "boardComment text binder";
    // Both comments have type 102; has_media decides between audio and text.
    QTest::newRow("audio comment") << json(R"({"sequence":1,"type":102,"board_comment":{"has_media":true}})")
                                   << "boardComment audio binder";
    QTest::newRow("annotation") << json(R"({"sequence":1,"type":230})") << "annotation page";
    QTest::newRow("page comment") << json(R"({"sequence":1,"type":260})") << "pageComment page";
    QTest::newRow("invited") << json(R"({"sequence":1,"type":502})") << "binder";
    QTest::newRow("viewed") << json(R"({"sequence":1,"type":1})") << "page";
    QTest::newRow("deleted page") << json(R"({"sequence":1,"type":250})") << "page";
    // The page's vector_length of 42 is expected back as the note's length, hence "note42". This
    // row gives the page both as "page" and in "pages".
    QTest::newRow("clip page") << json(R"({"sequence":1,"type":200,"page":{"sequence":3,"type":70,"vector_length":42},"pages":[{"sequence":3,"type":70}]})")
                               << "page pagePlayable playable note42";
    QTest::newRow("link page") << json(R"({"sequence":1,"type":200,"page":{"sequence":3,"type":60,"url":"https://x.test"}})")
                               << "page web";
    QTest::newRow("whiteboard page") << json(R"({"sequence":1,"type":200,"page":{"sequence":3,"type":0}})")
                                     << "page drawable";
    // A type that fits none of the checks gives an empty list.
    QTest::newRow("to-do") << json(R"({"sequence":1,"type":608})") << "";
}

void tst_CObjectFeedConversation::classification()
{
    QFETCH(QJsonObject, feed);
    QFETCH(QString, kinds);
    using namespace CObjectFeedConversation;
    const CObjectFeedPtr f = CObjectFeed::fromJson(feed, "B1");
    QStringList found;
    // Collecting names instead of verifying each check by itself makes a failure show the first
    // name that is wrong or missing, and proves the negative cases as well.
    const auto note = [&](bool yes, const char* name) {
        if (yes)
            found << QString::fromLatin1(name);
    };
    note(isBoardComment(f), "boardComment");
    note(isTextContent(f), "text");
    note(isAudioContent(f), "audio");
    note(isAnnotation(f), "annotation");
    note(isPageComment(f), "pageComment");
    note(isBinderLevel(f), "binder");
    note(isPageLevel(f), "page");
    note(isPagePlayable(f), "pagePlayable");
    note(isPlayableFeed(f), "playable");
    // The length is read only for a note and joined to the word, so one entry covers both the
    // check and the number.
    if (isPlenzoNote(f))
        found << QStringLiteral("note%1").arg(getPlenzoNoteMediaLeng(f));
    // The entry appears only when the address is right too; a web page with a wrong address would
    // be missing from the list.
    note(isWebURL(f) && getWebPageURL(f) == QUrl("https://x.test"), "web");
    note(isDrawable(f), "drawable");
    // Skipping empty parts turns an empty cell into an empty list. Otherwise split would give one
    // empty string and the row without kinds would fail.
    QCOMPARE(found, kinds.split(' ', Qt::SkipEmptyParts));
}

void tst_CObjectFeedConversation::playableFeedUrl()
{
    // The first page is not playable, so the address has to come from the second: the search must
    // go through the whole list.
    const CObjectFeedPtr video = feed(R"({"sequence":1,"type":200,"pages":[{"sequence":2,"type":10},
        {"sequence":3,"type":30,"vector_url":"https://x.test/v.mp4"}]})");
    QVERIFY(CObjectFeedConversation::isPlayableFeed(video));
    QCOMPARE(CObjectFeedConversation::getPlayableFeedURL(video), QUrl("https://x.test/v.mp4"));

    const CObjectFeedPtr recorded = feed(R"({"sequence":1,"type":260,
        "page_comment":{"has_media":true,"media_size":12,"media_url":"https://x.test/c.m4a"}})");
    QVERIFY(CObjectFeedConversation::isPlayableFeed(recorded));
    QCOMPARE(CObjectFeedConversation::getPlayableFeedURL(recorded), QUrl("https://x.test/c.m4a"));

    // has_media alone is not enough: with neither size nor address there is nothing to play.
    const CObjectFeedPtr emptyMedia = feed(R"({"sequence":1,"type":260,"page_comment":{"has_media":true}})");
    QVERIFY(!CObjectFeedConversation::isPlayableFeed(emptyMedia));
    // A feed without media gives an empty address.
    QVERIFY(CObjectFeedConversation::getPlayableFeedURL(feed(R"({"sequence":1,"type":102})")).isEmpty());
}

void tst_CObjectFeedConversation::distinctPages()
{
    // Sequences 4, 4, 5, 4 leave two pages. The last 4 does not follow directly on another 4, so
    // comparing neighbours would count three.
    const CObjectFeedPtr f = feed(R"({"sequence":1,"type":1,"pages":[{"sequence":4},{"sequence":4},{"sequence":5},
        {"sequence":4}]})");
    QCOMPARE(CObjectFeedConversation::distinctPages(f).size(), 2);
    // Pages not numbered yet are told apart by object.
    QCOMPARE(CObjectFeedConversation::distinctPages(feed(R"({"sequence":1,"pages":[{"sequence":0},{"sequence":0}]})"))
                 .size(),
             2);
}

void tst_CObjectFeedConversation::pageCreateSubType_data()
{
    QTest::addColumn<QJsonObject>("feed");
    // The number expected from getFeedPageCreateSubType. In this table isDisableImage holds
    // exactly for 5 and 6, while isNewPage holds for every 1 and also for the feed of type 201,
    // whose number is 0.
    QTest::addColumn<uint>("subType");
    QTest::addColumn<QString>("kinds");

    QTest::newRow("not a page feed") << json(R"({"sequence":1,"type":201,"page":{"sequence":2}})") << 0u << "newPage";
    QTest::newRow("page, no resource") << json(R"({"sequence":1,"type":200,"page":{"sequence":2}})") << 1u
                                       << "newPage";
    QTest::newRow("nothing") << json(R"({"sequence":1,"type":200})") << 0u << "";
    // The upper-case extension must still be taken as an image. With its page present, the feed
    // counts as a new page.
    QTest::newRow("image with page")
        << json(R"({"sequence":1,"type":200,"resource_name":"a.PNG","page":{"sequence":2}})") << 1u << "newPage";
    // Same kind of image, but only the "pages" list is filled: the result is 0, against 2 in the
    // row below where there are no pages at all.
    QTest::newRow("image, binder has pages")
        << json(R"({"sequence":1,"type":200,"resource_name":"a.jpg","pages":[{"sequence":2}]})") << 0u << "";
    QTest::newRow("image without pages") << json(R"({"sequence":1,"type":200,"resource_name":"a.jpg"})") << 2u << "";
    QTest::newRow("document failed")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":40})") << 6u
        << "disableImage";
    // The total of 2 is matched by two listed pages, so the document is complete and gives 5.
    QTest::newRow("document converted")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":30,
                   "resource_total_pages":2,"pages":[{"sequence":2},{"sequence":3}]})")
        << 5u << "disableImage";
    // Only one of three pages is there, so the result stays 0 until the rest arrive.
    QTest::newRow("document pages still coming")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":20,
                   "resource_total_pages":3,"pages":[{"sequence":2}]})")
        << 0u << "";
    QTest::newRow("document without page count")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":20})") << 0u << "";
    QTest::newRow("document other status")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":10})") << 4u << "";
    // For an extension that is neither image nor document, a resource_sequence decides: 5 with it,
    // 4 without it as in the next row.
    QTest::newRow("other file numbered")
        << json(R"({"sequence":1,"type":200,"resource_name":"r.zzq","resource_sequence":9})") << 5u << "disableImage";
    QTest::newRow("other file") << json(R"({"sequence":1,"type":200,"resource_name":"r.zzq"})") << 4u << "";
}

void tst_CObjectFeedConversation::pageCreateSubType()
{
    QFETCH(QJsonObject, feed);
    QFETCH(uint, subType);
    QFETCH(QString, kinds);
    const CObjectFeedPtr f = CObjectFeed::fromJson(feed, "B1");
    QCOMPARE(CObjectFeedConversation::getFeedPageCreateSubType(f), subType);
    // The flags are asked on the same feed after its sub type, so whatever that call stored must
    // not change them.
    QCOMPARE(CObjectFeedConversation::isNewPage(f), kinds.contains("newPage"));
    QCOMPARE(CObjectFeedConversation::isDisableImage(f), kinds.contains("disableImage"));
}

void tst_CObjectFeedConversation::firstSubTypeIsKept()
{
    const CObjectFeedPtr f = feed(R"({"sequence":1,"type":200,"resource_name":"r.pdf","resource_convert_status":10})");
    // The first request stores its result, 4, as the old sub type. The later status 40 changes the
    // current sub type to 6 but must leave the stored one alone, so that the two can be compared.
    QCOMPARE(CObjectFeedConversation::getFeedPageCreateSubType(f), 4u);
    QCOMPARE(CObjectFeedConversation::oldFeedSubType(f), 4u);
    f->applyJson(json(R"({"resource_convert_status":40})"), nullptr);
    QCOMPARE(CObjectFeedConversation::getFeedPageCreateSubType(f), 6u);
    QCOMPARE(CObjectFeedConversation::oldFeedSubType(f), 4u);
}

void tst_CObjectFeedConversation::actionDescription_data()
{
    QTest::addColumn<QJsonObject>("feed");
    QTest::addColumn<QString>("line");
    // Every row shares the actor Ann. "fields" is the inside of a JSON object without braces; it
    // must not be empty, because a comma stands before it.
    const auto row = [](const char* name, const char* fields, const char* line) {
        const QByteArray text = QByteArray(R"({"sequence":1,"actor_id":"U1","actor_first_name":"Ann",)") + fields + "}";
        QTest::newRow(name) << json(text) << QString::fromUtf8(line);
    };
    row("joined", R"("type":500)", "Ann joined this topic.");
    // The invited are listed with commas, each by the best name known: the group name for Ops and
    // the e-mail for U2.
    row("invited", R"("type":502,"effected_users":[{"id":"G","is_group":true,"group_name":"Ops"},{"id":"U2","email":"b@x"}])",
        "Ann invited Ops, b@x to join this topic.");
    row("invited nobody", R"("type":502)", "Ann ");
    row("cancelled", R"("type":504,"effected_user":{"id":"U2","first_name":"Bo"})", "Ann cancelled the invitation to Bo.");
    row("removed", R"("type":505,"effected_user":{"id":"U2","first_name":"Bo"})", "Ann removed Bo from this topic.");
    // Access type 200 is worded as "editor".
    row("role editor", R"("type":506,"effected_user":{"id":"U2","first_name":"Bo","access_type":200})",
        "Ann changed Bo's role to editor.");
    row("created", R"("type":100)", "Ann created this topic.");
    // The board name holds a placeholder and a percent sign, which must reach the line unchanged.
    row("renamed", R"("type":101,"board_name":"%@ 100%")", "Ann renamed this topic to %@ 100%.");
    row("renamed without name", R"("type":101)", "Ann topic renamed.");
    row("upload failed", R"("type":200,"resource_name":"r.pdf","resource_convert_status":40)", "Ann failed to upload r.pdf.");
    row("note", R"("type":200,"page":{"sequence":2,"type":70})", "Ann created a Plenzo Note");
    row("web link", R"("type":200,"page":{"sequence":2,"type":60})", "Ann added a web link");
    // A page title replaces the whole line, the actor's name included.
    row("titled page", R"("type":200,"page_title":"Roadmap","pages":[{"sequence":2}])", "Roadmap");
    row("untitled page", R"("type":201,"pages":[{"sequence":2}])", "Ann added a page");
    // One page reads "a page", as in the row above, while two or more are given as a number.
    row("pages", R"("type":201,"pages":[{"sequence":2},{"sequence":3}])", "Ann added 2 pages");
    row("annotated", R"("type":230)", "Ann annotated a page");
    row("removed pages", R"("type":250,"pages":[{"sequence":2},{"sequence":3},{"sequence":4}])", "Ann removed 3 pages.");
    // With no list of pages to count, the singular wording is used.
    row("removed a page", R"("type":250)", "Ann removed a page.");
    row("video comment", R"("type":260,"page_comment":{"has_media":true})", "Ann recorded a video");
    row("deleted comment", R"("type":260,"page_comment":{"is_deleted":true})", "Ann deleted a comment");
    row("page comment", R"("type":260)", "Ann commented on a page.");
    row("chat message", R"("type":102)", "Ann viewed a page");
    row("viewed pages", R"("type":1,"pages":[{"sequence":2},{"sequence":3}])", "Ann viewed 2 pages");
}

void tst_CObjectFeedConversation::actionDescription()
{
    QFETCH(QJsonObject, feed);
    QFETCH(QString, line);
    QCOMPARE(CObjectFeedConversation::actionDescription(CObjectFeed::fromJson(feed, "B1")), line);
}

void tst_CObjectFeedConversation::localState()
{
    using namespace CObjectFeedConversation;
    const CObjectFeedPtr f = feed(R"({"sequence":1})");
    // Reading before anything was set must give the defaults: false, an empty path or 0.
    QVERIFY(!isRecording(f));
    QVERIFY(recouseLocalSavePath(f).isEmpty());
    QVERIFY(!isLocalDownload(f));
    QCOMPARE(loacalDownloadProgress(f), 0u);
    QCOMPARE(oldFeedSubType(f), 0u);

    setRecording(f, true);
    setRecouseLocalSavePath(f, "/tmp/a b");
    setIsLocalDownload(f, true);
    // 5000000000 is above 4294967295, the largest 32-bit unsigned value, so a progress cut to 32
    // bits would come back different.
    setLoacalDownloadProgress(f, 5000000000ull);
    setOldFeedSubType(f, 6);
    QVERIFY(isRecording(f));
    QCOMPARE(recouseLocalSavePath(f), "/tmp/a b");
    QVERIFY(isLocalDownload(f));
    QCOMPARE(loacalDownloadProgress(f), 5000000000ull);
    QCOMPARE(oldFeedSubType(f), 6u);
    // The state belongs to that feed object only.
    QVERIFY(!isRecording(feed(R"({"sequence":1})")));
}

void tst_CObjectFeedConversation::offlineUploadGoesToTheListOwner()
{
    const CObjectFeedPtr f = feed(R"({"sequence":1,"upload_uuid":"UU-1"})");
    // Without a list owner there is nobody to take the upload, and the call reports failure.
    QVERIFY(!CObjectFeedConversation::uploadBoardResourceOffline(f, "/tmp/x.png", "x.png"));

    FeedListOwner owner;
    f->feedlist_view = &owner;
    QVERIFY(CObjectFeedConversation::uploadBoardResourceOffline(f, "/tmp/x.png", "x.png"));
    // The path, tag and upload_uuid of the feed arrive in this order. This feed has no board
    // object, so a null board is passed on.
    QCOMPARE(owner.calls, QStringList{"/tmp/x.png|null|x.png|UU-1"});
    // A successful upload also records the path on the feed.
    QCOMPARE(f->filePath(), "/tmp/x.png");

    owner.answer = 0;
    // When the owner answers 0, the call fails and the feed must keep the path of the earlier
    // success.
    QVERIFY(!CObjectFeedConversation::uploadBoardResourceOffline(f, "/tmp/y.png", "y.png"));
    QCOMPARE(f->filePath(), "/tmp/x.png");

    // An owner that does not take uploads.
    QObject other;
    f->feedlist_view = &other;
    // Must come before the call that causes the warning. The test also fails if the message does
    // not appear, which proves that the call by name was really tried.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    QVERIFY(!CObjectFeedConversation::uploadBoardResourceOffline(f, "/tmp/y.png", "y.png"));
}

void tst_CObjectFeedConversation::coverImage()
{
    QTemporaryDir dir;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(dir.filePath("c.png")));
    // Built as a QJsonObject rather than as text, so that special characters in the temporary path
    // need no escaping.
    const auto withThumbnail = [](const QString& path) {
        return CObjectFeed::fromJson(QJsonObject{{"sequence", 1}, {"board_thumbnail", path}}, "B1");
    };
    // The default picture would also be a valid image, so the size of 4 by 4 is what shows that
    // the file was read.
    QCOMPARE(CObjectFeedConversation::binderCoverImage(withThumbnail(dir.filePath("c.png"))).size(), QSize(4, 4));
    // A path that cannot be read gives nothing; the default is only for no path at all.
    QVERIFY(CObjectFeedConversation::binderCoverImage(withThumbnail(dir.filePath("gone.png"))).isNull());
    QCOMPARE(CObjectFeedConversation::binderCoverImage(feed(R"({"sequence":1})")),
             Bundle::image("ravelo_homedefaultthumbimage"));

    // Here the picture comes from the "background" of a page in the list, not from the board's
    // thumbnail.
    const CObjectFeedPtr withPage = CObjectFeed::fromJson(
        QJsonObject{{"sequence", 1}, {"pages", QJsonArray{QJsonObject{{"sequence", 2}, {"background", dir.filePath("c.png")}}}}},
        "B1");
    QCOMPARE(CObjectFeedConversation::pageImage(withPage).size(), QSize(4, 4));
    // Unlike the cover, a missing page image has no default and gives a null image.
    QVERIFY(CObjectFeedConversation::pageImage(feed(R"({"sequence":1})")).isNull());
}

QTEST_MAIN(tst_CObjectFeedConversation)
#include "tst_CObjectFeedConversation.moc"
