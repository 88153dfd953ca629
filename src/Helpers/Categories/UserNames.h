#pragma once
// The name rules shared by members, contacts and meet participants.
#include <QString>

namespace UserNames {

// "%@(%@)" of name and e-mail when they differ, else the name.
QString nameAndEmail(const QString& name, const QString& email);
// The name when there is one (an empty name stays empty), else the e-mail,
// else "Unknown" from the string table. A null text stands for a missing value.
QString displayName(const QString& name, const QString& email);

}  // namespace UserNames
