/*
 * Keeps one shared object per identity and applies JSON to it in place. An update works out the
 * identity, finds or creates the slot, copies the pointer out of it, applies the JSON and returns
 * the pointer. Boards and feeds pass the registry on to applyJson, so nested objects can come back
 * through the resolve functions while the outer update is still running. Members, feeds, pages and
 * to-dos live in their binder's entry, which can exist before its board does. The updates of
 * boards, members and feeds move m_boardsRevision; those of pages and to-dos do not.
 */
#include "SDK/SdkObjectRegistry.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing or non-string "id" leaves the text empty, which the updates treat as having no
// identity.
QString idOf(const QJsonObject& json)
{
    QString id;
    SdkJson::read(json, "id"_L1, id);
    return id;
}

void setCreated(bool* created, bool value)
{
    if (created)
        *created = value;
}

template <typename Ptr>
QList<Ptr> valuesOf(const QHash<QString, Ptr>& hash)
{
    return hash.values();
}

// Looks up without inserting, as operator[] would; a missing key gives a null pointer.
template <typename Map, typename Key>
typename Map::mapped_type valueIn(const Map& map, const Key& key)
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

CUserBoardPtr SdkObjectRegistry::updateBoard(const QJsonObject& json, bool* created)
{
    // Moved before the id is checked, so even a refused update counts as a change. That costs a
    // needless recalculation at worst, never a stale result.
    ++m_boardsRevision;
    setCreated(created, false);
    const QString id = idOf(json);
    if (id.isEmpty())
        return nullptr;
    // Finds the entry or makes one. It may already hold members or feeds that arrived before the
    // board, and these are kept.
    Binder& binder = m_binders[id];
    if (!binder.board) {
        // Registered before its JSON is applied, so that its nested feed finds it.
        binder.board = std::make_shared<CUserBoard>(id);
        setCreated(created, true);
    }
    // The binder reference must not be used after this copy: applying nested objects may add
    // entries to m_binders, and a QHash that grows moves its values.
    CUserBoardPtr board = binder.board;
    board->applyJson(json, this);
    return board;
}

// Null both for an unknown id and for a binder known so far only through its nested objects.
CUserBoardPtr SdkObjectRegistry::board(const QString& boardId) const
{
    const auto it = m_binders.constFind(boardId);
    return it == m_binders.cend() ? nullptr : it->board;
}

QList<CUserBoardPtr> SdkObjectRegistry::boards() const
{
    QList<CUserBoardPtr> list;
    // Entries without a board are passed over, so the list holds no null pointers. QHash gives no
    // particular order.
    for (const Binder& binder : m_binders) {
        if (binder.board)
            list.append(binder.board);
    }
    return list;
}

void SdkObjectRegistry::dropBoard(const QString& boardId)
{
    ++m_boardsRevision;
    m_binders.remove(boardId);
}

CUserContactPtr SdkObjectRegistry::updateContact(const QJsonObject& json, bool* created)
{
    setCreated(created, false);
    const QString id = idOf(json);
    if (id.isEmpty())
        return nullptr;
    // The reference is into the hash, so filling slot stores the new contact. The empty id was
    // turned away above, before operator[] could leave a null entry behind.
    CUserContactPtr& slot = m_contacts[id];
    if (!slot) {
        slot = std::make_shared<CUserContact>(id);
        setCreated(created, true);
    }
    CUserContactPtr contact = slot;
    contact->applyJson(json);
    return contact;
}

CUserContactPtr SdkObjectRegistry::contact(const QString& userId) const { return m_contacts.value(userId); }
QList<CUserContactPtr> SdkObjectRegistry::contacts() const { return valuesOf(m_contacts); }
void SdkObjectRegistry::dropContact(const QString& userId) { m_contacts.remove(userId); }

// Works like updateContact, on the table of groups; neither moves m_boardsRevision.
CUserGroupPtr SdkObjectRegistry::updateGroup(const QJsonObject& json, bool* created)
{
    setCreated(created, false);
    const QString id = idOf(json);
    if (id.isEmpty())
        return nullptr;
    CUserGroupPtr& slot = m_groups[id];
    if (!slot) {
        slot = std::make_shared<CUserGroup>(id);
        setCreated(created, true);
    }
    CUserGroupPtr group = slot;
    group->applyJson(json);
    return group;
}

CUserGroupPtr SdkObjectRegistry::group(const QString& groupId) const { return m_groups.value(groupId); }
QList<CUserGroupPtr> SdkObjectRegistry::groups() const { return valuesOf(m_groups); }
void SdkObjectRegistry::dropGroup(const QString& groupId) { m_groups.remove(groupId); }

// A member is identified by binder and user together, so the same person in two binders has two
// objects. For example, {"id": "u1"} with parent "b1" is stored under b1, and with no binder id at
// all it is refused.
CBoardUserPtr SdkObjectRegistry::updateMember(const QJsonObject& json, const QString& parentBoardId, bool* created)
{
    ++m_boardsRevision;
    setCreated(created, false);
    const QString boardId = SdkJson::boardIdOf(json, parentBoardId);
    // The user id serves as a key in each binder the person belongs to, so the shared copy saves
    // repeating its text.
    const QString userId = SdkJson::shared(idOf(json));
    // Both ids are checked before operator[] is used, so refused JSON does not leave an empty
    // binder entry.
    if (boardId.isEmpty() || userId.isEmpty())
        return nullptr;
    CBoardUserPtr& slot = m_binders[boardId].members[userId];
    if (!slot) {
        slot = std::make_shared<CBoardUser>(boardId, userId);
        setCreated(created, true);
    }
    CBoardUserPtr user = slot;
    user->applyJson(json);
    return user;
}

CBoardUserPtr SdkObjectRegistry::member(const QString& boardId, const QString& userId) const
{
    const auto it = m_binders.constFind(boardId);
    return it == m_binders.cend() ? nullptr : valueIn(it->members, userId);
}

// Feeds are keyed by sequence within their binder. The update can nest: a feed's JSON is applied
// with the registry at hand, and may update other objects of the same binder before this call
// returns.
CObjectFeedPtr SdkObjectRegistry::updateFeed(const QJsonObject& json, const QString& parentBoardId, bool* created)
{
    ++m_boardsRevision;
    setCreated(created, false);
    const QString boardId = SdkJson::boardIdOf(json, parentBoardId);
    const auto sequence = CObjectFeed::sequenceOf(json);
    // Tests whether a sequence was given, not its value; updatePage, by contrast, compares the
    // value with 0.
    if (boardId.isEmpty() || !sequence)
        return nullptr;
    CObjectFeedPtr& slot = m_binders[boardId].feeds[*sequence];
    if (!slot) {
        slot = std::make_shared<CObjectFeed>(boardId, *sequence);
        setCreated(created, true);
    }
    // Held here: applying may grow the binder's tables and move the slot.
    CObjectFeedPtr feed = slot;
    feed->applyJson(json, this);
    return feed;
}

CObjectFeedPtr SdkObjectRegistry::feed(const QString& boardId, qint64 sequence) const
{
    const auto it = m_binders.constFind(boardId);
    return it == m_binders.cend() ? nullptr : valueIn(it->feeds, sequence);
}

CBoardPagePtr SdkObjectRegistry::updatePage(const QJsonObject& json, const QString& parentBoardId, bool* created)
{
    setCreated(created, false);
    const QString boardId = SdkJson::boardIdOf(json, parentBoardId);
    const qint64 sequence = CBoardPage::sequenceOf(json);
    // Without a number or a binder there is no key to store the page under. The same JSON sent
    // twice gives two objects, each reported as created, and page() finds neither.
    if (sequence == 0 || boardId.isEmpty()) {
        setCreated(created, true);
        return CBoardPage::fromJson(json, boardId);
    }
    CBoardPagePtr& slot = m_binders[boardId].pages[sequence];
    if (!slot) {
        slot = std::make_shared<CBoardPage>(boardId, sequence);
        setCreated(created, true);
    }
    // The copied pointer keeps the page alive and usable whatever happens to its slot.
    CBoardPagePtr page = slot;
    page->applyJson(json);
    return page;
}

CBoardPagePtr SdkObjectRegistry::page(const QString& boardId, qint64 sequence) const
{
    const auto it = m_binders.constFind(boardId);
    return it == m_binders.cend() ? nullptr : valueIn(it->pages, sequence);
}

// Unlike a page, a to-do without a sequence is refused with null instead of getting an object of
// its own.
CBoardTodoPtr SdkObjectRegistry::updateTodo(const QJsonObject& json, const QString& parentBoardId, bool* created)
{
    setCreated(created, false);
    const QString boardId = SdkJson::boardIdOf(json, parentBoardId);
    const auto sequence = CBoardTodo::sequenceOf(json);
    if (boardId.isEmpty() || !sequence)
        return nullptr;
    CBoardTodoPtr& slot = m_binders[boardId].todos[*sequence];
    if (!slot) {
        slot = std::make_shared<CBoardTodo>(boardId, *sequence);
        setCreated(created, true);
    }
    CBoardTodoPtr todo = slot;
    todo->applyJson(json);
    return todo;
}

CBoardTodoPtr SdkObjectRegistry::todo(const QString& boardId, qint64 sequence) const
{
    const auto it = m_binders.constFind(boardId);
    return it == m_binders.cend() ? nullptr : valueIn(it->todos, sequence);
}

void SdkObjectRegistry::clear()
{
    // The revision moves on and is not reset to 0, or a result kept from before the clear could
    // match a later number and pass for current.
    ++m_boardsRevision;
    m_binders.clear();
    m_contacts.clear();
    m_groups.clear();
}

// The four resolve functions choose between the identity map and a standalone object, so the same
// parsing code works with or without a registry. They do not pass created on, so a caller is not
// told whether a nested object was new.
CBoardUserPtr SdkObjectRegistry::resolveMember(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId)
{
    return registry ? registry->updateMember(json, parentBoardId) : CBoardUser::fromJson(json, parentBoardId);
}

CObjectFeedPtr SdkObjectRegistry::resolveFeed(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId)
{
    return registry ? registry->updateFeed(json, parentBoardId) : CObjectFeed::fromJson(json, parentBoardId);
}

// Even with a registry, an unnumbered page comes back as a separate object, as updatePage decides.
CBoardPagePtr SdkObjectRegistry::resolvePage(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId)
{
    return registry ? registry->updatePage(json, parentBoardId) : CBoardPage::fromJson(json, parentBoardId);
}

CBoardTodoPtr SdkObjectRegistry::resolveTodo(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId)
{
    return registry ? registry->updateTodo(json, parentBoardId) : CBoardTodo::fromJson(json, parentBoardId);
}
