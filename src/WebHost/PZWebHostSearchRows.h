#pragma once
// The rows of a search as they cross the web host's socket: only what the
// result view draws and routes by (kinds, ids, titles, second lines, the
// binders' order), never a picture's path. Each list and text is bounded,
// and a row that is not what it should be is left out on reading.
#include "Search/PZGlobalSearchBinderMatches.h"
#include "Search/PZGlobalSearchMatches.h"

#include <QVariantList>

namespace PZWebHostSearchRows {

// At most this many rows of each kind are sent.
inline constexpr qsizetype kMaxRows = 500;
// A longer text is cut here.
inline constexpr qsizetype kMaxText = 512;
// A longer key is not searched.
inline constexpr qsizetype kMaxKey = 256;

QVariantList contacts(const QList<CUserContactPtr>& contacts);
QVariantList groups(const QList<CUserGroupPtr>& groups);
// Each with its shown name.
QVariantList binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders);
QVariantList binders(const QList<CUserBoardPtr>& boards);

// What matched inside one binder: chats, pages with their numbers, to-dos, members.
QVariantList feeds(const QList<CObjectFeedPtr>& feeds);
QVariantList pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices);
QVariantList todos(const QList<CBoardTodoPtr>& todos);
QVariantList members(const QList<CBoardUserPtr>& members);

QList<CUserContactPtr> readContacts(const QVariant& rows);
QList<CUserGroupPtr> readGroups(const QVariant& rows);
QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QVariant& rows);
// Each of the binder `boardId`.
PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QVariant& feeds, const QVariant& pages,
                                              const QVariant& todos, const QVariant& members);

}  // namespace PZWebHostSearchRows
