#pragma once
// The identity map of the session: one data object per id. Updates from JSON
// change the known object in place and hand back the same pointer.
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <unordered_map>

class SdkObjectRegistry {
public:
    SdkObjectRegistry() = default;
    SdkObjectRegistry(const SdkObjectRegistry&) = delete;
    SdkObjectRegistry& operator=(const SdkObjectRegistry&) = delete;

    // Each update answers null for an object without its identity; created, when
    // given, tells whether the object is new.
    CUserBoardPtr updateBoard(const QJsonObject& json, bool* created = nullptr);
    CUserBoardPtr board(const QString& boardId) const;
    QList<CUserBoardPtr> boards() const;
    // Forgets the binder with its members, feeds, pages and to-dos. Holders keep
    // a detached object; a binder that comes back gets new objects.
    void dropBoard(const QString& boardId);
    // Moves on whenever a binder or one of its members or feeds is made, changed
    // or dropped: what is worked out from the binders can be kept until then.
    quint64 boardsRevision() const { return m_boardsRevision; }

    CUserContactPtr updateContact(const QJsonObject& json, bool* created = nullptr);
    CUserContactPtr contact(const QString& userId) const;
    QList<CUserContactPtr> contacts() const;
    void dropContact(const QString& userId);

    CUserGroupPtr updateGroup(const QJsonObject& json, bool* created = nullptr);
    CUserGroupPtr group(const QString& groupId) const;
    QList<CUserGroupPtr> groups() const;
    void dropGroup(const QString& groupId);

    // The binder id is the object's "board_id", else parentBoardId.
    CBoardUserPtr updateMember(const QJsonObject& json, const QString& parentBoardId = {}, bool* created = nullptr);
    CBoardUserPtr member(const QString& boardId, const QString& userId) const;
    CObjectFeedPtr updateFeed(const QJsonObject& json, const QString& parentBoardId = {}, bool* created = nullptr);
    CObjectFeedPtr feed(const QString& boardId, qint64 sequence) const;
    // A page of sequence 0 is not numbered yet: it gets a fresh, unshared object.
    CBoardPagePtr updatePage(const QJsonObject& json, const QString& parentBoardId = {}, bool* created = nullptr);
    CBoardPagePtr page(const QString& boardId, qint64 sequence) const;
    CBoardTodoPtr updateTodo(const QJsonObject& json, const QString& parentBoardId = {}, bool* created = nullptr);
    CBoardTodoPtr todo(const QString& boardId, qint64 sequence) const;

    void clear();

    // Nested objects: through the registry when there is one, else objects of their own.
    static CBoardUserPtr resolveMember(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId);
    static CObjectFeedPtr resolveFeed(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId);
    static CBoardPagePtr resolvePage(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId);
    static CBoardTodoPtr resolveTodo(SdkObjectRegistry* registry, const QJsonObject& json, const QString& parentBoardId);

private:
    // A binder mostly holds one or two members and its last feed: a QHash
    // would take a table of 128 slots for each of them, two kilobytes a
    // binder. A node map takes a small table and one node an object.
    template <typename Key, typename Ptr>
    using Objects = std::unordered_map<Key, Ptr>;
    struct Binder {
        CUserBoardPtr board;
        Objects<QString, CBoardUserPtr> members;
        Objects<qint64, CObjectFeedPtr> feeds;
        Objects<qint64, CBoardPagePtr> pages;
        Objects<qint64, CBoardTodoPtr> todos;
    };

    QHash<QString, Binder> m_binders;
    QHash<QString, CUserContactPtr> m_contacts;
    QHash<QString, CUserGroupPtr> m_groups;
    quint64 m_boardsRevision = 0;
};
