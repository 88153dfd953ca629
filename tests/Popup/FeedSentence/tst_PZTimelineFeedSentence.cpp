// The sentence after the actor's name in a timeline row, for every feed type.
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Popup/PZTimelineFeedSentence.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Aborts on malformed text. Otherwise a typo in a fixture would give an empty object, which could
// pass unnoticed in the rows that expect an empty sentence.
QJsonObject json(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", text.constData(), qPrintable(error.errorString()));
    return doc.object();
}

const char* const kMe = R"({"id":"U0","first_name":"Me","is_myself":true})";
const char* const kAnn = R"({"id":"U1","first_name":"Ann"})";
const char* const kBo = R"({"id":"U2","first_name":"Bo"})";

// The chat flag becomes is_private, which together with the number of members decides the wording
// of several sentences. By default there are two members, the current user and one other.
CUserBoardPtr binder(bool chat, QList<const char*> members = {kMe, kAnn})
{
    QByteArray list;
    // The comma goes in front of each member but the first, so one member or none still gives
    // valid JSON.
    for (const char* m : members)
        list += (list.isEmpty() ? "" : ",") + QByteArray(m);
    return CUserBoard::fromJson(json("{\"id\":\"B1\",\"is_private\":" + QByteArray(chat ? "true" : "false")
                                     + ",\"members\":[" + list + "]}"));
}

// Both boards are built during static initialization, before main, so CUserBoard::fromJson has to
// work without an application object.
const CUserBoardPtr kTopic = binder(false);
const CUserBoardPtr kChat = binder(true);

}  // namespace

class tst_PZTimelineFeedSentence : public QObject {
    Q_OBJECT

private slots:
    void sentence_data();
    void sentence();
    void outsideTextIsLiteral_data();
    void outsideTextIsLiteral();
    void actorNamesBeforeTheSentence_data();
    void actorNamesBeforeTheSentence();
    void effectUserFirstName();
};

void tst_PZTimelineFeedSentence::sentence_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<CUserBoardPtr>("board");
    QTest::addColumn<QString>("sentence");

    // Adds the sequence that each feed carries and leaves the body to the row. The text is parsed
    // only in the test function, so a bad fixture stops the run there and not here.
    const auto row = [](const char* name, const QByteArray& body, const CUserBoardPtr& board, const QString& text) {
        QTest::newRow(name) << QByteArray("{\"sequence\":7," + body + "}") << board << text;
    };

    row("1 one page", R"("type":1,"pages":[{"sequence":3}])", kTopic, "viewed page");
    // Pages are counted by distinct sequence: three entries of page 3 are one page and give the
    // singular wording.
    row("1 the same page thrice", R"("type":1,"pages":[{"sequence":3},{"sequence":3},{"sequence":3}])", kTopic,
        "viewed page");
    // Sequences 3, 4 and 3 are two distinct pages, hence the 2. The plural form ends in a full
    // stop and the singular does not, and the comparison is exact.
    row("1 two pages", R"("type":1,"pages":[{"sequence":3},{"sequence":4},{"sequence":3}])", kTopic,
        "viewed 2 pages.");
    // With no page list the singular wording is used, not a count of 0.
    row("1 no pages", R"("type":1)", kTopic, "viewed page");
    row("100 topic", R"("type":100,"actor_id":"U1")", kTopic, "created this topic.");
    // For a chat the number of members decides. Exactly two make a plain chat, while three, or
    // just one as in the next row, make a group chat.
    row("100 group chat", R"("type":100,"actor_id":"U1")", binder(true, {kMe, kAnn, kBo}),
        "has started a new group chat.");
    row("100 one-member chat", R"("type":100,"actor_id":"U0")", binder(true, {kMe}), "has started a new group chat.");
    row("100 two-member chat", R"("type":100,"actor_id":"U1")", kChat, "has started a chat.");
    // With two members the other one is looked for. When both are the actor there is no other, and
    // the sentence is empty.
    row("100 two members, both the actor", R"("type":100,"actor_id":"U1")", binder(true, {kAnn, kAnn}), "");
    row("101", R"("type":101,"board_name":"Plans")", kTopic, "renamed this topic to Plans.");
    // An absent name is inserted as empty text, which leaves the full stop standing after a space.
    row("101 without name", R"("type":101)", kTopic, "renamed this topic to .");

    // One page type with its two expected sentences, with and without a file name in the feed.
    struct PageType {
        int type;
        const char* named;
        const char* plain;
    };
    // Types 50, 5 and -10 share the file wording. The last two show that a type without wording of
    // its own falls back to it, negative numbers included.
    const PageType pages[] = {
        {0, "added a whiteboard \"f.txt\".", "added a whiteboard."},
        {10, "added a photo \"f.txt\".", "added a photo."},
        {20, "added a note \"f.txt\".", "added a note."},
        {30, "added a video \"f.txt\".", "added a video."},
        {40, "added an audio \"f.txt\".", "added an audio."},
        {60, "added a link \"f.txt\".", "added a link."},
        {70, "recorded a video clip \"f.txt\".", "recorded a video clip."},
        {50, "added a file \"f.txt\".", "added a file."},
        {5, "added a file \"f.txt\".", "added a file."},
        {-10, "added a file \"f.txt\".", "added a file."},
    };
    // Feed types 200 and 201 must read alike, so each page type is tried with both, named and
    // unnamed: 2 * 10 * 2 = 40 rows.
    for (int feedType : {200, 201}) {
        for (const PageType& p : pages) {
            const QByteArray page = "\"original_page\":{\"sequence\":9,\"type\":" + QByteArray::number(p.type) + "}";
            const QByteArray type = "\"type\":" + QByteArray::number(feedType);
            QTest::newRow(qPrintable(QStringLiteral("%1 page %2 named").arg(feedType).arg(p.type)))
                << QByteArray("{\"sequence\":7," + type + "," + page + ",\"file_name\":\"f.txt\"}") << kTopic
                << QString::fromUtf8(p.named);
            QTest::newRow(qPrintable(QStringLiteral("%1 page %2 unnamed").arg(feedType).arg(p.type)))
                << QByteArray("{\"sequence\":7," + type + "," + page + "}") << kTopic << QString::fromUtf8(p.plain);
        }
    }
    // Without a source page the wording is that of a file. It must not be taken for page type 0,
    // which would give a whiteboard.
    row("200 no source page", R"("type":200,"file_name":"f.txt")", kTopic, "added a file \"f.txt\".");
    row("201 no source page, no name", R"("type":201)", kTopic, "added a file.");

    row("230", R"("type":230)", kTopic, "annotated a page.");
    row("240 named", R"("type":240,"file_name":"n")", kTopic, "updated a Note \"n\".");
    row("240", R"("type":240)", kTopic, "updated a Note.");
    row("250 named", R"("type":250,"file_name":"n")", kTopic, "deleted a file \"n\".");
    row("250", R"("type":250)", kTopic, "deleted a file.");
    // The media flag of the comment picks this wording. A text comment, or no comment object at
    // all, gives the general one.
    row("260 media", R"("type":260,"page_comment":{"has_media":true})", kTopic, "recorded a video.");
    row("260 text", R"("type":260,"page_comment":{"text":"ok"})", kTopic, "commented on a page.");
    row("260 no comment", R"("type":260)", kTopic, "commented on a page.");
    row("270 named", R"("type":270,"file_name":"n")", kTopic, "renamed a file to \"n\".");
    row("270", R"("type":270)", kTopic, "renamed a file.");
    // Types 271 and 250 have the same sentences, so the text alone does not tell them apart.
    row("271 named", R"("type":271,"file_name":"n")", kTopic, "deleted a file \"n\".");
    row("271", R"("type":271)", kTopic, "deleted a file.");
    row("272 named", R"("type":272,"file_name":"n")", kTopic, "moved a file \"n\".");
    row("272", R"("type":272)", kTopic, "moved a file.");
    row("300", R"("type":300)", kTopic, "sent a message via email.");

    row("500 chat", R"("type":500)", kChat, "joined this chat.");
    row("500 topic", R"("type":500)", kTopic, "joined this topic.");
    // A null board is allowed and reads as a topic, so the board must be checked before its chat
    // flag is read.
    row("500 no binder", R"("type":500)", nullptr, "joined this topic.");
    row("501 chat", R"("type":501)", kChat, "left this chat.");
    row("501 topic", R"("type":501)", kTopic, "left this topic.");
    // Covers the sources of a name: group, last name, team and e-mail. U6 has none of them and is
    // dropped together with its separator, so five users give four names.
    const char* invited = R"("type":502,"effected_users":[{"id":"G1","is_group":true,"group_name":"Design"},
        {"id":"U5","first_name":"","last_name":"Li"},{"id":"U6"},{"id":"T1","is_team":true,"group_name":"Ops"},
        {"id":"U7","email":"x@y.test"}])";
    row("502 chat", invited, kChat, "invited Design, Li, Ops, x@y.test to join this chat.");
    row("502 topic", invited, kTopic, "invited Design, Li, Ops, x@y.test to join this topic.");
    // With nobody to name, the whole sentence is dropped instead of reading "invited  to join". A
    // list of users without names counts as nobody too.
    row("502 nobody", R"("type":502,"effected_users":[])", kChat, "");
    row("502 only nameless", R"("type":502,"effected_users":[{"id":"U6"},{"id":"U8"}])", kTopic, "");
    row("503 chat", R"("type":503)", kChat, "declined to join this chat.");
    row("503 topic", R"("type":503)", kTopic, "declined to join this topic.");
    row("504", R"("type":504,"effected_user":{"id":"U5","first_name":"Bo"})", kTopic, "cancelled the invitation to Bo.");
    // The affected user has no first name here, so the last name is used. In the topic row only an
    // e-mail is there to stand in.
    row("505 chat", R"("type":505,"effected_user":{"id":"U5","last_name":"Li"})", kChat, "removed Li from this chat.");
    row("505 topic", R"("type":505,"effected_user":{"id":"U5","email":"li@x.test"})", kTopic,
        "removed li@x.test from this topic.");
    // Access type 100 reads as viewer and 200 as editor. 300 gets no role word, so that sentence
    // ends after "role".
    row("506 viewer", R"("type":506,"effected_user":{"id":"U5","first_name":"Bo","access_type":100})", kTopic,
        "changed Bo's role to viewer.");
    row("506 editor", R"("type":506,"effected_user":{"id":"U5","first_name":"Bo","access_type":200})", kTopic,
        "changed Bo's role to editor.");
    row("506 owner", R"("type":506,"effected_user":{"id":"U5","first_name":"Bo","access_type":300})", kTopic,
        "changed Bo's role.");
    // Unlike the invitation, a role change without a user still gives a sentence, with nothing in
    // the place of the name.
    row("506 nobody", R"("type":506)", kTopic, "changed 's role.");

    row("600", R"("type":600)", kTopic, "added a to-do item.");
    // 601 gives no sentence although its neighbours 600 and 602 do. An empty result is the
    // expected answer here.
    row("601", R"("type":601)", kTopic, "");
    row("602", R"("type":602)", kTopic, "updated a to-do item.");
    row("603", R"("type":603)", kTopic, "deleted a to-do item.");
    row("604", R"("type":604,"effected_user":{"id":"U5","first_name":"Bo"})", kTopic, "assigned a to-do item to Bo.");
    // 605 and 607 end without a full stop, unlike the other to-do sentences, and the exact
    // comparison holds them to that.
    row("605", R"("type":605)", kTopic, "commented a to-do item");
    row("606", R"("type":606)", kTopic, "updated the attachment to a to-do item.");
    row("607", R"("type":607)", kTopic, "set due date to a to-do item");
    row("608", R"("type":608)", kTopic, "completed a to-do item.");
    row("609", R"("type":609)", kTopic, "reopened a to-do item.");
    // The to-do's name is not part of the sentence, even though the feed carries it.
    row("610", R"("type":610,"todo":{"sequence":1,"name":"Pay"})", kTopic, "is due.");
    row("700", R"("type":700,"folder_name":"Docs")", kTopic, "created a folder \"Docs\".");
    // Folder sentences keep the quotes around an empty name, whereas file sentences drop name and
    // quotes together.
    row("700 empty name", R"("type":700)", kTopic, "created a folder \"\".");
    row("701", R"("type":701,"folder_name":"Docs")", kTopic, "renamed a folder to \"Docs\".");
    row("702", R"("type":702,"folder_name":"Docs")", kTopic, "deleted a folder \"Docs\".");
    row("703", R"("type":703,"folder_name":"Docs")", kTopic, "deleted a folder \"Docs\".");
    // A chat comment gives no action sentence, even with text in it.
    row("102 comment", R"("type":102,"board_comment":{"text":"Hi"})", kChat, "");
    // Feed types that are not known give an empty string. There is no general wording to fall back
    // on, as there is for page types.
    row("unlisted 999", R"("type":999)", kTopic, "");
    row("unlisted 0", R"("type":0)", kTopic, "");
}

void tst_PZTimelineFeedSentence::sentence()
{
    QFETCH(QByteArray, feed);
    QFETCH(CUserBoardPtr, board);
    QFETCH(QString, sentence);
    const CObjectFeedPtr f = CObjectFeed::fromJson(json(feed), "B1");
    // Stops the row with a clear failure when the feed can't be built, before it is passed on.
    QVERIFY(f);
    QCOMPARE(PZTimelineFeedSentence::actionDescriptionWithFeedObject(f, board), sentence);
}

void tst_PZTimelineFeedSentence::outsideTextIsLiteral_data()
{
    // The names here hold placeholders of several formatting styles. Each must come out unchanged,
    // which fails if a name is ever used as a format or filled in before a later substitution.
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("sentence");
    // A "%2" inside a name is the risk with chained QString::arg() calls: a second arg() would
    // replace it with its own value.
    QTest::newRow("binder name with placeholders")
        << QByteArray(R"({"sequence":1,"type":101,"board_name":"%2 %@ %1$@ %d <b>x</b>"})")
        << "renamed this topic to %2 %@ %1$@ %d <b>x</b>.";
    QTest::newRow("file name with percent")
        << QByteArray(R"({"sequence":1,"type":200,"original_page":{"sequence":2,"type":10},"file_name":"100% %@.png"})")
        << "added a photo \"100% %@.png\".";
    // Markup is neither removed nor escaped. The sentence is plain text, and whoever shows it as
    // rich text has to escape it first.
    QTest::newRow("folder with HTML")
        << QByteArray(R"({"sequence":1,"type":700,"folder_name":"<script>%@</script>"})")
        << "created a folder \"<script>%@</script>\".";
    // The second name must not slip into the placeholder held by the first, so both appear side by
    // side, joined by a comma.
    QTest::newRow("invited names with placeholders")
        << QByteArray(R"({"sequence":1,"type":502,"effected_users":[{"id":"U1","first_name":"%@"},
                        {"id":"U2","first_name":"%2$@"}]})")
        << "invited %@, %2$@ to join this topic.";
    // Passed to a printf-like function as the format, %s and %n would read or write through
    // arguments that were not given.
    QTest::newRow("affected name with format")
        << QByteArray(R"({"sequence":1,"type":506,"effected_user":{"id":"U1","first_name":"%s%n","access_type":100}})")
        << "changed %s%n's role to viewer.";
}

void tst_PZTimelineFeedSentence::outsideTextIsLiteral()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, sentence);
    QCOMPARE(PZTimelineFeedSentence::actionDescriptionWithFeedObject(CObjectFeed::fromJson(json(feed), "B1"), kTopic),
             sentence);
}

void tst_PZTimelineFeedSentence::actorNamesBeforeTheSentence_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("line");
    // Signed out, the current user id is empty, so an empty actor id is the user.
    QTest::newRow("self") << QByteArray(R"({"sequence":1,"type":600,"actor_id":"","actor_first_name":"Me",
                                           "actor_group_names":["Staff"]})")
                          << "Me added a to-do item.";
    // For another member the groups follow the name in brackets with no space before them. The row
    // above leaves them out, because there the actor is the user.
    QTest::newRow("another member") << QByteArray(R"({"sequence":1,"type":608,"actor_id":"U1","actor_first_name":"Ann",
                                                     "actor_group_names":["Staff","Ops"]})")
                                    << "Ann(Staff, Ops) completed a to-do item.";
    // The name comes from the nested actor object, since the feed has no actor_first_name. A group
    // as actor gets no brackets.
    QTest::newRow("a group") << QByteArray(R"({"sequence":1,"type":502,"actor_id":"G1",
                                              "actor":{"id":"G1","is_group":true,"group_name":"Design"},
                                              "effected_users":[{"id":"U2","first_name":"Bo"}]})")
                             << "Design invited Bo to join this topic.";
}

void tst_PZTimelineFeedSentence::actorNamesBeforeTheSentence()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, line);
    const CObjectFeedPtr f = CObjectFeed::fromJson(json(feed), "B1");
    // The two parts come without spacing of their own, so the test adds the space that stands
    // between them in a row.
    QCOMPARE(CObjectFeedConversation::actionActorFirstName(f) + u' '
                 + PZTimelineFeedSentence::actionDescriptionWithFeedObject(f, kTopic),
             line);
}

void tst_PZTimelineFeedSentence::effectUserFirstName()
{
    // The feed has no type, as the name lookup is tested apart from any sentence.
    const auto name = [](const QByteArray& user) {
        return PZTimelineFeedSentence::actionEffectUserFirstNameWithFeedObject(
            CObjectFeed::fromJson(json("{\"sequence\":1,\"effected_user\":" + user + "}"), "B1"));
    };
    // For a group the group name wins, even when a first name is present.
    QCOMPARE(name(R"({"id":"G","is_group":true,"group_name":"Design","first_name":"x"})"), "Design");
    QCOMPARE(name(R"({"id":"U","first_name":"Ann","email":"a@x"})"), "Ann");
    // Without a first name the e-mail is preferred to the last name. The sentences above that show
    // a last name use users with no e-mail.
    QCOMPARE(name(R"({"id":"U","last_name":"Li","email":"a@x"})"), "a@x");
    // A feed without an affected user gives an empty string, which is how the role change above
    // comes to have a gap for the name.
    QVERIFY(PZTimelineFeedSentence::actionEffectUserFirstNameWithFeedObject(
                CObjectFeed::fromJson(json(R"({"sequence":1})"), "B1"))
                .isEmpty());
}

QTEST_MAIN(tst_PZTimelineFeedSentence)
#include "tst_PZTimelineFeedSentence.moc"
