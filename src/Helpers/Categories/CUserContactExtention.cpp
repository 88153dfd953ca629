/*
 * Gives a contact's picture and names through the shared user helpers and decides whether it is
 * the same person as a board user or another contact. Both comparisons end in one private test, so
 * they follow the same order of keys. A null contact equals nothing, not even another null.
 */
#include "Helpers/Categories/CUserContactExtention.h"

#include "Helpers/Categories/UserNames.h"
#include "Helpers/Categories/UserPicture.h"

namespace {

// The contact must not be null. Differing ids do not settle the matter: ids 7 and 9 with the same
// e-mail still match. Empty values are skipped, so two people who both lack an e-mail are not
// taken for one.
bool samePerson(const CUserContactPtr& contact, const QString& id, const QString& email, const QString& facebookId)
{
    if (!contact->getId().isEmpty() && contact->getId() == id)
        return true;
    if (!contact->getEmail().isEmpty() && contact->getEmail() == email)
        return true;
    if (!contact->getFacebookId().isEmpty())
        return contact->getFacebookId() == facebookId;
    return false;
}

}  // namespace

namespace CUserContactExtention {

QImage getProfileImage(const CUserContactPtr& contact)
{
    return UserPicture::imageForPictureUrl(contact ? contact->getProfilePicture2x() : QUrl());
}

QString getNameAndEmail(const CUserContactPtr& contact)
{
    if (!contact)
        return {};
    return UserNames::nameAndEmail(contact->getName(), contact->getEmail());
}

QString getDisplayName(const CUserContactPtr& contact)
{
    if (!contact)
        return {};
    return UserNames::displayName(contact->getName(), contact->getEmail());
}

bool isEqualToBoardUser(const CUserContactPtr& contact, const CBoardUserPtr& user)
{
    if (!contact)
        return false;
    // A null user is compared as three empty strings, which no filled value of the contact can
    // equal, so the answer is false.
    return user ? samePerson(contact, user->getId(), user->getEmail(), user->getFacebookId())
                : samePerson(contact, {}, {}, {});
}

bool isEqualToUserContact(const CUserContactPtr& contact, const CUserContactPtr& other)
{
    if (!contact)
        return false;
    return other ? samePerson(contact, other->getId(), other->getEmail(), other->getFacebookId())
                 : samePerson(contact, {}, {}, {});
}

}  // namespace CUserContactExtention
