// Reading the data objects from the service's JSON: every key reaches its
// getter, and bad values (missing, wrong type, out of range) leave defaults.
#include "SDK/CBoardComment.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CEntry.h"
#include "SDK/CUserAgent.h"
#include "SDK/CUserBoardCategory.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CSessionRoster.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "SDK/SdkObjectRegistry.h"

#include <QJsonDocument>
#include <QtTest>
#include <functional>

namespace {

// The overloads of s turn getter results into text, so that a single string column can hold the
// expected value whatever type the getter returns. A type without a matching overload is a compile
// error in the getter tables.
QString s(const QString& v) { return v; }
// Overload choice needs care here: a const char* would land on this function, because pointer to
// bool is a built-in conversion and beats the one to QString.
QString s(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString s(qint32 v) { return QString::number(v); }
QString s(quint32 v) { return QString::number(v); }
QString s(qint64 v) { return QString::number(v); }
QString s(quint64 v) { return QString::number(v); }
// An empty QUrl becomes an empty string, which is how a row expects "no picture".
QString s(const QUrl& v) { return v.toString(); }
QString s(const QStringList& v) { return v.join(QLatin1Char('|')); }
// Objects are shown by one identifying value, and a null pointer as the word "null", so that a row
// can expect an absent object without any special handling.
QString s(const CBoardUserPtr& v) { return v ? v->getId() : QStringLiteral("null"); }
// Shows number and name together, as in "3:a", so a list of pages reveals both which page was
// found and whether its data came with it.
QString s(const CBoardPagePtr& v) { return v ? QString::number(v->getSequence()) + QLatin1Char(':') + v->getName() : QStringLiteral("null"); }
QString s(const CBoardCommentPtr& v) { return v ? v->getText() : QStringLiteral("null"); }
QString s(const CBoardTodoPtr& v) { return v ? v->getName() : QStringLiteral("null"); }
QString s(const CObjectFeedPtr& v) { return v ? QString::number(v->getSequence()) : QStringLiteral("null"); }
QString s(const CUserBoardPtr& v) { return v ? v->getBoardId() : QStringLiteral("null"); }
// A record is passed by value and has no null form, so an unset one would still print its name, a
// colon and its number.
QString s(const BoardResourceRecord& v) { return v.name() + QLatin1Char(':') + QString::number(v.sequence()); }

// Joins the items with "|", so order and skipped items are visible in the result, and an empty
// list gives "". The element overloads must stay above this template: the unnamed namespace is not
// searched by argument-dependent lookup, so one added below would not be found for the global SDK
// types.
template <typename T>
QString s(const QList<T>& list)
{
    QStringList parts;
    for (const T& item : list)
        parts.append(s(item));
    return parts.join(QLatin1Char('|'));
}

// Maps a getter's name to a call of it. The object is passed as const T&, so only const getters
// can be listed.
template <typename T>
using Getters = QHash<QString, std::function<QString(const T&)>>;

// Expands to one pair for the tables below. The key is made from the method name itself, so
// G(getName) gives "getName" and a call to getName() and the two cannot drift apart. The lambda is
// generic, and the table's std::function type settles which class it is compiled for.
#define G(name)                                                          \
    {                                                                    \
        QStringLiteral(#name), [](const auto& o) { return s(o.name()); } \
    }

// The table is built on the first call and then shared. An entry is compiled even if no row names
// it, so a getter that is removed, loses its const or returns a type unknown to s breaks the
// build.
const Getters<CUserBoard>& boardGetters()
{
    static const Getters<CUserBoard> g = {
        G(getBoardId),
        G(getSequence),
        G(getStatus),
        G(getUnreadFeedCount),
        G(getAccessType),
        G(isMeet),
        G(isMeetStarted),
        G(isMeetEnded),
        G(getSessionKey),
        G(getBoardOwner),
        G(isBoardOwner),
        G(getStartTime),
        G(getCreatedTime),
        G(getLastFeedTimestamp),
        G(getBoardUpdatedTime),
        G(getScheduledStartTime),
        G(getScheduledEndTime),
        G(getLastFeed),
        G(isPrivateConversation),
        G(getBoardName),
        G(getBoardMembers),
        G(getBoardMembersCount),
        G(getBoardThumbnailPath),
    };
    return g;
}

const Getters<CBoardUser>& memberGetters()
{
    static const Getters<CBoardUser> g = {
        G(boardId),
        G(isMyself),
        G(isUserOnline),
        G(isGroup),
        G(isTeamGroupUser),
        G(getGroupName),
        G(getId),
        G(getAccessType),
        G(getFirstName),
        G(getLastName),
        G(getName),
        G(getEmail),
        G(getProfilePicture),
        G(getProfilePicture2x),
        G(getProfilePicture4x),
        G(getFacebookId),
    };
    return g;
}

// The results range from plain numbers to users, pages, boards and a resource record. They all fit
// one table because s has an overload for each of them and the list template covers the rest.
const Getters<CObjectFeed>& feedGetters()
{
    static const Getters<CObjectFeed> g = {
        G(getFeedType),
        G(getTimestamp),
        G(getBoardId),
        G(getSequence),
        G(getActor),
        G(getActorId),
        G(getActorFirstName),
        G(getActorLastName),
        G(getActorName),
        G(getActorEmail),
        G(getActorGroupNames),
        G(getActorPicture2X),
        G(getEffectedUser),
        G(getEffectedUsers),
        G(getPages),
        G(getOriginalPage),
        G(getBoardName),
        G(getFileName),
        G(getFolderName),
        G(getPageComment),
        G(getBoardComment),
        G(getBoardTodo),
        G(getPage),
        G(getCountOfPageComments),
        G(getBoard),
        G(getUserBoard),
        G(getBoardThumbnailPath),
        G(getBoardResource),
        G(getBoardResourceConvertStatus),
        G(getBoardResourceTotalPagesNumber),
        G(getPageTitle),
        G(uploadUUID),
    };
    return g;
}

const Getters<CBoardPage>& pageGetters()
{
    static const Getters<CBoardPage> g = {
        G(getBoardId),
        G(getSequence),
        G(getType),
        G(isGroup),
        G(getName),
        G(getOriginalDocumentName),
        G(getThumbnailPath),
        G(getWidth),
        G(getHeight),
        G(getRotate),
        G(getBackgroundPath),
        G(getVectorPath),
        G(getVectorURL),
        G(getVectorLength),
        G(getUrl),
    };
    return g;
}

const Getters<CBoardTodo>& todoGetters()
{
    static const Getters<CBoardTodo> g = {G(getBoardId), G(getSequence), G(getName)};
    return g;
}

const Getters<CBoardComment>& commentGetters()
{
    static const Getters<CBoardComment> g = {G(getText), G(hasMedia), G(getMediaSize), G(getMediaURL), G(getIsDeleted)};
    return g;
}

const Getters<CUserContact>& contactGetters()
{
    static const Getters<CUserContact> g = {
        G(getId),
        G(getName),
        G(getEmail),
        G(getProfilePicture2x),
        G(getDivision),
        G(getDepartment),
        G(getFacebookId),
    };
    return g;
}

const Getters<CUserGroup>& groupGetters()
{
    static const Getters<CUserGroup> g = {G(getGroupId), G(getGroupName), G(getGroupMembersCount)};
    return g;
}

const Getters<CSessionRoster>& rosterGetters()
{
    static const Getters<CSessionRoster> g = {
        G(getRosterId),
        G(getUserId),
        G(getName),
        G(getEmail),
        G(getProfilePicture),
        G(isInVoipSession),
        G(isMuted),
    };
    return g;
}

#undef G

// Turns the outcome of reading into text. A refused object and an unknown getter name both become
// ordinary strings, so a bad row ends in a readable mismatch and not in a crash.
template <typename T>
QString apply(const std::shared_ptr<T>& object, const Getters<T>& getters, const QString& getter)
{
    // Tested before the name is looked up, so for a row that expects "rejected" the getter is
    // never called and can be any name.
    if (!object)
        return QStringLiteral("rejected");
    // Uses find and not operator[], because a missing name would otherwise yield an empty
    // std::function, and calling that throws.
    const auto it = getters.constFind(getter);
    if (it == getters.cend())
        return QStringLiteral("no getter ") + getter;
    return (*it)(*object);
}

// The value of one getter after the class has read json through a registry.
QString probe(const QString& cls, const QString& jsonText, const QString& getter)
{
    const QJsonObject json = QJsonDocument::fromJson(jsonText.toUtf8()).object();
    // A new registry for each probe keeps rows independent: many of them reuse the id B1 or U1 and
    // would otherwise see fields left by earlier rows. It lives until the getter has returned,
    // since apply runs inside the return statement.
    SdkObjectRegistry registry;
    if (cls == QLatin1String("board"))
        return apply(registry.updateBoard(json), boardGetters(), getter);
    // B0 is the binder supplied from outside the JSON. Rows use it to tell an inherited binder
    // from one named in the object itself.
    if (cls == QLatin1String("member"))
        return apply(registry.updateMember(json, QStringLiteral("B0")), memberGetters(), getter);
    if (cls == QLatin1String("feed")) {
        // The board is registered before the feed so that there is a B0 for the feed to lead to.
        // The row "feed board object" depends on this step.
        registry.updateBoard(QJsonObject{{QStringLiteral("id"), QStringLiteral("B0")}});
        return apply(registry.updateFeed(json, QStringLiteral("B0")), feedGetters(), getter);
    }
    if (cls == QLatin1String("page"))
        return apply(registry.updatePage(json, QStringLiteral("B0")), pageGetters(), getter);
    if (cls == QLatin1String("todo"))
        return apply(registry.updateTodo(json, QStringLiteral("B0")), todoGetters(), getter);
    // Comments, like rosters below, are read directly without a registry, so no other object can
    // share them.
    if (cls == QLatin1String("comment"))
        return apply(CBoardComment::fromJson(json), commentGetters(), getter);
    if (cls == QLatin1String("contact"))
        return apply(registry.updateContact(json), contactGetters(), getter);
    if (cls == QLatin1String("group"))
        return apply(registry.updateGroup(json), groupGetters(), getter);
    if (cls == QLatin1String("roster"))
        return apply(CSessionRoster::fromJson(json), rosterGetters(), getter);
    // A misspelt class name in a row ends here and shows up in the failed comparison.
    return QStringLiteral("no class ") + cls;
}

}  // namespace

// The first two tests are driven by tables: one reads single keys and the other writes whole
// objects back. The remaining three cover what a single read cannot show: repeated updates, object
// kinds and feeds filled from a record.
class tst_SdkDataJson : public QObject {
    Q_OBJECT

private slots:
    void getters_data();
    void getters();
    void roundTrip_data();
    void roundTrip();
    void partialUpdateKeepsOtherFields();
    void kindsAreFixed();
    void placeholderFeed();
};

// Each row names a class, its JSON, one getter and the expected text. Most rows carry a single key
// besides the required id or sequence, so a failure points at that key.
void tst_SdkDataJson::getters_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("expected");

    // Takes plain literals and converts them explicitly from UTF-8, which keeps the rows short.
    const auto row = [](const char* name, const char* cls, const char* json, const char* getter, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(cls) << QString::fromUtf8(json) << QString::fromUtf8(getter)
                            << QString::fromUtf8(expected);
    };

    // CUserBoard
    row("board id", "board", R"({"id":"B1"})", "getBoardId", "B1");
    // Without an id there is no object at all, so the answer is "rejected" and not the name that
    // was sent.
    row("board without id", "board", R"({"name":"x"})", "getBoardName", "rejected");
    row("board empty id", "board", R"({"id":""})", "getBoardId", "rejected");
    row("board id of wrong type", "board", R"({"id":42})", "getBoardId", "rejected");
    row("created time in ms", "board", R"({"id":"B1","created_time":1700000000123})", "getCreatedTime", "1700000000123");
    // This is the largest uint64. It is sent as a string because a JSON number read as a double is
    // exact only up to 2^53.
    row("time as digit string", "board", R"({"id":"B1","updated_time":"18446744073709551615"})", "getBoardUpdatedTime", "18446744073709551615");
    // One more than the maximum must leave the default 0. It is neither wrapped around nor clamped
    // to the maximum.
    row("time beyond uint64 as string", "board", R"({"id":"B1","updated_time":"18446744073709551616"})", "getBoardUpdatedTime", "0");
    // A valid JSON number far outside the range. Casting such a double to an integer is undefined
    // in C++, so the range has to be checked before the conversion.
    row("time 1e300", "board", R"({"id":"B1","start_time":1e300})", "getStartTime", "0");
    row("negative time", "board", R"({"id":"B1","start_time":-5})", "getStartTime", "0");
    // A fraction is refused as a whole: the result is 0 and not 1, which is what truncation would
    // give.
    row("fractional time", "board", R"({"id":"B1","last_feed_time":1.5})", "getLastFeedTimestamp", "0");
    // Text counts as a number only if it is all digits, so "+5" gives 0 and not 5.
    row("time with sign in string", "board", R"({"id":"B1","scheduled_start":"+5"})", "getScheduledStartTime", "0");
    row("scheduled end", "board", R"({"id":"B1","scheduled_end":1700000003600000})", "getScheduledEndTime", "1700000003600000");
    row("missing time", "board", R"({"id":"B1"})", "getScheduledEndTime", "0");
    row("sequence", "board", R"({"id":"B1","sequence":17})", "getSequence", "17");
    row("status invited", "board", R"({"id":"B1","status":10})", "getStatus", "10");
    row("status as text", "board", R"({"id":"B1","status":"ten"})", "getStatus", "0");
    // The unread count is signed, so unlike the times it keeps a negative value.
    row("unread negative", "board", R"({"id":"B1","unread":-3})", "getUnreadFeedCount", "-3");
    // The largest qint32 is 2147483647. A plain narrowing of 3000000000 would typically give
    // -1294967296, so the expected 0 shows that the range is checked.
    row("unread above int32", "board", R"({"id":"B1","unread":3000000000})", "getUnreadFeedCount", "0");
    row("access type", "board", R"({"id":"B1","access_type":200})", "getAccessType", "200");
    row("meet flags", "board", R"({"id":"B1","is_meet":true,"meet_started":true})", "isMeetStarted", "true");
    // Flags accept only JSON true and false. The number 1 is not taken as true.
    row("bool as number", "board", R"({"id":"B1","is_meet":1})", "isMeet", "false");
    row("meet ended", "board", R"({"id":"B1","meet_ended":true})", "isMeetEnded", "true");
    row("session key", "board", R"({"id":"B1","session_key":"K-1"})", "getSessionKey", "K-1");
    row("private chat", "board", R"({"id":"B1","is_private":true})", "isPrivateConversation", "true");
    row("name", "board", R"({"id":"B1","name":"Design review"})", "getBoardName", "Design review");
    row("name null", "board", R"({"id":"B1","name":null})", "getBoardName", "");
    row("is owner", "board", R"({"id":"B1","is_owner":true})", "isBoardOwner", "true");
    // The ids are out of alphabetical order on purpose: members keep the order of the list and are
    // not sorted.
    row("members in order", "board", R"({"id":"B1","members":[{"id":"U2"},{"id":"U1"},{"id":"U3"}]})", "getBoardMembers", "U2|U1|U3");
    // A bad item costs only itself. The 7 and the member without an id are dropped, and U2 and U3
    // keep their order.
    row("members skip bad items", "board", R"({"id":"B1","members":[{"id":"U2"},7,{"name":"no id"},{"id":"U3"}]})", "getBoardMembers", "U2|U3");
    row("members count", "board", R"({"id":"B1","members":[{"id":"U2"},{"id":"U1"}]})", "getBoardMembersCount", "2");
    row("members not a list", "board", R"({"id":"B1","members":{"id":"U2"}})", "getBoardMembersCount", "0");
    // Only the owner's id is sent. The owner object is found among the members by that id, here as
    // the second one.
    row("owner from members", "board", R"({"id":"B1","owner_id":"U1","members":[{"id":"U2"},{"id":"U1"}]})", "getBoardOwner", "U1");
    // U9 is not in the member list, so the result is null and no member is made up for the id.
    row("owner not a member", "board", R"({"id":"B1","owner_id":"U9","members":[{"id":"U2"}]})", "getBoardOwner", "null");
    row("last feed", "board", R"({"id":"B1","last_feed":{"sequence":44,"type":102}})", "getLastFeed", "44");
    // A nested object follows the same rule as a top-level one: a feed without a sequence is not
    // created, and the board itself is still accepted.
    row("last feed without sequence", "board", R"({"id":"B1","last_feed":{"type":102}})", "getLastFeed", "null");
    row("thumbnail path", "board", R"({"id":"B1","thumbnail":"/cache/b1.png"})", "getBoardThumbnailPath", "/cache/b1.png");
    // A file URL is turned into a plain local path, which includes decoding %20 to a space.
    row("thumbnail file url", "board", R"({"id":"B1","thumbnail":"file:///cache/b%201.png"})", "getBoardThumbnailPath", "/cache/b 1.png");
    // The thumbnail must be a local file with an absolute path. A web address here, or a relative
    // path in the next row, leaves it empty.
    row("thumbnail http ignored", "board", R"({"id":"B1","thumbnail":"http://host/b1.png"})", "getBoardThumbnailPath", "");
    row("thumbnail relative ignored", "board", R"({"id":"B1","thumbnail":"cache/b1.png"})", "getBoardThumbnailPath", "");

    // CBoardUser
    row("member inherits binder", "member", R"({"id":"U1"})", "boardId", "B0");
    row("member own binder", "member", R"({"id":"U1","board_id":"B7"})", "boardId", "B7");
    row("member without id", "member", R"({"name":"Ann"})", "getName", "rejected");
    row("member myself", "member", R"({"id":"U1","is_myself":true})", "isMyself", "true");
    row("member online", "member", R"({"id":"U1","online":true})", "isUserOnline", "true");
    row("member group", "member", R"({"id":"G1","is_group":true,"group_name":"Sales"})", "getGroupName", "Sales");
    row("member team", "member", R"({"id":"G1","is_team":true})", "isTeamGroupUser", "true");
    row("member role", "member", R"({"id":"U1","access_type":100})", "getAccessType", "100");
    row("member names", "member", R"({"id":"U1","first_name":"Ann","last_name":"Lee","name":"Ann Lee"})", "getLastName", "Lee");
    row("member email", "member", R"({"id":"U1","email":"ann@example.test"})", "getEmail", "ann@example.test");
    row("member picture", "member", R"({"id":"U1","picture":"/cache/u1.png"})", "getProfilePicture", "file:///cache/u1.png");
    row("member picture 2x", "member", R"({"id":"U1","picture":"file:///cache/u1.png"})", "getProfilePicture2x", "file:///cache/u1.png");
    row("member picture 4x empty", "member", R"({"id":"U1","picture":""})", "getProfilePicture4x", "");
    row("member facebook", "member", R"({"id":"U1","facebook_id":"fb1"})", "getFacebookId", "fb1");

    // CObjectFeed
    row("feed without sequence", "feed", R"({"type":102})", "getFeedType", "rejected");
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing through a
    // double would turn it into 9007199254740992.
    row("feed sequence as string", "feed", R"({"sequence":"9007199254740993"})", "getSequence", "9007199254740993");
    // A feed's sequence is signed, and a negative one is accepted as a valid number.
    row("feed negative sequence", "feed", R"({"sequence":-2})", "getSequence", "-2");
    row("feed type", "feed", R"({"sequence":1,"type":506})", "getFeedType", "506");
    row("feed timestamp", "feed", R"({"sequence":1,"timestamp":1700000000999})", "getTimestamp", "1700000000999");
    row("feed binder", "feed", R"({"sequence":1})", "getBoardId", "B0");
    row("feed board object", "feed", R"({"sequence":1})", "getBoard", "B0");
    row("feed actor", "feed", R"({"sequence":1,"actor":{"id":"U5"}})", "getActor", "U5");
    // The actor's details can also arrive as flat actor_ keys. They must be readable even though
    // no actor object was sent.
    row("feed actor copies", "feed", R"({"sequence":1,"actor_id":"U5","actor_first_name":"Bo","actor_last_name":"Ek","actor_name":"Bo Ek","actor_email":"bo@x.test"})", "getActorFirstName", "Bo");
    row("feed actor email", "feed", R"({"sequence":1,"actor_email":"bo@x.test"})", "getActorEmail", "bo@x.test");
    row("feed actor groups", "feed", R"({"sequence":1,"actor_group_names":["Sales",3,"Ops"]})", "getActorGroupNames", "Sales|Ops");
    row("feed actor picture", "feed", R"({"sequence":1,"actor_picture":"/cache/u5.png"})", "getActorPicture2X", "file:///cache/u5.png");
    // With no effected_user of its own, the feed answers with the first entry of effected_users,
    // here U7.
    row("feed effected user falls back", "feed", R"({"sequence":1,"effected_users":[{"id":"U7"},{"id":"U8"}]})", "getEffectedUser", "U7");
    // When both are sent, the single effected_user wins: U9 and not U7.
    row("feed effected user own", "feed", R"({"sequence":1,"effected_user":{"id":"U9"},"effected_users":[{"id":"U7"}]})", "getEffectedUser", "U9");
    row("feed no effected user", "feed", R"({"sequence":1})", "getEffectedUser", "null");
    row("feed effected users", "feed", R"({"sequence":1,"effected_users":[{"id":"U7"},{"id":"U8"}]})", "getEffectedUsers", "U7|U8");
    // The second entry has only the number 3 and still prints the name "a", because it leads to
    // the same page data as the first. Repeats stay in the list. Sequence 0 marks a page without a
    // number, which is kept with its own name.
    row("feed pages repeat", "feed", R"({"sequence":1,"pages":[{"sequence":3,"name":"a"},{"sequence":3},{"sequence":0,"name":"new"}]})", "getPages", "3:a|3:a|0:new");
    row("feed original page", "feed", R"({"sequence":1,"original_page":{"sequence":4,"name":"src"}})", "getOriginalPage", "4:src");
    row("feed board name", "feed", R"({"sequence":1,"board_name":"Renamed"})", "getBoardName", "Renamed");
    row("feed file name", "feed", R"({"sequence":1,"file_name":"a.pdf"})", "getFileName", "a.pdf");
    row("feed folder name", "feed", R"({"sequence":1,"folder_name":"Plans"})", "getFolderName", "Plans");
    row("feed board comment", "feed", R"({"sequence":1,"board_comment":{"text":"Hi all"}})", "getBoardComment", "Hi all");
    row("feed page comment", "feed", R"({"sequence":1,"page_comment":{"text":"Nice"}})", "getPageComment", "Nice");
    // A comment must be an object. The plain string is ignored, and the feed is still created.
    row("feed comment wrong type", "feed", R"({"sequence":1,"board_comment":"Hi"})", "getBoardComment", "null");
    row("feed todo", "feed", R"({"sequence":1,"todo":{"sequence":2,"name":"Ship it"}})", "getBoardTodo", "Ship it");
    // A to-do cannot exist without a sequence, even inside a feed, so the getter gives null
    // although a name was sent.
    row("feed todo without sequence", "feed", R"({"sequence":1,"todo":{"name":"Ship it"}})", "getBoardTodo", "null");
    row("feed page", "feed", R"({"sequence":1,"page":{"sequence":6,"name":"p"}})", "getPage", "6:p");
    row("feed page comment count", "feed", R"({"sequence":1,"page_comment_count":3})", "getCountOfPageComments", "3");
    row("feed board thumbnail", "feed", R"({"sequence":1,"board_thumbnail":"/cache/t.png"})", "getBoardThumbnailPath", "/cache/t.png");
    // Two flat keys are combined into one resource record, printed as name and number: "a.pdf" and
    // 12 give "a.pdf:12".
    row("feed resource", "feed", R"({"sequence":1,"resource_name":"a.pdf","resource_sequence":12})", "getBoardResource", "a.pdf:12");
    row("feed convert status", "feed", R"({"sequence":1,"resource_convert_status":30})", "getBoardResourceConvertStatus", "30");
    row("feed total pages", "feed", R"({"sequence":1,"resource_total_pages":8})", "getBoardResourceTotalPagesNumber", "8");
    row("feed page title", "feed", R"({"sequence":1,"page_title":"Intro"})", "getPageTitle", "Intro");
    row("feed upload uuid", "feed", R"({"sequence":1,"upload_uuid":"ABC"})", "uploadUUID", "ABC");

    // CBoardPage
    row("page unnumbered", "page", R"({"name":"clip"})", "getSequence", "0");
    row("page type signed", "page", R"({"sequence":1,"type":-1})", "getType", "-1");
    row("page group", "page", R"({"sequence":1,"is_group":true})", "isGroup", "true");
    row("page original name", "page", R"({"sequence":1,"original_name":"doc.pdf"})", "getOriginalDocumentName", "doc.pdf");
    row("page thumbnail", "page", R"({"sequence":1,"thumbnail":"/cache/p.png"})", "getThumbnailPath", "/cache/p.png");
    row("page width", "page", R"({"sequence":1,"width":1920,"height":1080})", "getHeight", "1080");
    // 4294967296 is 2^32, one past the largest uint32, so the rotation keeps its default 0.
    row("page rotate above uint32", "page", R"({"sequence":1,"rotate":4294967296})", "getRotate", "0");
    row("page rotate", "page", R"({"sequence":1,"rotate":90})", "getRotate", "90");
    row("page background", "page", R"({"sequence":1,"background":"/cache/bg.png"})", "getBackgroundPath", "/cache/bg.png");
    row("page vector", "page", R"({"sequence":1,"vector":"/cache/v.svg"})", "getVectorPath", "/cache/v.svg");
    row("page vector url", "page", R"({"sequence":1,"vector_url":"http://h/v.svg"})", "getVectorURL", "http://h/v.svg");
    // 5000000000 does not fit in 32 bits, so the length has to stay 64-bit from the JSON to the
    // getter.
    row("page vector length", "page", R"({"sequence":1,"vector_length":5000000000})", "getVectorLength", "5000000000");
    row("page url", "page", R"({"sequence":1,"url":"http://h/p"})", "getUrl", "http://h/p");

    // CBoardTodo
    row("todo", "todo", R"({"sequence":5,"name":"Call Ann"})", "getName", "Call Ann");
    row("todo binder", "todo", R"({"sequence":5})", "getBoardId", "B0");
    // The sequence is what identifies a to-do, so a name alone is rejected.
    row("todo without sequence", "todo", R"({"name":"x"})", "getName", "rejected");

    // CBoardComment
    row("comment text", "comment", R"({"text":"Hello"})", "getText", "Hello");
    // There is no id or text here: a comment has no required key and is created from whatever is
    // present.
    row("comment media", "comment", R"({"has_media":true})", "hasMedia", "true");
    row("comment media size", "comment", R"({"media_size":123456})", "getMediaSize", "123456");
    row("comment media url", "comment", R"({"media_url":"http://h/m.mp4"})", "getMediaURL", "http://h/m.mp4");
    row("comment deleted", "comment", R"({"is_deleted":true})", "getIsDeleted", "true");

    // CUserContact
    row("contact", "contact", R"({"id":"U3","name":"Cy"})", "getName", "Cy");
    // Contacts and, below, groups follow the board's rule that an id is required.
    row("contact without id", "contact", R"({"name":"Cy"})", "getName", "rejected");
    row("contact email", "contact", R"({"id":"U3","email":"cy@x.test"})", "getEmail", "cy@x.test");
    row("contact picture", "contact", R"({"id":"U3","picture":"/cache/u3.png"})", "getProfilePicture2x", "file:///cache/u3.png");
    row("contact division", "contact", R"({"id":"U3","division":"North"})", "getDivision", "North");
    row("contact department", "contact", R"({"id":"U3","department":"Sales"})", "getDepartment", "Sales");
    row("contact facebook", "contact", R"({"id":"U3","facebook_id":"f3"})", "getFacebookId", "f3");

    // CUserGroup
    row("group", "group", R"({"id":"T1","name":"Team A","members_count":12})", "getGroupMembersCount", "12");
    row("group name", "group", R"({"id":"T1","name":"Team A"})", "getGroupName", "Team A");
    row("group without id", "group", R"({"name":"Team A"})", "getGroupName", "rejected");

    // CSessionRoster
    row("roster ids", "roster", R"({"roster_id":"R1","user_id":"U1"})", "getRosterId", "R1");
    row("roster user", "roster", R"({"roster_id":"R1","user_id":"U1"})", "getUserId", "U1");
    // Neither roster_id nor user_id is sent, yet the entry is created. A roster has no required
    // key.
    row("roster name", "roster", R"({"name":"Ann","email":"a@x.test"})", "getEmail", "a@x.test");
    row("roster picture", "roster", R"({"picture":"/cache/r.png"})", "getProfilePicture", "file:///cache/r.png");
    row("roster voip", "roster", R"({"in_voip":true,"muted":true})", "isMuted", "true");
    row("roster voip only", "roster", R"({"in_voip":true})", "isInVoipSession", "true");
}

// Runs one row: checks that the JSON is sound, lets probe read it and call the getter, and
// compares the result as text.
void tst_SdkDataJson::getters()
{
    QFETCH(QString, cls);
    QFETCH(QString, json);
    QFETCH(QString, getter);
    QFETCH(QString, expected);
    // This must come before probe, which would silently treat unparsable text as an empty object.
    // A typo in a row would then look like a rejected object or a default value.
    QVERIFY2(QJsonDocument::fromJson(json.toUtf8()).isObject(), qPrintable(json));
    QCOMPARE(probe(cls, json, getter), expected);
}

// A row here must include the id or sequence its class requires, since roundTrip uses the object
// returned by fromJson without a null test.
void tst_SdkDataJson::roundTrip_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("json");

    // Every key of each class with a non-default value: what is written back must
    // be what was read, so reader and writer agree on every key.
    QTest::newRow("member") << "member"
                            << R"({"board_id":"B1","id":"U1","is_myself":true,"online":true,
        "is_group":true,"is_team":true,"group_name":"G","access_type":300,"first_name":"A","last_name":"L",
        "name":"A L","email":"a@x.test","picture":"/c/u.png","facebook_id":"f"})";
    // Every number, flag and string differs from its default, so a key that is read but not
    // written back, or the other way round, cannot pass by chance.
    QTest::newRow("page") << "page"
                          << R"({"board_id":"B1","sequence":3,"type":70,"is_group":true,"name":"n",
        "original_name":"o.mov","thumbnail":"/c/t.png","width":640,"height":480,"rotate":180,
        "background":"/c/b.png","vector":"/c/v.svg","vector_url":"http://h/v","vector_length":77,"url":"http://h/u"})";
    QTest::newRow("todo") << "todo"
                          << R"({"board_id":"B1","sequence":9,"name":"t"})";
    QTest::newRow("comment") << "comment"
                             << R"({"text":"t","has_media":true,"media_size":5,
        "media_url":"http://h/m","is_deleted":true})";
    QTest::newRow("contact") << "contact"
                             << R"({"id":"U3","name":"n","email":"e","picture":"/c/p.png",
        "division":"d","department":"dp","facebook_id":"f"})";
    QTest::newRow("group") << "group"
                           << R"({"id":"T1","name":"n","members_count":4})";
    QTest::newRow("roster") << "roster"
                            << R"({"roster_id":"R","user_id":"U","name":"n","email":"e",
        "picture":"/c/r.png","in_voip":true,"muted":true})";
    // Nested objects list even their empty fields, because each one is compared as a whole and the
    // writer puts them all out. Objects the feed does not have, such as original_page or
    // board_comment, are left out of the row and must be missing from the output too. The sequence
    // is above 2^53 and has to be written back as a string.
    QTest::newRow("feed") << "feed"
                          << R"({"board_id":"B1","sequence":"9007199254740993","type":260,
        "timestamp":1700000000123,"actor":{"board_id":"B1","id":"U1","is_myself":false,"online":false,
        "is_group":false,"is_team":false,"group_name":"","access_type":200,"first_name":"","last_name":"",
        "name":"Ann","email":"","picture":"","facebook_id":""},"actor_id":"U1","actor_first_name":"Ann",
        "actor_last_name":"Lee","actor_name":"Ann Lee","actor_email":"a@x.test","actor_group_names":["S"],
        "actor_picture":"/c/a.png","effected_users":[],"pages":[{"board_id":"B1","sequence":2,"type":10,
        "is_group":false,"name":"p","original_name":"","thumbnail":"","width":0,"height":0,"rotate":0,
        "background":"","vector":"","vector_url":"","vector_length":0,"url":""}],"board_name":"b",
        "file_name":"f","folder_name":"d","page_comment":{"text":"c","has_media":true,"media_size":0,
        "media_url":"","is_deleted":false},"todo":{"board_id":"B1","sequence":4,"name":"t"},
        "page_comment_count":2,"board_thumbnail":"/c/bt.png","resource_name":"r","resource_sequence":8,
        "resource_convert_status":40,"resource_total_pages":3,"page_title":"pt","upload_uuid":"U"})";
    // Ordinary times are written back as JSON numbers, but scheduled_end holds the largest uint64
    // and must come back as a string. The comparison is by text, so the choice of form is tested
    // as well.
    QTest::newRow("board") << "board"
                           << R"({"id":"B1","sequence":5,"status":10,"unread":3,"access_type":200,
        "is_meet":true,"meet_started":true,"meet_ended":false,"session_key":"K","owner_id":"U1","is_owner":true,
        "start_time":1700000000001,"created_time":1700000000002,"last_feed_time":1700000000003,
        "updated_time":1700000000004,"scheduled_start":1700000000005,"scheduled_end":"18446744073709551615",
        "is_private":true,"name":"n","thumbnail":"/c/b.png","members":[{"board_id":"B1","id":"U1",
        "is_myself":true,"online":true,"is_group":false,"is_team":false,"group_name":"","access_type":300,
        "first_name":"","last_name":"","name":"Me","email":"","picture":"","facebook_id":""}]})";
}

// Reads each object with its class's own fromJson and writes it back with toJson. No registry
// takes part, so the output can come only from the row.
void tst_SdkDataJson::roundTrip()
{
    QFETCH(QString, cls);
    QFETCH(QString, json);
    const QJsonObject in = QJsonDocument::fromJson(json.toUtf8()).object();
    // A row that does not parse would give an empty object. The loop below would then have nothing
    // to compare, so this is checked first.
    QVERIFY(!in.isEmpty());
    QJsonObject out;
    if (cls == QLatin1String("member"))
        out = CBoardUser::fromJson(in)->toJson();
    else if (cls == QLatin1String("page"))
        out = CBoardPage::fromJson(in)->toJson();
    else if (cls == QLatin1String("todo"))
        out = CBoardTodo::fromJson(in)->toJson();
    else if (cls == QLatin1String("comment"))
        out = CBoardComment::fromJson(in)->toJson();
    else if (cls == QLatin1String("contact"))
        out = CUserContact::fromJson(in)->toJson();
    else if (cls == QLatin1String("group"))
        out = CUserGroup::fromJson(in)->toJson();
    else if (cls == QLatin1String("roster"))
        out = CSessionRoster::fromJson(in)->toJson();
    else if (cls == QLatin1String("feed"))
        out = CObjectFeed::fromJson(in)->toJson();
    else if (cls == QLatin1String("board"))
        out = CUserBoard::fromJson(in)->toJson();
    // Compared as text so that 5 and 5.0 count alike and a wrong key shows by name.
    for (auto it = in.begin(); it != in.end(); ++it) {
        // Checked separately, so that a key the writer forgot is reported by name and not as a
        // difference in values.
        QVERIFY2(out.contains(it.key()), qPrintable(it.key()));
        // The value is wrapped in a small object because QJsonDocument can hold only an object or
        // an array at the top level. Having the key in the text also makes a mismatch easy to
        // read.
        QCOMPARE(QJsonDocument(QJsonObject{{it.key(), out.value(it.key())}}).toJson(QJsonDocument::Compact),
                 QJsonDocument(QJsonObject{{it.key(), it.value()}}).toJson(QJsonDocument::Compact));
    }
    // The loop finds keys that are missing from the output. This finds the opposite, keys written
    // but never read. QJsonObject returns its keys sorted, so their order in the row does not
    // matter.
    QCOMPARE(out.keys(), in.keys());
}

// Updates merge into the existing object. Only keys that are present with a usable value change a
// field.
void tst_SdkDataJson::partialUpdateKeepsOtherFields()
{
    SdkObjectRegistry registry;
    // This pointer is kept across the later updates. The checks read through it, so they also
    // prove that the registry changes the same object in place and does not replace it.
    const auto board = registry.updateBoard(QJsonDocument::fromJson(
                                                R"({"id":"B1","name":"Plans","unread":4,"members":[{"id":"U1","name":"Ann"}]})")
                                                .object());
    // Two cases in one update: an unread of 0 is a real value and must replace the 4, although it
    // equals the default, while a name of the wrong type must leave "Plans" alone.
    registry.updateBoard(QJsonDocument::fromJson(R"({"id":"B1","unread":0,"name":7})").object());
    QCOMPARE(board->getUnreadFeedCount(), 0);
    QCOMPARE(board->getBoardName(), QStringLiteral("Plans"));
    // The second update had no members key, which means "unchanged" and not "empty".
    QCOMPARE(board->getBoardMembersCount(), 1);

    // A nested member with only an id leaves the member's other data alone.
    registry.updateBoard(QJsonDocument::fromJson(R"({"id":"B1","members":[{"id":"U1","online":true}]})").object());
    QCOMPARE(board->getBoardMembers().first()->getName(), QStringLiteral("Ann"));
    // The same nested object must also take in what it did bring, so a merge that ignored known
    // members would fail here.
    QVERIFY(board->getBoardMembers().first()->isUserOnline());
}

// Checks that an object's kind follows from its class, including objects created deep inside
// another one, and that it agrees with the C++ type seen by dynamic_cast.
void tst_SdkDataJson::kindsAreFixed()
{
    SdkObjectRegistry registry;
    const auto board = registry.updateBoard(QJsonDocument::fromJson(
                                                R"({"id":"B1","members":[{"id":"U1"}],"last_feed":{"sequence":1,"board_comment":{"text":"x"},
            "todo":{"sequence":2},"pages":[{"sequence":3}]}})")
                                                .object());
    QCOMPARE(board->kind(), SdkObject::Kind::UserBoard);
    QCOMPARE(board->getBoardMembers().first()->kind(), SdkObject::Kind::BoardUser);
    // The feed came only as part of the board's JSON. Its comment, to-do and page are one level
    // deeper and are created in the same call.
    const CObjectFeedPtr feed = board->getLastFeed();
    QCOMPARE(feed->kind(), SdkObject::Kind::ObjectFeed);
    QCOMPARE(feed->getBoardComment()->kind(), SdkObject::Kind::BoardComment);
    QCOMPARE(feed->getBoardTodo()->kind(), SdkObject::Kind::BoardTodo);
    QCOMPARE(feed->getPages().first()->kind(), SdkObject::Kind::BoardPage);
    // Held as the base type, so the casts below depend on the real type of the object. The right
    // class must succeed and an unrelated one must give null.
    const SdkObjectPtr asBase = board;
    QVERIFY(std::dynamic_pointer_cast<CUserBoard>(asBase));
    QVERIFY(!std::dynamic_pointer_cast<CUserContact>(asBase));
    // The id U1 already belongs to a member of B1 in this registry. The contact must still be an
    // object of its own kind, so ids may repeat between kinds.
    QCOMPARE(registry.updateContact(QJsonObject{{"id", "U1"}})->kind(), SdkObject::Kind::UserContact);
    QCOMPARE(registry.updateGroup(QJsonObject{{"id", "T1"}})->kind(), SdkObject::Kind::UserGroup);
    // An empty object is enough here, since a roster needs no key to be created.
    QCOMPARE(CSessionRoster::fromJson({})->kind(), SdkObject::Kind::SessionRoster);
}

// Covers feeds that are built locally and later filled from a record, rather than read from JSON.
void tst_SdkDataJson::placeholderFeed()
{
    // Made directly with a null argument and never registered, so it has no binder until
    // setContent supplies one.
    CObjectFeed feed(nullptr);
    // Set before the content on purpose: the checks at the end make sure that setContent does not
    // clear the upload id or the file name.
    feed.setUploadUUID(QStringLiteral("UUID-1"));
    feed.setFileName(QStringLiteral("a.pdf"));
    feed.setFilePath(QStringLiteral("/tmp/a.pdf"));
    // The board in the record carries both a resource and a comment. The feed's getters must pick
    // out the right parts from this nested form.
    const ObjectFeedRecord record = ObjectFeedRecord::builder()
                                        .setBoard(BoardRecord::builder()
                                                      .setId(QStringLiteral("B5"))
                                                      .addResources(BoardResourceRecord::builder().setName(QStringLiteral("a.pdf")).build())
                                                      .addComments(BoardCommentRecord::builder().setClientUuid(QStringLiteral("C-1")).build())
                                                      .build())
                                        .setActor(UserRecord::builder().setId(QStringLiteral("U1")).build())
                                        .setTimestamp(1700000000123)
                                        .setType(200)
                                        .build();
    feed.setContent(record);
    // The feed had no binder yet, so it takes B5 from the board in the record. Compare the
    // registered feed below, which does not.
    QCOMPARE(feed.getBoardId(), QStringLiteral("B5"));
    QCOMPARE(feed.getFeedType(), 200);
    QCOMPARE(feed.getTimestamp(), quint64(1700000000123));
    QCOMPARE(feed.getActorId(), QStringLiteral("U1"));
    // The resource is the only one in the record's board. It was added there and not set on the
    // feed itself.
    QCOMPARE(feed.getBoardResource().name(), QStringLiteral("a.pdf"));
    QCOMPARE(feed.uploadUUID(), QStringLiteral("UUID-1"));
    QCOMPARE(feed.getFileName(), QStringLiteral("a.pdf"));

    // A shared feed keeps the binder it is registered under.
    SdkObjectRegistry registry;
    // Registered through its JSON under B1, while the record names B5. The two ids differ so that
    // the test can tell which one wins.
    const CObjectFeedPtr shared = registry.updateFeed(QJsonObject{{QStringLiteral("board_id"), QStringLiteral("B1")}, {QStringLiteral("sequence"), 1}});
    shared->setContent(record);
    // If setContent replaced the binder, the feed would report a different board from the one it
    // is registered under.
    QCOMPARE(shared->getBoardId(), QStringLiteral("B1"));

    // These three classes are built by constructor here, so only their basic values are checked:
    // the kind, a number returned unchanged and a negative sequence that stays negative.
    QCOMPARE(CEntry(1, 2, QString(), QString()).kind(), SdkObject::Kind::Entry);
    QCOMPARE(CUserAgent(100).getOSType(), 100);
    QCOMPARE(CUserBoardCategory(-1).getSequence(), qint64(-1));
}

// Supplies main with a QCoreApplication, which is enough because nothing here opens a window. The
// include below brings in the moc code that the test class in this .cpp needs.
QTEST_GUILESS_MAIN(tst_SdkDataJson)
#include "tst_SdkDataJson.moc"
