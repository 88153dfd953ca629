#pragma once
// The rows of a search as they cross the web host's socket: only what the
// result view draws and routes by (kinds, ids, titles, second lines, the
// binders' order), never a picture's path. A contact's picture or a binder's
// cover goes in the row: a small PNG at the size the row draws, bounded each
// and in all. Each list and text is bounded, and a row without its id is left
// out on reading; a picture that is not one, only the picture.
#include "Search/PZGlobalSearchBinderMatches.h"
#include "Search/PZGlobalSearchMatches.h"
#include "WebHost/PZWebHostProtocol.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <optional>

namespace PZWebHostSearchRows {

// At most this many rows of each kind are sent.
inline constexpr qsizetype kMaxRows = 500;
// A longer text is cut here.
inline constexpr qsizetype kMaxText = 512;
// A longer key is not searched.
inline constexpr qsizetype kMaxKey = 256;
// A picture's side at most: a row's picture on a screen of twice the pixels.
inline constexpr int kPictureSide = 56;
// A larger picture is not sent, nor read.
inline constexpr qsizetype kMaxPictureBytes = 32 * 1024;
// The pictures of one list of rows together, and how many files one list reads
// at most: rows past either go without theirs.
inline constexpr qsizetype kMaxAnswerPictureBytes = 512 * 1024;
inline constexpr qsizetype kMaxAnswerPictures = 100;
// The texts of one list together, in UTF-16 bytes: rows past it are not sent,
// so an answer of four lists at every other bound still fits in one message.
inline constexpr qsizetype kMaxListTextBytes = 640 * 1024;

// The picture in the file at `path` as it crosses; empty when there is none,
// it would be too large, or the file is not in `folder`: the SDK's cache of
// the service's pictures. The service's answers may name any path; only the
// files the cache fetched are read.
QByteArray picture(const QString& path, const QString& folder);
// The picture a row holds; null unless a PNG no larger than bounded.
QImage readPicture(const QByteArray& bytes);

// A row's picture is read from `pictureFolder` only, as picture() reads.
QList<PZWebHostProtocol::ContactRow> contacts(const QList<CUserContactPtr>& contacts, const QString& pictureFolder);
QList<PZWebHostProtocol::GroupRow> groups(const QList<CUserGroupPtr>& groups);
// Each with its shown name.
QList<PZWebHostProtocol::BinderRow> binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders,
                                            const QString& pictureFolder);
QList<PZWebHostProtocol::BinderRow> binders(const QList<CUserBoardPtr>& boards, const QString& pictureFolder);

// What matched inside one binder: chats, pages with their numbers, to-dos, members.
QList<PZWebHostProtocol::FeedRow> feeds(const QList<CObjectFeedPtr>& feeds);
QList<PZWebHostProtocol::PageRow> pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices);
QList<PZWebHostProtocol::TodoRow> todos(const QList<CBoardTodoPtr>& todos);
QList<PZWebHostProtocol::MemberRow> members(const QList<CBoardUserPtr>& members, const QString& pictureFolder);

QList<CUserContactPtr> readContacts(const QList<PZWebHostProtocol::ContactRow>& rows);
QList<CUserGroupPtr> readGroups(const QList<PZWebHostProtocol::GroupRow>& rows);
QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QList<PZWebHostProtocol::BinderRow>& rows);
// The pictures of well-formed contact or binder rows by their ids, within the answer's bound.
QHash<QString, QImage> readContactPictures(const QList<PZWebHostProtocol::ContactRow>& rows);
QHash<QString, QImage> readBinderPictures(const QList<PZWebHostProtocol::BinderRow>& rows);
// Each of the binder `boardId`.
PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QList<PZWebHostProtocol::FeedRow>& feeds,
                                              const QList<PZWebHostProtocol::PageRow>& pages,
                                              const QList<PZWebHostProtocol::TodoRow>& todos,
                                              const QList<PZWebHostProtocol::MemberRow>& members);

}  // namespace PZWebHostSearchRows
