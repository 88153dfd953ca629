#pragma once
// The rows of a search as they cross the web host's socket: only what the
// result view draws and routes by (kinds, ids, titles, second lines, the
// binders' order), never a picture's path. A contact's picture or a binder's
// cover goes in the row: a small PNG at the size the row draws, bounded each
// and in all. Each list and text is bounded, and a row without its id is left
// out on reading; a picture that is not one, only the picture.
#include "Search/PZGlobalSearchBinderMatches.h"
#include "Search/PZGlobalSearchMatches.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <optional>

namespace PZWebHostSearchRows {

// At most this many rows of each kind go in one message; the rest follow in
// more (PZWebHostProtocol::SearchMatched::more).
inline constexpr qsizetype kMaxRows = 500;
// At most this many of each kind are taken from all the messages of one answer.
inline constexpr qsizetype kMaxAnswerRows = 200000;
// A longer text is cut here.
inline constexpr qsizetype kMaxText = 512;
// A longer key is not sent: it is answered at once with nothing found.
inline constexpr qsizetype kMaxKey = 4096;
// A picture's side at most: a row's picture on a screen of twice the pixels.
inline constexpr int kPictureSide = 56;
// A larger picture is not sent, nor read.
inline constexpr qsizetype kMaxPictureBytes = 32 * 1024;
// The pictures of one list of rows together, and how many files one list reads
// at most: rows past either go without theirs.
inline constexpr qsizetype kMaxAnswerPictureBytes = 512 * 1024;
inline constexpr qsizetype kMaxAnswerPictures = 100;
// The pictures of one kind taken from all the messages of one answer, near enough.
inline constexpr qsizetype kMaxAnswerPicturesInAll = 5000;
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
// One message's rows, from the front of the list; `taken`, when given, says
// how many of the list they stand for (the rest go in the next message).
QList<PZWebHostProtocol::ContactRow> contacts(const QList<CUserContactPtr>& contacts, const QString& pictureFolder,
                                              qsizetype* taken = nullptr);
QList<PZWebHostProtocol::GroupRow> groups(const QList<CUserGroupPtr>& groups, qsizetype* taken = nullptr);
// Each with its shown name.
QList<PZWebHostProtocol::BinderRow> binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders,
                                            const QString& pictureFolder, qsizetype* taken = nullptr);
QList<PZWebHostProtocol::BinderRow> binders(const QList<CUserBoardPtr>& boards, const QString& pictureFolder);

// Every match of `key` as the messages that carry it, each bounded, all but the last with `more`.
QList<PZWebHostProtocol::SearchMatched> matchedMessages(qint64 id, const QString& key, const QList<CUserContactPtr>& contacts,
                                                        const QList<CUserGroupPtr>& groups,
                                                        const QList<PZGlobalSearchResultRules::NamedBinder>& binders,
                                                        const QString& pictureFolder);

// What matched inside one binder: chats, pages with their numbers, to-dos, members.
QList<PZWebHostProtocol::FeedRow> feeds(const QList<CObjectFeedPtr>& feeds, const QString& pictureFolder);
QList<PZWebHostProtocol::PageRow> pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices);
QList<PZWebHostProtocol::TodoRow> todos(const QList<CBoardTodoPtr>& todos);
QList<PZWebHostProtocol::MemberRow> members(const QList<CBoardUserPtr>& members, const QString& pictureFolder);

QList<CUserContactPtr> readContacts(const QList<PZWebHostProtocol::ContactRow>& rows);
QList<CUserGroupPtr> readGroups(const QList<PZWebHostProtocol::GroupRow>& rows);
QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QList<PZWebHostProtocol::BinderRow>& rows);
// The pictures of well-formed contact or binder rows by their ids, within the answer's bound.
QHash<QString, QImage> readContactPictures(const QList<PZWebHostProtocol::ContactRow>& rows);
QHash<QString, QImage> readBinderPictures(const QList<PZWebHostProtocol::BinderRow>& rows);
// The members a private conversation's row shows, by binder id, within the answer's bound.
QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> readBinderMembers(const QList<PZWebHostProtocol::BinderRow>& rows);
// Each of the binder `boardId`.
PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QList<PZWebHostProtocol::FeedRow>& feeds,
                                              const QList<PZWebHostProtocol::PageRow>& pages,
                                              const QList<PZWebHostProtocol::TodoRow>& todos,
                                              const QList<PZWebHostProtocol::MemberRow>& members);

}  // namespace PZWebHostSearchRows
