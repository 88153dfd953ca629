#pragma once
// Every message between the program and its web host, each a struct with
// named fields, its encoding (the list of its fields, in order) beside it.
// ToHost lists what the program sends, ToProgram what the host sends; a
// message crosses as its place in its list, then its fields. Each side
// handles a list with std::visit on one overload per message, so a message
// left unhandled, or named wrong, does not compile.
#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QIODevice>

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

// The name a log line gives the message, its fields in the order they
// cross, and equality for the round trip.
#define PZ_WEB_HOST_MESSAGE(Type, ...)                           \
    static constexpr const char* messageName() { return #Type; } \
    auto fields() { return std::tie(__VA_ARGS__); }              \
    auto fields() const { return std::tie(__VA_ARGS__); }        \
    bool operator==(const Type&) const = default;

namespace PZWebHostProtocol {

// What a field of a message may be: anything QDataStream reads, or a struct
// of these with fields() of its own.
template <typename T>
concept Fields = requires(T t)
{
    t.fields();
};

// A list that says it holds more than this is taken for a broken peer.
inline constexpr quint32 kMaxListItems = 100000;

template <Fields T>
QDataStream& operator<<(QDataStream& out, const T& value)
{
    std::apply([&out](const auto&... field) { ((out << field), ...); }, value.fields());
    return out;
}

template <typename T>
void readField(QDataStream& in, T& field)
{
    in >> field;
}

// A list's length is the peer's word: it is held to what the message can
// still hold (each item takes a byte at least) before anything is made room for.
template <typename T>
void readField(QDataStream& in, QList<T>& list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return;
    if (count > kMaxListItems || !in.device() || qint64(count) > in.device()->bytesAvailable()) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        readField(in, item);
        list.append(std::move(item));
    }
}

template <Fields T>
QDataStream& operator>>(QDataStream& in, T& value)
{
    std::apply([&in](auto&... field) { (readField(in, field), ...); }, value.fields());
    return in;
}

// The rows of a search as they cross: only what the result view draws and
// routes by, never a picture's path. A picture is a small PNG, or empty.
struct ContactRow {
    QString id;
    QString name;
    QString email;
    QString division;
    QString department;
    QByteArray picture;
    PZ_WEB_HOST_MESSAGE(ContactRow, id, name, email, division, department, picture)
};
struct GroupRow {
    QString id;
    QString name;
    qint64 membersCount = 0;
    PZ_WEB_HOST_MESSAGE(GroupRow, id, name, membersCount)
};
// One of the members a private conversation's row shows in place of its cover.
struct ConversationMemberRow {
    QByteArray picture;
    bool online = false;
    PZ_WEB_HOST_MESSAGE(ConversationMemberRow, picture, online)
};
struct BinderRow {
    QString id;
    // As the program shows it.
    QString name;
    qint64 time = 0;
    QByteArray cover;
    QList<ConversationMemberRow> members;
    PZ_WEB_HOST_MESSAGE(BinderRow, id, name, time, cover, members)
};
struct FeedRow {
    QString boardId;
    QString actorFirstName;
    QString text;
    qint64 sequence = 0;
    bool actorOnline = false;
    QByteArray actorPicture;
    PZ_WEB_HOST_MESSAGE(FeedRow, boardId, actorFirstName, text, sequence, actorOnline, actorPicture)
};
struct PageRow {
    QString boardId;
    QString name;
    QString originalName;
    // Empty for none.
    QString index;
    qint64 sequence = 0;
    qint64 type = 0;
    PZ_WEB_HOST_MESSAGE(PageRow, boardId, name, originalName, index, sequence, type)
};
struct TodoRow {
    QString boardId;
    QString name;
    qint64 sequence = 0;
    PZ_WEB_HOST_MESSAGE(TodoRow, boardId, name, sequence)
};
struct MemberRow {
    QString id;
    QString name;
    QString email;
    bool online = false;
    QByteArray picture;
    PZ_WEB_HOST_MESSAGE(MemberRow, id, name, email, online, picture)
};

// One web window as the host names it.
struct WindowRow {
    QString title;
    QString boardId;
    bool inMeet = false;
    PZ_WEB_HOST_MESSAGE(WindowRow, title, boardId, inMeet)
};

// The program to the host.

// The session the windows' profile takes, and the signed-in user's id.
struct Session {
    QUrl origin;
    QByteArray cookie;
    QString userId;
    PZ_WEB_HOST_MESSAGE(Session, origin, cookie, userId)
};
// Ends the host.
struct Quit {
    PZ_WEB_HOST_MESSAGE(Quit)
};
struct CancelDownloads {
    PZ_WEB_HOST_MESSAGE(CancelDownloads)
};
struct Network {
    bool connected = false;
    PZ_WEB_HOST_MESSAGE(Network, connected)
};
struct SessionChanged {
    PZ_WEB_HOST_MESSAGE(SessionChanged)
};
struct CloseAllWindow {
    PZ_WEB_HOST_MESSAGE(CloseAllWindow)
};
// Answered with WindowsMinimized, one for each.
struct MinimizeAllWindow {
    PZ_WEB_HOST_MESSAGE(MinimizeAllWindow)
};
struct DeminiaturizeAllWindow {
    PZ_WEB_HOST_MESSAGE(DeminiaturizeAllWindow)
};
struct ShowContentWindow {
    PZ_WEB_HOST_MESSAGE(ShowContentWindow)
};
struct ShowAndOrderFrontWindow {
    PZ_WEB_HOST_MESSAGE(ShowAndOrderFrontWindow)
};
struct OpenBoard {
    QString boardId;
    PZ_WEB_HOST_MESSAGE(OpenBoard, boardId)
};
struct OpenTimeline {
    PZ_WEB_HOST_MESSAGE(OpenTimeline)
};
struct StartMeet {
    PZ_WEB_HOST_MESSAGE(StartMeet)
};
struct JoinMeet {
    QString sessionKey;
    PZ_WEB_HOST_MESSAGE(JoinMeet, sessionKey)
};
struct StartMeetWithEmail {
    QString email;
    PZ_WEB_HOST_MESSAGE(StartMeetWithEmail, email)
};
struct StartChatWithEmail {
    QString email;
    PZ_WEB_HOST_MESSAGE(StartChatWithEmail, email)
};
struct OpenToDo {
    QString boardId;
    qint64 sequence = 0;
    PZ_WEB_HOST_MESSAGE(OpenToDo, boardId, sequence)
};
struct OpenPage {
    QString boardId;
    qint64 sequence = 0;
    PZ_WEB_HOST_MESSAGE(OpenPage, boardId, sequence)
};
struct OpenFeed {
    QString boardId;
    qint64 sequence = 0;
    PZ_WEB_HOST_MESSAGE(OpenFeed, boardId, sequence)
};
struct OpenTeam {
    QString teamId;
    PZ_WEB_HOST_MESSAGE(OpenTeam, teamId)
};
// A sign of life asked for; not counted among the requests.
struct Ping {
    PZ_WEB_HOST_MESSAGE(Ping)
};
// The answers to the host's searches, under the number it asked with, the
// rows as PZWebHostSearchRows writes them.
// A long answer comes in several, each bounded, all but the last with `more`.
struct SearchMatched {
    qint64 id = 0;
    QString key;
    QList<ContactRow> contacts;
    QList<GroupRow> groups;
    QList<BinderRow> binders;
    bool more = false;
    PZ_WEB_HOST_MESSAGE(SearchMatched, id, key, contacts, groups, binders, more)
};
struct SearchBindersFound {
    qint64 id = 0;
    QString key;
    bool found = false;
    qint32 code = 0;
    QList<BinderRow> binders;
    PZ_WEB_HOST_MESSAGE(SearchBindersFound, id, key, found, code, binders)
};
struct SearchInBinderFound {
    qint64 id = 0;
    QString key;
    bool found = false;
    QList<FeedRow> feeds;
    QList<PageRow> pages;
    QList<TodoRow> todos;
    QList<MemberRow> members;
    PZ_WEB_HOST_MESSAGE(SearchInBinderFound, id, key, found, feeds, pages, todos, members)
};

// The user ended the download of that number in its window, here in the program.
struct DownloadCancel {
    qint64 id = 0;
    PZ_WEB_HOST_MESSAGE(DownloadCancel, id)
};

using ToHost = std::variant<Session, Quit, CancelDownloads, Network, SessionChanged, CloseAllWindow, MinimizeAllWindow,
                            DeminiaturizeAllWindow, ShowContentWindow, ShowAndOrderFrontWindow, OpenBoard, OpenTimeline,
                            StartMeet, JoinMeet, StartMeetWithEmail, StartChatWithEmail, OpenToDo, OpenPage, OpenFeed,
                            OpenTeam, Ping, SearchMatched, SearchBindersFound, SearchInBinderFound, DownloadCancel>;

// The host to the program.

struct State {
    bool opened = false;
    bool inMeet = false;
    PZ_WEB_HOST_MESSAGE(State, opened, inMeet)
};
// The downloads running, and their names.
struct Downloads {
    qint32 count = 0;
    QStringList names;
    PZ_WEB_HOST_MESSAGE(Downloads, count, names)
};
struct Windows {
    QList<WindowRow> windows;
    PZ_WEB_HOST_MESSAGE(Windows, windows)
};
// No window and no download is left; `received` counts the requests read.
struct Idle {
    quint64 received = 0;
    PZ_WEB_HOST_MESSAGE(Idle, received)
};
struct Pong {
    PZ_WEB_HOST_MESSAGE(Pong)
};
struct DidEnterMeet {
    PZ_WEB_HOST_MESSAGE(DidEnterMeet)
};
struct DidLeaveMeet {
    PZ_WEB_HOST_MESSAGE(DidLeaveMeet)
};
struct DidBecomeKey {
    PZ_WEB_HOST_MESSAGE(DidBecomeKey)
};
struct ClipFullScreen {
    PZ_WEB_HOST_MESSAGE(ClipFullScreen)
};
struct ClipRectangleScreen {
    PZ_WEB_HOST_MESSAGE(ClipRectangleScreen)
};
struct RecordScreen {
    PZ_WEB_HOST_MESSAGE(RecordScreen)
};
struct UploadFile {
    PZ_WEB_HOST_MESSAGE(UploadFile)
};
// The windows' toolbar searches, each under a number of the host's own.
struct SearchMatch {
    qint64 id = 0;
    QString key;
    PZ_WEB_HOST_MESSAGE(SearchMatch, id, key)
};
struct SearchBinders {
    qint64 id = 0;
    QString key;
    qint64 start = 0;
    qint64 size = 0;
    PZ_WEB_HOST_MESSAGE(SearchBinders, id, key, start, size)
};
struct SearchInBinder {
    qint64 id = 0;
    QString key;
    QString boardId;
    PZ_WEB_HOST_MESSAGE(SearchInBinder, id, key, boardId)
};

// A download of the host's, under a number of its own, as its window shows
// it; the window itself is the program's, in the one stack of transfers.
struct DownloadState {
    qint64 id = 0;
    QString title;
    double progress = 0;
    bool indeterminate = true;
    bool failed = false;
    QString failureMessage;
    PZ_WEB_HOST_MESSAGE(DownloadState, id, title, progress, indeterminate, failed, failureMessage)
};
// It left the host's list: complete at `path`, else stopped.
struct DownloadEnded {
    qint64 id = 0;
    QString path;
    PZ_WEB_HOST_MESSAGE(DownloadEnded, id, path)
};
// The windows a MinimizeAllWindow asked to go are off the screen, or the
// host's wait for them is over.
struct WindowsMinimized {
    PZ_WEB_HOST_MESSAGE(WindowsMinimized)
};

using ToProgram = std::variant<State, Downloads, Windows, Idle, Pong, DidEnterMeet, DidLeaveMeet, DidBecomeKey,
                               ClipFullScreen, ClipRectangleScreen, RecordScreen, UploadFile, SearchMatch, SearchBinders,
                               SearchInBinder, DownloadState, DownloadEnded, WindowsMinimized>;

// Every member of a message is in its list: a member left out would not
// cross, and nothing else would say so.
namespace detail {
    struct AnyMember {
        template <typename T>
        operator T() const;
    };
    template <typename T, typename... Members>
    consteval std::size_t memberCount()
    {
        if constexpr (requires { T{Members{}..., AnyMember{}}; })
            return memberCount<T, Members..., AnyMember>();
        else
            return sizeof...(Members);
    }
    template <typename T>
    consteval bool listsEveryMember();
    template <typename T>
    consteval bool fieldListsEveryMember(T*)
    {
        if constexpr (Fields<T>)
            return listsEveryMember<T>();
        else
            return true;
    }
    template <typename T>
    consteval bool fieldListsEveryMember(QList<T>*)
    {
        return fieldListsEveryMember(static_cast<T*>(nullptr));
    }
    template <typename... F>
    consteval bool fieldsListEveryMember(std::tuple<F&...>*)
    {
        return (fieldListsEveryMember(static_cast<F*>(nullptr)) && ...);
    }
    template <typename T>
    consteval bool listsEveryMember()
    {
        using List = decltype(std::declval<T&>().fields());
        static_assert(memberCount<T>() == std::tuple_size_v<List>,
                      "a member of this message is missing from its PZ_WEB_HOST_MESSAGE list");
        return fieldsListEveryMember(static_cast<List*>(nullptr));
    }
    template <typename... M>
    consteval bool everyMessageListsEveryMember(std::variant<M...>*)
    {
        return (listsEveryMember<M>() && ...);
    }
}  // namespace detail
static_assert(detail::everyMessageListsEveryMember(static_cast<ToHost*>(nullptr)));
static_assert(detail::everyMessageListsEveryMember(static_cast<ToProgram*>(nullptr)));

QByteArray encode(const ToHost& message);
QByteArray encode(const ToProgram& message);
// Nothing when `body` is not one whole message of the list.
std::optional<ToHost> decodeToHost(const QByteArray& body);
std::optional<ToProgram> decodeToProgram(const QByteArray& body);
// For log lines.
const char* nameOf(const ToHost& message);
const char* nameOf(const ToProgram& message);

}  // namespace PZWebHostProtocol
