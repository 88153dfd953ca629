/*
 * Builds the text shown for a person from a name and an e-mail.
 */
#include "Helpers/Categories/UserNames.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

namespace UserNames {

QString nameAndEmail(const QString& name, const QString& email)
{
    // QString treats null and empty as equal here, so two missing values give no empty brackets.
    if (name == email)
        return name;
    return StringFormat::fill(QStringLiteral("%@(%@)"), name, email);
}

QString displayName(const QString& name, const QString& email)
{
    if (!name.isNull())
        return name;
    if (!email.isNull())
        return email;
    return localizedString(QStringLiteral("Unknown"));
}

}  // namespace UserNames
