/*
 * Turns a roster entry, which may be null, into a picture, a name and a voice state, the first two
 * through the shared user helpers.
 */
#include "Helpers/Categories/CSessionRosterExtension.h"

#include "Helpers/Categories/UserNames.h"
#include "Helpers/Categories/UserPicture.h"

namespace CSessionRosterExtension {

QImage getProfileImage(const CSessionRosterPtr& roster)
{
    return UserPicture::imageForPictureUrl(roster ? roster->getProfilePicture() : QUrl());
}

QString getDisplayName(const CSessionRosterPtr& roster)
{
    if (!roster)
        return {};
    return UserNames::displayName(roster->getName(), roster->getEmail());
}

qint32 audioStatus(const CSessionRosterPtr& roster)
{
    // Mute counts only inside the call: someone muted but outside gives 2.
    if (!roster || !roster->isInVoipSession())
        return 2;
    return roster->isMuted() ? 3 : 1;
}

}  // namespace CSessionRosterExtension
