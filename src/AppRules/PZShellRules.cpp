/*
 * Turns an unread count, the user's state and the upload settings into what the shell shows or
 * asks. The functions keep no state, and the badge and the menu logo share unreadCountText(), so
 * both shorten a count alike.
 */
#include "AppRules/PZShellRules.h"

#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

namespace PZShellRules {

QString unreadCountText(qint64 count)
{
    if (count < 1)
        return QString();
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

DockBadge dockBadgeForUnreadCount(qint64 count)
{
    DockBadge badge;
    badge.label = unreadCountText(count);
    // The label decides visibility: 0 gives an empty label, hidden, count 0, while 150 gives the
    // label "99+" but keeps count 150.
    badge.visible = !badge.label.isEmpty();
    // The launcher entry carries a number only; docks shorten large ones.
    badge.count = badge.visible ? count : 0;
    return badge;
}

MenuLogo menuLogoForUnreadCount(qint64 count, bool inMeet)
{
    // A running meet takes precedence, and the unread count is then not shown at all.
    if (inMeet)
        return {QStringLiteral("status_logo_yellow"), QString()};
    return {QStringLiteral("status_logo_black"), unreadCountText(count)};
}

bool isUserMenuItemEnabled(qint32 userState)
{
    return userState == RZUserStateSignedIn;
}

std::optional<quint64> userCapFromDictionary(const QVariantMap& cap)
{
    const QVariant value = cap.value(QStringLiteral("client_max_body_size"));
    bool ok = false;
    const qint64 size = value.toLongLong(&ok);
    // A missing key and a value that is not a number both leave ok false and get the default, just
    // as 0 does; only a negative number yields nullopt.
    if (!ok || size == 0)
        return kDefaultUserCap;
    if (size < 0)
        return std::nullopt;
    return quint64(size);
}

bool quitNeedsQuestion(qint32 userState, bool transfersRunning)
{
    return userState == RZUserStateSignedIn && transfersRunning;
}

QString logoutQuestionKey(bool transfersRunning)
{
    // These texts are lookup keys, so rewording one here loses its translation.
    return transfersRunning ? QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?")
                            : QStringLiteral("Do you want to logout?");
}

QString versionText()
{
    return StringFormat::fill(localizedString(QStringLiteral("Version: %@(%@)")), productVersion(), productBuildNumber());
}

}  // namespace PZShellRules
