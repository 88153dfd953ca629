#pragma once
// Picture and names of a binder member.
#include "SDK/CBoardUser.h"

#include <QImage>
#include <QString>

namespace CBoardUserExtension {

QImage getProfileImage(const CBoardUserPtr& user);
// "name(e-mail)", or the name alone when both are the same.
QString getNameAndEmail(const CBoardUserPtr& user);
// The name, else the e-mail, else "Unknown" from the string table.
QString getDisplayName(const CBoardUserPtr& user);

}  // namespace CBoardUserExtension
