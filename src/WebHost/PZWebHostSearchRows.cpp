/*
 * Converts search results into rows for the messages between program and host, and such rows back
 * into SDK objects and pictures. Going out, writeRows cuts a list by row count and text size,
 * takePicture adds small PNGs from a budget, and matchedMessages spreads a long answer over
 * several messages. Coming in, readRows rebuilds objects through their JSON form while pictures
 * are decoded separately and keyed by row id or feed sequence. The reading side applies its limits
 * again, so it does not depend on the writer having kept them.
 */
#include "WebHost/PZWebHostSearchRows.h"

#include "Helpers/Categories/CBoardUserExtension.h"
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Helpers/Categories/CUserBoardExtension.h"
#include "SDK/CBoardComment.h"
#include "SDK/CUserBoard.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace PZWebHostSearchRows {

using namespace PZWebHostProtocol;

namespace {

    // Ids pass through here too, both as an object's id and as a picture's key, so a long id is
    // cut the same way in both places and the two still match.
    QString bounded(const QString& text)
    {
        return text.left(kMaxText);
    }

    // The UTF-16 bytes of a row's texts.
    template <typename Row>
    qsizetype textBytes(const Row& row)
    {
        // Only the QString fields of the row are counted; numbers, flags, pictures and member
        // lists add nothing. A row whose only text is "Ann" counts 6 bytes.
        qsizetype bytes = 0;
        std::apply(
            [&bytes](const auto&... field) {
                auto count = [&bytes](const auto& f) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(f)>, QString>)
                        bytes += f.size() * qsizetype(sizeof(char16_t));
                };
                (count(field), ...);
            },
            row.fields());
        return bytes;
    }

    // At most kMaxRows rows, each what `row` makes of an item (an item it makes
    // nothing of is left out), until the texts would pass kMaxListTextBytes.
    template <typename Row, typename T, typename Make>
    QList<Row> writeRows(const QList<T>& items, Make row, qsizetype* taken = nullptr)
    {
        QList<Row> rows;
        qsizetype bytes = 0;
        qsizetype i = 0;
        // The row limit counts rows made, while i counts items looked at. Null items are passed
        // over without using up a row, yet they are part of what was taken.
        for (; i < items.size() && rows.size() < kMaxRows; ++i) {
            std::optional<Row> made = row(items.at(i), i);
            if (!made)
                continue;
            const qsizetype more = textBytes(*made);
            // Compared by what is left, so the sum is not formed first. The break comes before i
            // moves on, so the item that did not fit is not counted as taken: if items 0 and 1 fit
            // and item 2 does not, taken is 2 and a following call can start with that very item.
            if (more > kMaxListTextBytes - bytes)
                break;
            bytes += more;
            rows.append(std::move(*made));
        }
        // Callers that send a single message leave this null, and items past the limits are then
        // simply left out.
        if (taken)
            *taken = i;
        return rows;
    }

    // At most kMaxRows of the rows that have their id, each what `read` makes of it.
    template <typename T, typename Row, typename Read>
    QList<T> readRows(const QList<Row>& rows, Read read)
    {
        QList<T> out;
        // The limit is on rows kept, so rows that are refused do not take the place of good ones
        // after them.
        for (qsizetype i = 0; i < rows.size() && out.size() < kMaxRows; ++i) {
            if (std::optional<T> made = read(rows.at(i)))
                out.append(*made);
        }
        return out;
    }

    // What one list's pictures may still read, and where from.
    struct Budget {
        QString folder;
        // Counts the bytes of the PNG that is sent, not of the file it was made from.
        qsizetype bytes = kMaxAnswerPictureBytes;
        // Counts attempts: a file that gives no picture uses one up as well, which bounds the disk
        // reads for a list.
        qsizetype files = kMaxAnswerPictures;
    };

    // The picture in the file at `path` while the list's bounds allow it.
    QByteArray takePicture(const QString& path, Budget& budget)
    {
        if (path.isEmpty() || budget.bytes <= 0 || budget.files <= 0)
            return {};
        --budget.files;
        const QByteArray bytes = picture(path, budget.folder);
        // A picture too large for what is left is dropped without being charged, so a smaller one
        // further down the list may still fit.
        if (bytes.isEmpty() || bytes.size() > budget.bytes)
            return {};
        budget.bytes -= bytes.size();
        return bytes;
    }

    // A remote address gives an empty path, which takePicture answers with no picture; nothing is
    // fetched from here.
    QString localPath(const QUrl& url)
    {
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }

    // The members the result view draws for a private conversation in place
    // of its cover, as it picks them; none for any other binder.
    QList<CBoardUserPtr> pictureMembers(const CUserBoardPtr& board)
    {
        if (!board->isPrivateConversation() || board->getBoardMembersCount() < 2)
            return {};
        const QList<CBoardUserPtr> members = board->getBoardMembers();
        // Kept parallel to members, with a null member standing as false, so that the indices
        // picked from it are valid in members.
        QList<bool> myself;
        for (const CBoardUserPtr& m : members)
            myself.append(m && m->isMyself());
        QList<CBoardUserPtr> picked;
        for (const qsizetype i : PZGlobalSearchResultRules::memberPictureIndices(myself))
            if (members.at(i))
                picked.append(members.at(i));
        return picked;
    }

    QList<ConversationMemberRow> conversationMembers(const CUserBoardPtr& board, Budget& budget)
    {
        // The members share the budget of the list's covers, so a row late in the list may have
        // members without pictures. Their online state is sent all the same.
        const QList<CBoardUserPtr> picked = pictureMembers(board);
        QList<ConversationMemberRow> rows;
        for (const CBoardUserPtr& m : picked) {
            // The larger picture where the row draws three or more, as the program's own row does.
            const QUrl url = board->getBoardMembersCount() >= 3 ? m->getProfilePicture2x() : m->getProfilePicture();
            rows.append({takePicture(localPath(url), budget), m->isUserOnline()});
        }
        return rows;
    }

    // The cover the result view draws for the binder; none where it draws its members instead.
    QString coverPath(const CUserBoardPtr& board)
    {
        // Where member pictures are drawn the path is empty, so the cover neither uses up a file
        // nor any bytes.
        return pictureMembers(board).isEmpty() ? board->getBoardThumbnailPath() : QString();
    }

    // In pixels for either side; a larger source is turned away from its reported size, before it
    // is decoded.
    constexpr int kMaxSourceSide = 8192;

    // The pictures of the rows with their id, by that id, within the answer's bound.
    template <typename Row, typename Picture>
    QHash<QString, QImage> readPictures(const QList<Row>& rows, Picture pictureOf)
    {
        QHash<QString, QImage> pictures;
        qsizetype budget = kMaxAnswerPictureBytes;
        // Rows without an id are passed over and not counted, as in readRows, so pictures are read
        // for the same leading rows that objects are made from.
        for (qsizetype i = 0, read = 0; i < rows.size() && read < kMaxRows; ++i) {
            const Row& row = rows.at(i);
            if (row.id.isEmpty())
                continue;
            ++read;
            const QByteArray& bytes = pictureOf(row);
            if (bytes.isEmpty())
                continue;
            // Reading stops at the first picture over the budget, so later rows go without even if
            // theirs were small.
            if (bytes.size() > budget)
                break;
            // Charged before decoding, so bytes that turn out not to be a picture still count
            // against the answer.
            budget -= bytes.size();
            const QImage image = readPicture(bytes);
            if (!image.isNull())
                pictures.insert(bounded(row.id), image);
        }
        return pictures;
    }

}  // namespace

// Loads a picture from inside `folder` and returns it as a PNG no larger than kPictureSide on
// either side. Every refusal, whether for a missing file, a path outside the folder or a result
// that is too big, gives an empty array, which the rows use for "no picture".
QByteArray picture(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return {};
    // Compared with links and dot segments resolved: a name in the folder may not lead out of it.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString inside = QFileInfo(folder).canonicalFilePath();
    // Canonical paths are empty for files that do not exist. The slash matters: without it a
    // folder ending in "pics" would also accept files in a neighbour named "pics2".
    if (file.isEmpty() || inside.isEmpty() || !file.startsWith(inside + QLatin1Char('/')))
        return {};
    QImageReader reader(file);
    // Not worth decoding for a row's thumbnail.
    const QSize size = reader.size();
    if (size.width() > kMaxSourceSide || size.height() > kMaxSourceSide)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Pictures are only made smaller, never larger. One twice as wide as high ends up kPictureSide
    // wide and half as high.
    if (image.width() > kPictureSide || image.height() > kPictureSide)
        image = image.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Even at this size a picture may compress badly; one over kMaxPictureBytes is left out, as
    // readPicture would refuse it on the other side.
    if (!image.save(&buffer, "PNG") || bytes.size() > kMaxPictureBytes)
        return {};
    return bytes;
}

// The counterpart of picture: decodes a row's PNG, or gives a null image when it breaks the limits
// that picture keeps when writing.
QImage readPicture(const QByteArray& field)
{
    // QBuffer wants a pointer to an array it could change, so it gets its own. The bytes are
    // shared implicitly and not copied for this.
    QByteArray bytes = field;
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The size comes from the header and is checked before read, so a few bytes that announce a
    // huge picture do not lead to a huge allocation.
    if (!size.isValid() || size.width() > kPictureSide || size.height() > kPictureSide)
        return {};
    const QImage image = reader.read();
    // The decoded picture has to have the size that was just checked.
    if (image.size() != size)
        return {};
    return image;
}

QList<ContactRow> contacts(const QList<CUserContactPtr>& contacts, const QString& pictureFolder, qsizetype* taken)
{
    // One budget serves the whole list in its order: the first contacts get their pictures, and
    // later ones are still written, without one, when it is used up.
    Budget budget{pictureFolder};
    return writeRows<ContactRow>(
        contacts, [&budget](const CUserContactPtr& c, qsizetype) -> std::optional<ContactRow> {
            if (!c)
                return std::nullopt;
            return ContactRow{bounded(c->getId()), bounded(c->getName()),
                              bounded(c->getEmail()), bounded(c->getDivision()),
                              bounded(c->getDepartment()), takePicture(localPath(c->getProfilePicture2x()), budget)};
        },
        taken);
}

QList<GroupRow> groups(const QList<CUserGroupPtr>& groups, qsizetype* taken)
{
    return writeRows<GroupRow>(
        groups, [](const CUserGroupPtr& g, qsizetype) -> std::optional<GroupRow> {
            if (!g)
                return std::nullopt;
            return GroupRow{bounded(g->getGroupId()), bounded(g->getGroupName()), qint64(g->getGroupMembersCount())};
        },
        taken);
}

QList<BinderRow> binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders, const QString& pictureFolder,
                         qsizetype* taken)
{
    // A fresh budget for this call, so binders do not lose pictures to the contacts of the same
    // message.
    Budget budget{pictureFolder};
    return writeRows<BinderRow>(
        binders, [&budget](const PZGlobalSearchResultRules::NamedBinder& b, qsizetype) -> std::optional<BinderRow> {
            if (!b.board)
                return std::nullopt;
            return BinderRow{bounded(b.board->getBoardId()), bounded(b.name), qint64(PZGlobalSearchResultRules::binderTime(b.board)),
                             takePicture(coverPath(b.board), budget), conversationMembers(b.board, budget)};
        },
        taken);
}

QList<BinderRow> binders(const QList<CUserBoardPtr>& boards, const QString& pictureFolder)
{
    QList<PZGlobalSearchResultRules::NamedBinder> named;
    // Null boards are dropped before a display name is asked for. The result has no count of items
    // taken, so whatever does not fit into one list is left out.
    for (const CUserBoardPtr& board : boards) {
        if (board)
            named.append({board, CUserBoardExtension::displayName(board)});
    }
    return binders(named, pictureFolder);
}

QList<SearchMatched> matchedMessages(qint64 id, const QString& key, const QList<CUserContactPtr>& contacts,
                                     const QList<CUserGroupPtr>& groups,
                                     const QList<PZGlobalSearchResultRules::NamedBinder>& binders, const QString& pictureFolder)
{
    // Each round writes as much as fits of all three lists and moves their offsets on by what was
    // taken. If kMaxRows were 50, then 120 contacts and 10 groups with short texts would go out as
    // three messages: 50 contacts with all the groups, 50 contacts, and 20 contacts.
    QList<SearchMatched> messages;
    qsizetype contact = 0;
    qsizetype group = 0;
    qsizetype binder = 0;
    for (;;) {
        qsizetype contactsTaken = 0;
        qsizetype groupsTaken = 0;
        qsizetype bindersTaken = 0;
        SearchMatched message{id, key};
        // Taking mid at the end of a list gives an empty one, so a kind that is finished adds
        // nothing to the later messages.
        message.contacts = PZWebHostSearchRows::contacts(contacts.mid(contact), pictureFolder, &contactsTaken);
        message.groups = PZWebHostSearchRows::groups(groups.mid(group), &groupsTaken);
        message.binders = PZWebHostSearchRows::binders(binders.mid(binder), pictureFolder, &bindersTaken);
        contact += contactsTaken;
        group += groupsTaken;
        binder += bindersTaken;
        // True when a round moved no offset, either because nothing was there to send or because
        // the next item's text alone passes the limit. Without this check the second case would
        // repeat forever.
        const bool stuck = contactsTaken == 0 && groupsTaken == 0 && bindersTaken == 0;
        message.more = !stuck && (contact < contacts.size() || group < groups.size() || binder < binders.size());
        // Appended before the test for the end, so a search without any match still yields one
        // empty message with `more` false, which closes the question.
        messages.append(std::move(message));
        if (!messages.last().more)
            return messages;
    }
}

QList<FeedRow> feeds(const QList<CObjectFeedPtr>& feeds, const QString& pictureFolder)
{
    Budget budget{pictureFolder};
    return writeRows<FeedRow>(feeds, [&budget](const CObjectFeedPtr& f, qsizetype) -> std::optional<FeedRow> {
        if (!f)
            return std::nullopt;
        // Either may be missing: a feed without a comment gets an empty text, and one without an
        // actor counts as offline.
        const CBoardCommentPtr comment = f->getBoardComment();
        const CBoardUserPtr actor = f->getActor();
        return FeedRow{bounded(f->getBoardId()), bounded(CObjectFeedConversation::actionActorFirstName(f)),
                       bounded(comment ? comment->getText() : QString()), qint64(f->getSequence()),
                       actor && actor->isUserOnline(), takePicture(localPath(f->getActorPicture2X()), budget)};
    });
}

QList<PageRow> pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices)
{
    // The index is looked up by the page's place in the original list, null pages included, so a
    // page left out does not shift the numbers of those after it. A list of indices that is too
    // short gives no number.
    return writeRows<PageRow>(pages, [&indices](const CBoardPagePtr& p, qsizetype i) -> std::optional<PageRow> {
        if (!p)
            return std::nullopt;
        // An empty number stands for none.
        return PageRow{bounded(p->getBoardId()), bounded(p->getName()), bounded(p->getOriginalDocumentName()),
                       bounded(indices.value(i).value_or(QString())), qint64(p->getSequence()), qint64(p->getType())};
    });
}

QList<TodoRow> todos(const QList<CBoardTodoPtr>& todos)
{
    return writeRows<TodoRow>(todos, [](const CBoardTodoPtr& t, qsizetype) -> std::optional<TodoRow> {
        if (!t)
            return std::nullopt;
        return TodoRow{bounded(t->getBoardId()), bounded(t->getName()), qint64(t->getSequence())};
    });
}

QList<MemberRow> members(const QList<CBoardUserPtr>& members, const QString& pictureFolder)
{
    Budget budget{pictureFolder};
    return writeRows<MemberRow>(members, [&budget](const CBoardUserPtr& m, qsizetype) -> std::optional<MemberRow> {
        if (!m)
            return std::nullopt;
        return MemberRow{bounded(m->getId()), bounded(CBoardUserExtension::getDisplayName(m)), bounded(m->getEmail()),
                         m->isUserOnline(), takePicture(localPath(m->getProfilePicture2x()), budget)};
    });
}

// Makes contacts from rows by way of the JSON form the SDK reads. The picture has no place there;
// readContactPictures returns it under the same id.
QList<CUserContactPtr> readContacts(const QList<ContactRow>& rows)
{
    return readRows<CUserContactPtr>(rows, [](const ContactRow& row) -> std::optional<CUserContactPtr> {
        if (row.id.isEmpty())
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(row.id));
        json.insert(QStringLiteral("name"), bounded(row.name));
        json.insert(QStringLiteral("email"), bounded(row.email));
        json.insert(QStringLiteral("division"), bounded(row.division));
        json.insert(QStringLiteral("department"), bounded(row.department));
        const CUserContactPtr contact = CUserContact::fromJson(json);
        return contact ? std::optional(contact) : std::nullopt;
    });
}

QList<CUserGroupPtr> readGroups(const QList<GroupRow>& rows)
{
    return readRows<CUserGroupPtr>(rows, [](const GroupRow& row) -> std::optional<CUserGroupPtr> {
        if (row.id.isEmpty())
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(row.id));
        json.insert(QStringLiteral("name"), bounded(row.name));
        // Kept within a plausible range whatever the row says: -5 becomes 0 and 2000000 becomes
        // 1000000.
        json.insert(QStringLiteral("members_count"), std::clamp<qint64>(row.membersCount, 0, 1000000));
        const CUserGroupPtr group = CUserGroup::fromJson(json);
        return group ? std::optional(group) : std::nullopt;
    });
}

QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QList<BinderRow>& rows)
{
    using Named = PZGlobalSearchResultRules::NamedBinder;
    return readRows<Named>(rows, [](const BinderRow& row) -> std::optional<Named> {
        if (row.id.isEmpty())
            return std::nullopt;
        // Its shown name as its own, so the row reads as in the program.
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(row.id));
        json.insert(QStringLiteral("name"), bounded(row.name));
        // A negative time becomes 0.
        json.insert(QStringLiteral("updated_time"), qMax<qint64>(0, row.time));
        const CUserBoardPtr board = CUserBoard::fromJson(json);
        if (!board)
            return std::nullopt;
        // The name is read back from the board, so the two cannot disagree.
        return Named{board, board->getBoardName()};
    });
}

QHash<QString, QImage> readContactPictures(const QList<ContactRow>& rows)
{
    return readPictures(rows, [](const ContactRow& row) -> const QByteArray& { return row.picture; });
}

QHash<QString, QImage> readBinderPictures(const QList<BinderRow>& rows)
{
    return readPictures(rows, [](const BinderRow& row) -> const QByteArray& { return row.cover; });
}

QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> readBinderMembers(const QList<BinderRow>& rows)
{
    QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> members;
    // Separate from the covers' budget in readBinderPictures, and shared by the members of all
    // rows here.
    qsizetype budget = kMaxAnswerPictureBytes;
    for (qsizetype i = 0, read = 0; i < rows.size() && read < kMaxRows; ++i) {
        const BinderRow& row = rows.at(i);
        if (row.id.isEmpty())
            continue;
        ++read;
        QList<PZGlobalSearchMatches::MemberPicture> pictures;
        // The row shows four at most.
        for (qsizetype m = 0; m < row.members.size() && m < 4; ++m) {
            const QByteArray& bytes = row.members.at(m).picture;
            QImage image;
            // A member whose picture is missing, broken or over the budget is still listed with a
            // null image, so the number of members drawn and their online marks stay right.
            if (!bytes.isEmpty() && bytes.size() <= budget) {
                budget -= bytes.size();
                image = readPicture(bytes);
            }
            pictures.append({image, row.members.at(m).online});
        }
        // Binders without members get no entry, so a lookup by id tells the two kinds of row
        // apart.
        if (!pictures.isEmpty())
            members.insert(bounded(row.id), pictures);
    }
    return members;
}

PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QList<FeedRow>& feedRows,
                                              const QList<PageRow>& pageRows, const QList<TodoRow>& todoRows,
                                              const QList<MemberRow>& memberRows)
{
    PZGlobalSearchBinderMatches matches;
    // Rows of another binder than the one asked about are not this one's.
    matches.feeds = readRows<CObjectFeedPtr>(feedRows, [&](const FeedRow& row) -> std::optional<CObjectFeedPtr> {
        // An empty id is refused on its own account, since it would equal an empty boardId.
        if (row.boardId.isEmpty() || row.boardId != boardId)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), row.sequence);
        json.insert(QStringLiteral("actor_first_name"), bounded(row.actorFirstName));
        json.insert(QStringLiteral("board_comment"), QJsonObject{{QStringLiteral("text"), bounded(row.text)}});
        // The row has no id for the actor, so one fixed text is used for every feed; pictures are
        // therefore keyed by the feed's sequence below and not by actor.
        json.insert(QStringLiteral("actor"), QJsonObject{{QStringLiteral("id"), QStringLiteral("actor")}, {QStringLiteral("online"), row.actorOnline}});
        const CObjectFeedPtr feed = CObjectFeed::fromJson(json, boardId);
        return feed ? std::optional(feed) : std::nullopt;
    });
    // Page and number are read as a pair, so a refused row takes its number with it and the rest
    // stay aligned.
    const QList<std::pair<CBoardPagePtr, QString>> pages
        = readRows<std::pair<CBoardPagePtr, QString>>(pageRows, [&](const PageRow& row) -> std::optional<std::pair<CBoardPagePtr, QString>> {
              if (row.boardId.isEmpty() || row.boardId != boardId)
                  return std::nullopt;
              QJsonObject json;
              json.insert(QStringLiteral("sequence"), row.sequence);
              json.insert(QStringLiteral("name"), bounded(row.name));
              json.insert(QStringLiteral("original_name"), bounded(row.originalName));
              // Held between 0 and 1000 before the SDK sees it.
              json.insert(QStringLiteral("type"), std::clamp<qint64>(row.type, 0, 1000));
              const CBoardPagePtr page = CBoardPage::fromJson(json, boardId);
              if (!page)
                  return std::nullopt;
              return std::pair{page, bounded(row.index)};
          });
    // Split into two lists of equal length, where an index in one is valid in the other. An empty
    // number becomes none again, the reverse of what pages() writes.
    for (const auto& [page, index] : pages) {
        matches.pages.append(page);
        matches.pageIndices.append(index.isEmpty() ? std::nullopt : std::optional(index));
    }
    matches.todos = readRows<CBoardTodoPtr>(todoRows, [&](const TodoRow& row) -> std::optional<CBoardTodoPtr> {
        if (row.boardId.isEmpty() || row.boardId != boardId)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), row.sequence);
        json.insert(QStringLiteral("name"), bounded(row.name));
        const CBoardTodoPtr todo = CBoardTodo::fromJson(json, boardId);
        return todo ? std::optional(todo) : std::nullopt;
    });
    matches.members = readRows<CBoardUserPtr>(memberRows, [&](const MemberRow& row) -> std::optional<CBoardUserPtr> {
        // A member row names no binder, so unlike the other kinds it can only be checked for
        // having an id; the member is made as one of the binder asked about.
        if (row.id.isEmpty())
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(row.id));
        json.insert(QStringLiteral("name"), bounded(row.name));
        json.insert(QStringLiteral("email"), bounded(row.email));
        json.insert(QStringLiteral("online"), row.online);
        const CBoardUserPtr member = CBoardUser::fromJson(json, boardId);
        return member ? std::optional(member) : std::nullopt;
    });
    matches.memberPictures = readPictures(memberRows, [](const MemberRow& row) -> const QByteArray& { return row.picture; });
    qsizetype budget = kMaxAnswerPictureBytes;
    // Here the limit counts every row looked at, refused ones included, so a feed kept from beyond
    // the first kMaxRows rows has no picture.
    for (qsizetype i = 0; i < feedRows.size() && i < kMaxRows; ++i) {
        const FeedRow& row = feedRows.at(i);
        // A picture over the remaining budget is skipped and the loop goes on, so smaller ones
        // after it may still be shown.
        if (row.boardId != boardId || row.actorPicture.isEmpty() || row.actorPicture.size() > budget)
            continue;
        budget -= row.actorPicture.size();
        const QImage image = readPicture(row.actorPicture);
        if (!image.isNull())
            matches.feedPictures.insert(row.sequence, image);
    }
    return matches;
}

}  // namespace PZWebHostSearchRows
