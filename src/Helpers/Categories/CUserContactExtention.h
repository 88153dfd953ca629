#pragma once
// Picture, names and identity tests of a contact.
#include "SDK/CBoardUser.h"
#include "SDK/CUserContact.h"

#include <QImage>
#include <QString>

namespace CUserContactExtention {

QImage getProfileImage(const CUserContactPtr& contact);
QString getNameAndEmail(const CUserContactPtr& contact);
QString getDisplayName(const CUserContactPtr& contact);
// The same person: by id, else by e-mail, else by Facebook id, each only when
// this contact has that value.
bool isEqualToBoardUser(const CUserContactPtr& contact, const CBoardUserPtr& user);
bool isEqualToUserContact(const CUserContactPtr& contact, const CUserContactPtr& other);

}  // namespace CUserContactExtention
