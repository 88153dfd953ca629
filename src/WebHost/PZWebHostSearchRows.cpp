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

namespace {

    QString bounded(const QString& text)
    {
        return text.left(kMaxText);
    }

    // The row's fields when it is a list of `count` texts but the last `numbers`, which are numbers,
    // and maybe the bytes of a picture after them.
    std::optional<QVariantList> fields(const QVariant& row, qsizetype count, qsizetype numbers)
    {
        if (row.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList list = row.toList();
        const bool withPicture = list.size() == count + 1 && list.at(count).typeId() == QMetaType::QByteArray;
        if (list.size() != count && !withPicture)
            return std::nullopt;
        for (qsizetype i = 0; i < count; ++i) {
            const int type = list.at(i).typeId();
            const bool wanted = i < count - numbers ? type == QMetaType::QString : type == QMetaType::LongLong;
            if (!wanted)
                return std::nullopt;
        }
        if (list.at(0).toString().isEmpty())
            return std::nullopt;
        return list;
    }

    // Appends `row` unless the list's texts would pass kMaxListTextBytes; false once they would.
    bool appendWithin(QVariantList& rows, const QVariantList& row, qsizetype& textBytes)
    {
        qsizetype bytes = 0;
        for (const QVariant& field : row) {
            if (field.typeId() == QMetaType::QString)
                bytes += field.toString().size() * qsizetype(sizeof(char16_t));
        }
        if (bytes > kMaxListTextBytes - textBytes)
            return false;
        textBytes += bytes;
        rows.append(QVariant(row));
        return true;
    }

    // At most kMaxRows rows, each what `row` makes of an item; an item it makes nothing of is left out.
    template <typename T, typename Row>
    QVariantList writeRows(const QList<T>& items, Row row)
    {
        QVariantList rows;
        qsizetype textBytes = 0;
        for (qsizetype i = 0; i < items.size() && rows.size() < kMaxRows; ++i) {
            if (std::optional<QVariantList> made = row(items.at(i)); made && !appendWithin(rows, *made, textBytes))
                break;
        }
        return rows;
    }

    template <typename T, typename Read>
    QList<T> readRows(const QVariant& rows, Read read)
    {
        QList<T> out;
        if (rows.typeId() != QMetaType::QVariantList)
            return out;
        const QVariantList list = rows.toList();
        for (qsizetype i = 0; i < list.size() && out.size() < kMaxRows; ++i) {
            if (std::optional<T> made = read(list.at(i)))
                out.append(*made);
        }
        return out;
    }

    // What one list's pictures may still read, and where from.
    struct Budget {
        QString folder;
        qsizetype bytes = kMaxAnswerPictureBytes;
        qsizetype files = kMaxAnswerPictures;
    };

    // Adds the picture in the file at `path` to `row` while the list's bounds allow it.
    void addPicture(QVariantList& row, const QString& path, Budget& budget)
    {
        if (path.isEmpty() || budget.bytes <= 0 || budget.files <= 0)
            return;
        --budget.files;
        const QByteArray bytes = picture(path, budget.folder);
        if (bytes.isEmpty() || bytes.size() > budget.bytes)
            return;
        budget.bytes -= bytes.size();
        row.append(bytes);
    }

    // The cover the result view draws for the binder; none where it draws its members instead.
    QString coverPath(const CUserBoardPtr& board)
    {
        if (board->isPrivateConversation() && board->getBoardMembersCount() >= 2) {
            QList<bool> myself;
            for (const CBoardUserPtr& m : board->getBoardMembers())
                myself.append(m && m->isMyself());
            if (!PZGlobalSearchResultRules::memberPictureIndices(myself).isEmpty())
                return {};
        }
        return board->getBoardThumbnailPath();
    }

    constexpr int kMaxSourceSide = 8192;

    QHash<QString, QImage> readPictures(const QVariant& rows, qsizetype count, qsizetype numbers)
    {
        QHash<QString, QImage> pictures;
        if (rows.typeId() != QMetaType::QVariantList)
            return pictures;
        const QVariantList list = rows.toList();
        qsizetype budget = kMaxAnswerPictureBytes;
        for (qsizetype i = 0, read = 0; i < list.size() && read < kMaxRows; ++i) {
            const std::optional<QVariantList> f = fields(list.at(i), count, numbers);
            if (!f)
                continue;
            ++read;
            if (f->size() != count + 1)
                continue;
            const QByteArray bytes = f->at(count).toByteArray();
            if (bytes.size() > budget)
                break;
            budget -= bytes.size();
            const QImage image = readPicture(bytes);
            if (!image.isNull())
                pictures.insert(bounded(f->at(0).toString()), image);
        }
        return pictures;
    }

}  // namespace

QByteArray picture(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return {};
    // Compared with links and dot segments resolved: a name in the folder may not lead out of it.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString inside = QFileInfo(folder).canonicalFilePath();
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
    if (image.width() > kPictureSide || image.height() > kPictureSide)
        image = image.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.size() > kMaxPictureBytes)
        return {};
    return bytes;
}

QImage readPicture(const QVariant& field)
{
    if (field.typeId() != QMetaType::QByteArray)
        return {};
    QByteArray bytes = field.toByteArray();
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kPictureSide || size.height() > kPictureSide)
        return {};
    const QImage image = reader.read();
    if (image.size() != size)
        return {};
    return image;
}

QVariantList contacts(const QList<CUserContactPtr>& contacts, const QString& pictureFolder)
{
    Budget budget{pictureFolder};
    return writeRows(contacts, [&budget](const CUserContactPtr& c) -> std::optional<QVariantList> {
        if (!c)
            return std::nullopt;
        QVariantList row{bounded(c->getId()), bounded(c->getName()), bounded(c->getEmail()), bounded(c->getDivision()),
                         bounded(c->getDepartment())};
        const QUrl url = c->getProfilePicture2x();
        addPicture(row, url.isLocalFile() ? url.toLocalFile() : QString(), budget);
        return row;
    });
}

QVariantList groups(const QList<CUserGroupPtr>& groups)
{
    return writeRows(groups, [](const CUserGroupPtr& g) -> std::optional<QVariantList> {
        if (!g)
            return std::nullopt;
        return QVariantList{bounded(g->getGroupId()), bounded(g->getGroupName()), qlonglong(g->getGroupMembersCount())};
    });
}

QVariantList binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders, const QString& pictureFolder)
{
    Budget budget{pictureFolder};
    return writeRows(binders, [&budget](const PZGlobalSearchResultRules::NamedBinder& b) -> std::optional<QVariantList> {
        if (!b.board)
            return std::nullopt;
        QVariantList row{bounded(b.board->getBoardId()), bounded(b.name),
                         qlonglong(PZGlobalSearchResultRules::binderTime(b.board))};
        addPicture(row, coverPath(b.board), budget);
        return row;
    });
}

QVariantList binders(const QList<CUserBoardPtr>& boards, const QString& pictureFolder)
{
    QList<PZGlobalSearchResultRules::NamedBinder> named;
    for (const CUserBoardPtr& board : boards) {
        if (board)
            named.append({board, CUserBoardExtension::displayName(board)});
    }
    return binders(named, pictureFolder);
}

QVariantList feeds(const QList<CObjectFeedPtr>& feeds)
{
    return writeRows(feeds, [](const CObjectFeedPtr& f) -> std::optional<QVariantList> {
        if (!f)
            return std::nullopt;
        const CBoardCommentPtr comment = f->getBoardComment();
        const CBoardUserPtr actor = f->getActor();
        return QVariantList{bounded(f->getBoardId()), bounded(CObjectFeedConversation::actionActorFirstName(f)),
                            bounded(comment ? comment->getText() : QString()), qlonglong(f->getSequence()),
                            qlonglong(actor && actor->isUserOnline() ? 1 : 0)};
    });
}

QVariantList pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices)
{
    QVariantList rows;
    qsizetype textBytes = 0;
    for (qsizetype i = 0; i < pages.size() && rows.size() < kMaxRows; ++i) {
        const CBoardPagePtr& p = pages.at(i);
        if (!p)
            continue;
        const std::optional<QString> index = indices.value(i);
        // An empty number stands for none.
        const QVariantList row{bounded(p->getBoardId()), bounded(p->getName()), bounded(p->getOriginalDocumentName()),
                               bounded(index.value_or(QString())), qlonglong(p->getSequence()), qlonglong(p->getType())};
        if (!appendWithin(rows, row, textBytes))
            break;
    }
    return rows;
}

QVariantList todos(const QList<CBoardTodoPtr>& todos)
{
    return writeRows(todos, [](const CBoardTodoPtr& t) -> std::optional<QVariantList> {
        if (!t)
            return std::nullopt;
        return QVariantList{bounded(t->getBoardId()), bounded(t->getName()), qlonglong(t->getSequence())};
    });
}

QVariantList members(const QList<CBoardUserPtr>& members, const QString& pictureFolder)
{
    Budget budget{pictureFolder};
    return writeRows(members, [&budget](const CBoardUserPtr& m) -> std::optional<QVariantList> {
        if (!m)
            return std::nullopt;
        QVariantList row{bounded(m->getId()), bounded(CBoardUserExtension::getDisplayName(m)), bounded(m->getEmail()),
                         qlonglong(m->isUserOnline() ? 1 : 0)};
        const QUrl url = m->getProfilePicture2x();
        addPicture(row, url.isLocalFile() ? url.toLocalFile() : QString(), budget);
        return row;
    });
}

QList<CUserContactPtr> readContacts(const QVariant& rows)
{
    return readRows<CUserContactPtr>(rows, [](const QVariant& row) -> std::optional<CUserContactPtr> {
        const std::optional<QVariantList> f = fields(row, 5, 0);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("email"), bounded(f->at(2).toString()));
        json.insert(QStringLiteral("division"), bounded(f->at(3).toString()));
        json.insert(QStringLiteral("department"), bounded(f->at(4).toString()));
        const CUserContactPtr contact = CUserContact::fromJson(json);
        return contact ? std::optional(contact) : std::nullopt;
    });
}

QList<CUserGroupPtr> readGroups(const QVariant& rows)
{
    return readRows<CUserGroupPtr>(rows, [](const QVariant& row) -> std::optional<CUserGroupPtr> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("members_count"), std::clamp<qlonglong>(f->at(2).toLongLong(), 0, 1000000));
        const CUserGroupPtr group = CUserGroup::fromJson(json);
        return group ? std::optional(group) : std::nullopt;
    });
}

QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QVariant& rows)
{
    using Named = PZGlobalSearchResultRules::NamedBinder;
    return readRows<Named>(rows, [](const QVariant& row) -> std::optional<Named> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!f)
            return std::nullopt;
        // Its shown name as its own, so the row reads as in the program.
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("updated_time"), qMax<qlonglong>(0, f->at(2).toLongLong()));
        const CUserBoardPtr board = CUserBoard::fromJson(json);
        if (!board)
            return std::nullopt;
        return Named{board, board->getBoardName()};
    });
}

QHash<QString, QImage> readContactPictures(const QVariant& rows)
{
    return readPictures(rows, 5, 0);
}

QHash<QString, QImage> readBinderPictures(const QVariant& rows)
{
    return readPictures(rows, 3, 1);
}

PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QVariant& feedRows, const QVariant& pageRows,
                                              const QVariant& todoRows, const QVariant& memberRows)
{
    PZGlobalSearchBinderMatches matches;
    // Rows of another binder than the one asked about are not this one's.
    auto ofBinder = [&boardId](const std::optional<QVariantList>& f) { return f && f->at(0).toString() == boardId; };
    matches.feeds = readRows<CObjectFeedPtr>(feedRows, [&](const QVariant& row) -> std::optional<CObjectFeedPtr> {
        const std::optional<QVariantList> f = fields(row, 5, 2);
        if (!ofBinder(f))
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), f->at(3).toLongLong());
        json.insert(QStringLiteral("actor_first_name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("board_comment"), QJsonObject{{QStringLiteral("text"), bounded(f->at(2).toString())}});
        json.insert(QStringLiteral("actor"), QJsonObject{{QStringLiteral("id"), QStringLiteral("actor")}, {QStringLiteral("online"), f->at(4).toLongLong() != 0}});
        const CObjectFeedPtr feed = CObjectFeed::fromJson(json, boardId);
        return feed ? std::optional(feed) : std::nullopt;
    });
    const QList<std::pair<CBoardPagePtr, QString>> pages
        = readRows<std::pair<CBoardPagePtr, QString>>(pageRows, [&](const QVariant& row) -> std::optional<std::pair<CBoardPagePtr, QString>> {
              const std::optional<QVariantList> f = fields(row, 6, 2);
              if (!ofBinder(f))
                  return std::nullopt;
              QJsonObject json;
              json.insert(QStringLiteral("sequence"), f->at(4).toLongLong());
              json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
              json.insert(QStringLiteral("original_name"), bounded(f->at(2).toString()));
              json.insert(QStringLiteral("type"), std::clamp<qlonglong>(f->at(5).toLongLong(), 0, 1000));
              const CBoardPagePtr page = CBoardPage::fromJson(json, boardId);
              if (!page)
                  return std::nullopt;
              return std::pair{page, bounded(f->at(3).toString())};
          });
    for (const auto& [page, index] : pages) {
        matches.pages.append(page);
        matches.pageIndices.append(index.isEmpty() ? std::nullopt : std::optional(index));
    }
    matches.todos = readRows<CBoardTodoPtr>(todoRows, [&](const QVariant& row) -> std::optional<CBoardTodoPtr> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!ofBinder(f))
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), f->at(2).toLongLong());
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        const CBoardTodoPtr todo = CBoardTodo::fromJson(json, boardId);
        return todo ? std::optional(todo) : std::nullopt;
    });
    matches.members = readRows<CBoardUserPtr>(memberRows, [&](const QVariant& row) -> std::optional<CBoardUserPtr> {
        const std::optional<QVariantList> f = fields(row, 4, 1);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("email"), bounded(f->at(2).toString()));
        json.insert(QStringLiteral("online"), f->at(3).toLongLong() != 0);
        const CBoardUserPtr member = CBoardUser::fromJson(json, boardId);
        return member ? std::optional(member) : std::nullopt;
    });
    matches.memberPictures = readPictures(memberRows, 4, 1);
    return matches;
}

}  // namespace PZWebHostSearchRows
