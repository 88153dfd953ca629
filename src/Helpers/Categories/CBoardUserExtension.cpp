/*
 * Reads a member's picture address, name and e-mail and leaves the loading and wording to the
 * UserPicture and UserNames helpers.
 */
#include "Helpers/Categories/CBoardUserExtension.h"

#include "Helpers/Categories/UserPicture.h"
#include "Helpers/Categories/UserNames.h"

namespace CBoardUserExtension {

QImage getProfileImage(const CBoardUserPtr& user)
{
    // A null user passes an empty address on, so the picture helper decides the result.
    return UserPicture::imageForPictureUrl(user ? user->getProfilePicture2x() : QUrl());
}

QString getNameAndEmail(const CBoardUserPtr& user)
{
    if (!user)
        return {};
    return UserNames::nameAndEmail(user->getName(), user->getEmail());
}

QString getDisplayName(const CBoardUserPtr& user)
{
    if (!user)
        return {};
    return UserNames::displayName(user->getName(), user->getEmail());
}

}  // namespace CBoardUserExtension
