/*
 * Works out how a binder is shown and whether it may be changed. The title comes from the binder's
 * own name where that is meaningful, and is otherwise put together from its members. A null binder
 * gives an empty title, a null picture and no right to modify.
 */
#include "Helpers/Categories/CUserBoardExtension.h"

#include "Platform/Bundle.h"
#include "Platform/StringFormat.h"

namespace {

// Spaces and tabs only: a line break in a name is kept.
QString trimmedOfBlanks(const QString& text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isPlaceholderName(const QString& name)
{
    return name == QLatin1String("Conversation") || name == QLatin1String("Chat") || name == QLatin1String("New Chat");
}

}  // namespace

namespace CUserBoardExtension {

QImage getThumbnailImage(const CUserBoardPtr& board)
{
    if (!board)
        return {};
    const QString path = board->getBoardThumbnailPath();
    if (!path.isEmpty()) {
        QImage image(path);
        if (!image.isNull())
            return image;
    }
    return Bundle::image(QStringLiteral("ravelo_homedefaultthumbimage"));
}

bool canModify(const CUserBoardPtr& board)
{
    if (!board)
        return false;
    const qint32 access = board->getAccessType();
    return access == 300 || access == 200;
}

QString displayName(const CUserBoardPtr& board)
{
    if (!board)
        return {};
    const QString name = board->getBoardName();
    if (!board->isPrivateConversation() && !name.isEmpty())
        return name;

    // Reached by private conversations and by unnamed binders. With two members or fewer the
    // stored name is ignored; with more it is used unless it is empty or a placeholder, so "Chat"
    // with me, Ann and Bob becomes "Ann, Bob".
    const QList<CBoardUserPtr> members = board->getBoardMembers();
    const QString candidate = members.size() > 2 ? name : QString();
    if (!candidate.isEmpty() && !isPlaceholderName(candidate))
        return candidate;

    QString text;
    int taken = 0;
    for (const CBoardUserPtr& member : members) {
        if (taken >= 4)
            break;
        // Null entries and the signed-in user are passed over before the count, so they use up
        // none of the four places.
        if (!member || member->isMyself())
            continue;
        const QString first = member->getFirstName();
        const QString shortName = first.isEmpty() ? member->getEmail() : first;
        text = text.isEmpty() ? shortName : StringFormat::fill(QStringLiteral("%@, %@"), text, shortName);
        ++taken;
    }

    // No other member gave a name, as in a binder that holds only the signed-in user, so the first
    // member stands in, even if that is the user.
    if (text.isEmpty()) {
        if (members.isEmpty() || !members.first()) {
            text = QStringLiteral("Unknown");
        } else {
            const CBoardUserPtr& first = members.first();
            text = first->getName().isEmpty() ? first->getEmail() : first->getName();
        }
    }
    return trimmedOfBlanks(text);
}

}  // namespace CUserBoardExtension
