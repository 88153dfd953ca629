/*
 * Finds the title, cover and member pictures that stand for a binder. Member pictures go through
 * pictureFromURL, which falls back to the default avatar, so a member without a readable picture
 * still takes a place in the list.
 */
#include "Transfer/PZBoardPicture.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "Platform/Bundle.h"
#include "SDK/CBoardUser.h"

#include <QUrl>

QString PZBoardPicture::displayName(const CUserBoardPtr& board)
{
    return board ? CUserBoardExtension::displayName(board) : QString();
}

QImage PZBoardPicture::coverImage(const CUserBoardPtr& board)
{
    return CUserBoardExtension::getThumbnailImage(board);
}

QImage PZBoardPicture::pictureFromURL(const QUrl& url)
{
    QImage image;
    // A URL that is not a local file is not fetched; it gives the default avatar.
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
        // Null entries and the user are skipped; the search ends at the first other member from
        // the end.
        for (auto it = members.crbegin(); it != members.crend(); ++it)
            if (*it && !(*it)->isMyself()) {
                out.append({pictureFromURL((*it)->getProfilePicture4x()), (*it)->isUserOnline()});
                break;
            }
        return out;
    }
    // With members A, B, C and the user last, the result is C, B, A.
    for (auto it = members.crbegin(); it != members.crend() && out.size() < 4; ++it)
        if (*it && !(*it)->isMyself())
            out.append({pictureFromURL((*it)->getProfilePicture2x()), (*it)->isUserOnline()});
    return out;
}
