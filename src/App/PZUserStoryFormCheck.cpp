/*
 * Checks the login and sign-up forms before any request is made and stops at the first failure,
 * returning the field to focus and a localized message. Sign-up tests the two names, then joins
 * login in the shared email and password check.
 */
#include "App/PZUserStoryFormCheck.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

namespace {

PZUserStoryFormCheck fail(PZUserStoryFormCheck::Field focus, const QString& key)
{
    return {focus, localizedString(key)};
}

PZUserStoryFormCheck checkEmailAndPassword(const QString& email, const QString& password)
{
    using F = PZUserStoryFormCheck::Field;
    if (email.isEmpty())
        return fail(F::Email, QStringLiteral("Email Address can't be empty!"));
    if (password.isEmpty())
        return fail(F::Password, QStringLiteral("Password can't be empty!"));
    // Runs after both empty checks, so an empty password is reported before a malformed address.
    // Focus is None: the cursor stays where it is and the message quotes the address.
    if (!isValidEmail(email))
        return {F::None, StringFormat::fill(localizedString(QStringLiteral("Invalid email address (%@)")), email)};
    return {};
}

}  // namespace

PZUserStoryFormCheck PZUserStoryFormCheck::login(const QString& email, const QString& password)
{
    return checkEmailAndPassword(email, password);
}

PZUserStoryFormCheck PZUserStoryFormCheck::signUp(const QString& firstName, const QString& lastName,
                                                  const QString& email, const QString& password)
{
    if (firstName.isEmpty())
        return fail(Field::FirstName, QStringLiteral("Fitst name can't be empty!"));
    if (lastName.isEmpty())
        return fail(Field::LastName, QStringLiteral("Last name can't be empty!"));
    return checkEmailAndPassword(email, password);
}
