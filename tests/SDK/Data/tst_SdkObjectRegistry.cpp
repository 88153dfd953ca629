// The identity map: one object per id, updated in place, detached on drop.
#include "SDK/SdkObjectRegistry.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Turns a JSON literal into the object the registry takes. The assertion catches a malformed
// literal in debug builds; where assertions are compiled out, such a literal becomes an empty
// object and the test fails later, on a less obvious check.
QJsonObject obj(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    Q_ASSERT(document.isObject());
    return document.object();
}

}  // namespace

// Each test builds its own registry, so no objects carry over between tests or between rows of a
// table. Identity is checked by comparing the pointers, not the contents: two objects with equal
// fields still count as different.
class tst_SdkObjectRegistry : public QObject {
    Q_OBJECT

private slots:
    void sameObjectPerId_data();
    void sameObjectPerId();
    void updateIsSeenByHolders();
    void membersAreSharedAcrossBindersObjects();
    void nestedFeedIsTheRegisteredFeed();
    void dropLeavesDetachedObject();
    void returningBinderGetsNewObjects();
    void unnumberedPagesAreNotShared();
    void otherBindersAreUntouchedByDrop();
    void contactsAndTeamsDrop();
    void attachedValues();
    void boardsRevisionMovesWithTheBinders_data();
    void boardsRevisionMovesWithTheBinders();
};

void tst_SdkObjectRegistry::sameObjectPerId_data()
{
    // The cls column picks the update method, and same tells whether the second JSON must reach
    // the object made by the first. Rows with true change or add a field, or spell the id
    // differently; rows with false change one part of the key.
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("same");

    QTest::newRow("board") << "board" << QByteArray(R"({"id":"B1"})") << QByteArray(R"({"id":"B1","name":"x"})") << true;
    QTest::newRow("other board") << "board" << QByteArray(R"({"id":"B1"})") << QByteArray(R"({"id":"B2"})") << false;
    QTest::newRow("contact") << "contact" << QByteArray(R"({"id":"U1"})") << QByteArray(R"({"id":"U1","name":"x"})") << true;
    QTest::newRow("team") << "group" << QByteArray(R"({"id":"T1"})") << QByteArray(R"({"id":"T1","name":"x"})") << true;
    QTest::newRow("member") << "member" << QByteArray(R"({"board_id":"B1","id":"U1"})") << QByteArray(R"({"board_id":"B1","id":"U1","name":"x"})") << true;
    // A member is keyed by binder and user together: U1 in B1 and U1 in B2 are two objects.
    QTest::newRow("member of other binder") << "member" << QByteArray(R"({"board_id":"B1","id":"U1"})") << QByteArray(R"({"board_id":"B2","id":"U1"})") << false;
    QTest::newRow("feed") << "feed" << QByteArray(R"({"board_id":"B1","sequence":4})") << QByteArray(R"({"board_id":"B1","sequence":4,"type":102})") << true;
    QTest::newRow("feed other sequence") << "feed" << QByteArray(R"({"board_id":"B1","sequence":4})") << QByteArray(R"({"board_id":"B1","sequence":5})") << false;
    // Feed sequences are counted per binder, so 4 in B1 and 4 in B2 must not collide.
    QTest::newRow("feed same sequence other binder") << "feed" << QByteArray(R"({"board_id":"B1","sequence":4})") << QByteArray(R"({"board_id":"B2","sequence":4})") << false;
    QTest::newRow("page") << "page" << QByteArray(R"({"board_id":"B1","sequence":2})") << QByteArray(R"({"board_id":"B1","sequence":2,"name":"x"})") << true;
    // The sequence may arrive as a number or as text: 2 and "2" must give the same key, or one
    // page would end up as two objects.
    QTest::newRow("page number as text") << "page" << QByteArray(R"({"board_id":"B1","sequence":2})") << QByteArray(R"({"board_id":"B1","sequence":"2"})") << true;
    QTest::newRow("todo") << "todo" << QByteArray(R"({"board_id":"B1","sequence":7})") << QByteArray(R"({"board_id":"B1","sequence":7,"name":"x"})") << true;
    QTest::newRow("todo other binder") << "todo" << QByteArray(R"({"board_id":"B1","sequence":7})") << QByteArray(R"({"board_id":"B3","sequence":7})") << false;
}

void tst_SdkObjectRegistry::sameObjectPerId()
{
    QFETCH(QString, cls);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, same);

    SdkObjectRegistry registry;
    const auto update = [&](const QByteArray& text, bool* created) -> SdkObjectPtr {
        const QJsonObject json = obj(text.constData());
        if (cls == QLatin1String("board"))
            return registry.updateBoard(json, created);
        if (cls == QLatin1String("contact"))
            return registry.updateContact(json, created);
        if (cls == QLatin1String("group"))
            return registry.updateGroup(json, created);
        if (cls == QLatin1String("member"))
            return registry.updateMember(json, {}, created);
        if (cls == QLatin1String("feed"))
            return registry.updateFeed(json, {}, created);
        if (cls == QLatin1String("page"))
            return registry.updatePage(json, {}, created);
        return registry.updateTodo(json, {}, created);
    };
    // Both flags start at the value opposite to the one expected when the row shares an object, so
    // an update that never writes them fails there. For rows with two objects, the second flag
    // already starts at the expected true.
    bool firstCreated = false;
    bool secondCreated = true;
    const SdkObjectPtr a = update(first, &firstCreated);
    const SdkObjectPtr b = update(second, &secondCreated);
    QVERIFY(a && b);
    QVERIFY(firstCreated);
    QCOMPARE(secondCreated, !same);
    // For "other board", B1 and B2 give two pointers, so a == b is false and matches the row.
    QCOMPARE(a == b, same);
}

void tst_SdkObjectRegistry::updateIsSeenByHolders()
{
    SdkObjectRegistry registry;
    // This pointer is kept across the next update, which must change the object behind it rather
    // than replace it: the unread count read through it goes from 1 to 5.
    const CUserBoardPtr held = registry.updateBoard(obj(R"({"id":"B1","name":"Old","unread":1})"));
    const CUserBoardPtr again = registry.updateBoard(obj(R"({"id":"B1","name":"New","unread":5})"));
    QCOMPARE(again.get(), held.get());
    QCOMPARE(held->getBoardName(), QStringLiteral("New"));
    QCOMPARE(held->getUnreadFeedCount(), 5);
    QCOMPARE(registry.board(QStringLiteral("B1")).get(), held.get());
    // Two updates with one id leave a single entry in the list.
    QCOMPARE(registry.boards().size(), 1);
}

void tst_SdkObjectRegistry::membersAreSharedAcrossBindersObjects()
{
    SdkObjectRegistry registry;
    // The nested member has no board_id; it is filed under the binder that contains it, which is
    // why the lookup by B1 and U1 below finds it.
    const CUserBoardPtr board = registry.updateBoard(obj(R"({"id":"B1","members":[{"id":"U1","name":"Ann"}]})"));
    // The actor is a member of the feed's binder, so this JSON updates the U1 already created
    // through the member list. It brings the online flag, which the binder's JSON did not have.
    const CObjectFeedPtr feed = registry.updateFeed(obj(R"({"board_id":"B1","sequence":3,"actor":{"id":"U1","online":true}})"));
    QCOMPARE(feed->getActor().get(), board->getBoardMembers().first().get());
    // The feed's view of the member updated the one member object.
    QVERIFY(board->getBoardMembers().first()->isUserOnline());
    QCOMPARE(registry.member(QStringLiteral("B1"), QStringLiteral("U1")).get(), feed->getActor().get());
    QCOMPARE(feed->getBoard().get(), board.get());
}

void tst_SdkObjectRegistry::nestedFeedIsTheRegisteredFeed()
{
    SdkObjectRegistry registry;
    const CUserBoardPtr board = registry.updateBoard(obj(R"({"id":"B1","last_feed":{"sequence":8,"type":102,
        "board_comment":{"text":"Hi"},"todo":{"sequence":2,"name":"T"},"pages":[{"sequence":5,"name":"P"}]}})"));
    const CObjectFeedPtr feed = board->getLastFeed();
    QVERIFY(feed);
    QCOMPARE(registry.feed(QStringLiteral("B1"), 8).get(), feed.get());
    QCOMPARE(registry.todo(QStringLiteral("B1"), 2).get(), feed->getBoardTodo().get());
    QCOMPARE(registry.page(QStringLiteral("B1"), 5).get(), feed->getPages().first().get());
    QCOMPARE(feed->getBoard().get(), board.get());

    // The same feed now arrives on its own, with its binder given explicitly. It must land on the
    // object the binder already points to, so the type read through the binder changes from 102 to
    // 260.
    const CObjectFeedPtr updated = registry.updateFeed(obj(R"({"board_id":"B1","sequence":8,"type":260})"));
    QCOMPARE(updated.get(), feed.get());
    QCOMPARE(board->getLastFeed()->getFeedType(), 260);
}

void tst_SdkObjectRegistry::dropLeavesDetachedObject()
{
    SdkObjectRegistry registry;
    const CUserBoardPtr held = registry.updateBoard(obj(R"({"id":"B1","name":"Meet","is_meet":true,
        "meet_ended":true,"members":[{"id":"U1","name":"Ann"}],"last_feed":{"sequence":1}})"));
    // Dropping a binder also removes its members and feeds from the lookups, not just the binder
    // entry.
    registry.dropBoard(QStringLiteral("B1"));
    QVERIFY(!registry.board(QStringLiteral("B1")));
    QVERIFY(!registry.member(QStringLiteral("B1"), QStringLiteral("U1")));
    QVERIFY(!registry.feed(QStringLiteral("B1"), 1));
    QVERIFY(registry.boards().isEmpty());
    // The holder's object still answers.
    QCOMPARE(held->getBoardName(), QStringLiteral("Meet"));
    QVERIFY(held->isMeetEnded());
    // The dropped binder keeps its own references to its member and last feed, so code still
    // holding it can read them after the lookups have forgotten them.
    QCOMPARE(held->getBoardMembers().first()->getName(), QStringLiteral("Ann"));
    QVERIFY(held->getLastFeed());
}

void tst_SdkObjectRegistry::returningBinderGetsNewObjects()
{
    SdkObjectRegistry registry;
    const CUserBoardPtr old = registry.updateBoard(obj(R"({"id":"B1","name":"Old","members":[{"id":"U1"}]})"));
    // Holding the old objects keeps them alive, so their addresses cannot be reused and the
    // pointer comparisons below are meaningful.
    const CBoardUserPtr oldMember = old->getBoardMembers().first();
    registry.dropBoard(QStringLiteral("B1"));
    bool created = false;
    // The id is the same as before, but after the drop it counts as new: created becomes true, and
    // the nested member is rebuilt too instead of being picked up from the old binder.
    const CUserBoardPtr back = registry.updateBoard(obj(R"({"id":"B1","name":"Back","members":[{"id":"U1"}]})"), &created);
    QVERIFY(created);
    QVERIFY(back.get() != old.get());
    QVERIFY(back->getBoardMembers().first().get() != oldMember.get());
    // Updates reach the new object only.
    QCOMPARE(old->getBoardName(), QStringLiteral("Old"));
    QCOMPARE(back->getBoardName(), QStringLiteral("Back"));
}

void tst_SdkObjectRegistry::unnumberedPagesAreNotShared()
{
    SdkObjectRegistry registry;
    // A missing sequence and a sequence of 0 both mean that the page has no number. Such pages
    // have no key, so two updates with equal content give two objects, and a lookup of 0 finds
    // nothing. Sharing them would merge unrelated pages of one binder.
    const CBoardPagePtr a = registry.updatePage(obj(R"({"board_id":"B1","name":"clip"})"));
    const CBoardPagePtr b = registry.updatePage(obj(R"({"board_id":"B1","name":"clip","sequence":0})"));
    QVERIFY(a && b);
    QVERIFY(a.get() != b.get());
    QCOMPARE(a->getBoardId(), QStringLiteral("B1"));
    QVERIFY(!registry.page(QStringLiteral("B1"), 0));
}

void tst_SdkObjectRegistry::otherBindersAreUntouchedByDrop()
{
    SdkObjectRegistry registry;
    registry.updateBoard(obj(R"({"id":"B1","members":[{"id":"U1"}]})"));
    // Both binders contain U1, so a drop that matched members by user id alone would remove this
    // one as well.
    const CUserBoardPtr other = registry.updateBoard(obj(R"({"id":"B2","members":[{"id":"U1"}]})"));
    registry.dropBoard(QStringLiteral("B1"));
    QCOMPARE(registry.board(QStringLiteral("B2")).get(), other.get());
    QCOMPARE(registry.member(QStringLiteral("B2"), QStringLiteral("U1")).get(), other->getBoardMembers().first().get());
}

void tst_SdkObjectRegistry::contactsAndTeamsDrop()
{
    SdkObjectRegistry registry;
    const CUserContactPtr contact = registry.updateContact(obj(R"({"id":"U1","name":"Ann"})"));
    const CUserGroupPtr team = registry.updateGroup(obj(R"({"id":"T1","name":"Ops"})"));
    QCOMPARE(registry.contacts().size(), 1);
    QCOMPARE(registry.groups().size(), 1);
    registry.dropContact(QStringLiteral("U1"));
    registry.dropGroup(QStringLiteral("T1"));
    QVERIFY(!registry.contact(QStringLiteral("U1")));
    QVERIFY(!registry.group(QStringLiteral("T1")));
    QCOMPARE(contact->getName(), QStringLiteral("Ann"));
    // After a drop, the same id yields a new object, while the held one keeps its name. These two
    // updates also put a contact and a team back, so the clear below has something to empty.
    QVERIFY(registry.updateContact(obj(R"({"id":"U1"})")).get() != contact.get());
    QVERIFY(registry.updateGroup(obj(R"({"id":"T1"})")).get() != team.get());

    registry.clear();
    QVERIFY(registry.contacts().isEmpty());
    QVERIFY(registry.groups().isEmpty());
}

void tst_SdkObjectRegistry::attachedValues()
{
    SdkObjectRegistry registry;
    const CObjectFeedPtr feed = registry.updateFeed(obj(R"({"board_id":"B1","sequence":1})"));
    // A key that was never set reads as an invalid QVariant, which tells it apart from a stored
    // empty string.
    QVERIFY(!feed->attachedValue(QStringLiteral("kActionActorFirstNameKey")).isValid());
    feed->setAttachedValue(QStringLiteral("kActionActorFirstNameKey"), QStringLiteral("Ann"));
    feed->setAttachedValue(QStringLiteral("kActionEffectUserFirstNameKey"), QStringLiteral("Bo"));

    // The cache survives updates of the same object and is per object.
    const CObjectFeedPtr same = registry.updateFeed(obj(R"({"board_id":"B1","sequence":1,"type":102})"));
    // The second JSON changed the type of the feed and says nothing about attached values, so both
    // must still be there.
    QCOMPARE(same->attachedValue(QStringLiteral("kActionActorFirstNameKey")).toString(), QStringLiteral("Ann"));
    QCOMPARE(same->attachedValue(QStringLiteral("kActionEffectUserFirstNameKey")).toString(), QStringLiteral("Bo"));
    const CObjectFeedPtr other = registry.updateFeed(obj(R"({"board_id":"B1","sequence":2})"));
    QVERIFY(!other->attachedValue(QStringLiteral("kActionActorFirstNameKey")).isValid());

    // Storing an invalid QVariant makes the key read as unset again.
    feed->setAttachedValue(QStringLiteral("kActionActorFirstNameKey"), QVariant());
    QVERIFY(!feed->attachedValue(QStringLiteral("kActionActorFirstNameKey")).isValid());

    // Pointers go into a QVariant and come back.
    const QVariant boxed = QVariant::fromValue(feed);
    // Unboxing must give a pointer to the same feed, not to a copy of it.
    QCOMPARE(boxed.value<CObjectFeedPtr>().get(), feed.get());
}

void tst_SdkObjectRegistry::boardsRevisionMovesWithTheBinders_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("moves");
    QTest::newRow("binder renamed") << "board" << true;
    QTest::newRow("member changed") << "member" << true;
    QTest::newRow("feed added") << "feed" << true;
    QTest::newRow("binder dropped") << "drop" << true;
    QTest::newRow("cleared") << "clear" << true;
    // The control row: reading must leave the revision alone, or code that compares revisions to
    // detect changes would see one after each lookup.
    QTest::newRow("looked up") << "lookup" << false;
}

void tst_SdkObjectRegistry::boardsRevisionMovesWithTheBinders()
{
    QFETCH(QString, change);
    QFETCH(bool, moves);
    SdkObjectRegistry registry;
    registry.updateBoard(obj(R"({"id":"B1","name":"a","members":[{"id":"U1","first_name":"Ann"}]})"));
    // Taken after the setup, because creating the binder moves the revision too.
    const quint64 before = registry.boardsRevision();
    // The member branch updates the U1 created in the setup, while the feed branch adds a sequence
    // the binder did not have. Changes below the binder must therefore count as well as changes to
    // the binder itself. The last branch also checks that its three lookups find something.
    if (change == "board")
        registry.updateBoard(obj(R"({"id":"B1","name":"b"})"));
    else if (change == "member")
        registry.updateMember(obj(R"({"board_id":"B1","id":"U1","first_name":"Bea"})"));
    else if (change == "feed")
        registry.updateFeed(obj(R"({"board_id":"B1","sequence":4})"));
    else if (change == "drop")
        registry.dropBoard("B1");
    else if (change == "clear")
        registry.clear();
    else
        QVERIFY(registry.board("B1") && registry.boards().size() == 1 && registry.member("B1", "U1"));
    // Only a difference is required, not a step of one, so a change may move the revision by more.
    // Clearing must not bring it back to the earlier value.
    QCOMPARE(registry.boardsRevision() != before, moves);
}

// Runs the tests on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_SdkObjectRegistry)
#include "tst_SdkObjectRegistry.moc"
