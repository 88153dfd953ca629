#include "Transfer/PZBoardPicture.h"

#include "Platform/Bundle.h"
#include "SDK/CBoardUser.h"

#include <QStringList>
#include <QUrl>

namespace {
QString memberName(const CBoardUserPtr& user)
{
    return user->getFirstName().isEmpty() ? user->getEmail() : user->getFirstName();
}
}  // namespace

QString PZBoardPicture::displayName(const CUserBoardPtr& board)
{
    if (!board)
        return {};
    const QString name = board->getBoardName();
    if (!board->isPrivateConversation() && !name.isEmpty())
        return name;
    const QList<CBoardUserPtr> members = board->getBoardMembers();
    static const QStringList placeholders{QStringLiteral("Conversation"), QStringLiteral("Chat"), QStringLiteral("New Chat")};
    if (members.size() > 2 && !name.isEmpty() && !placeholders.contains(name))
        return name;
    QStringList others;
    for (const CBoardUserPtr& m : members)
        if (m && !m->isMyself() && others.size() < 4)
            others.append(memberName(m));
    if (!others.isEmpty())
        return others.join(QStringLiteral(", ")).trimmed();
    if (!members.isEmpty() && members.first())
        return memberName(members.first()).trimmed();
    return QStringLiteral("Unknown");
}

QImage PZBoardPicture::coverImage(const CUserBoardPtr& board)
{
    QImage image;
    if (board && !board->getBoardThumbnailPath().isEmpty())
        image.load(board->getBoardThumbnailPath());
    return image.isNull() ? Bundle::image(QStringLiteral("ravelo_homedefaultthumbimage")) : image;
}

QImage PZBoardPicture::pictureFromURL(const QUrl& url)
{
    QImage image;
    if (url.isLocalFile())
        image.load(url.toLocalFile());
    return image.isNull() ? Bundle::image(QStringLiteral("user_default_avatar")) : image;
}

QList<PZBoardPicture::Member> PZBoardPicture::memberPictures(const CUserBoardPtr& board, bool loneMember)
{
    QList<Member> out;
    if (!board)
        return out;
    const QList<CBoardUserPtr> members = board->getBoardMembers();
    if (members.size() < 3) {
        if (loneMember && members.size() == 1 && members.first()) {
            out.append({pictureFromURL(members.first()->getProfilePicture4x()), members.first()->isUserOnline()});
            return out;
        }
        for (auto it = members.crbegin(); it != members.crend(); ++it)
            if (*it && !(*it)->isMyself()) {
                out.append({pictureFromURL((*it)->getProfilePicture4x()), (*it)->isUserOnline()});
                break;
            }
        return out;
    }
    for (auto it = members.crbegin(); it != members.crend() && out.size() < 4; ++it)
        if (*it && !(*it)->isMyself())
            out.append({pictureFromURL((*it)->getProfilePicture2x()), (*it)->isUserOnline()});
    return out;
}
