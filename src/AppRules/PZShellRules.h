#pragma once
// The shell's rules as plain functions, testable without windows: the Dock
// badge, the status image for unread counts and meets, which menu items are
// enabled, the upload limit and the quit and logout questions.
#include "SDK/SdkConstants.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace PZShellRules {

constexpr quint64 kDefaultUserCap = 100000000;

// "" below 1, the count up to 99, "99+" from 100.
QString unreadCountText(qint64 count);

struct DockBadge {
    qint64 count = 0;
    bool visible = false;
    QString label;
};
DockBadge dockBadgeForUnreadCount(qint64 count);

struct MenuLogo {
    QString imageName;
    QString text;
};
MenuLogo menuLogoForUnreadCount(qint64 count, bool inMeet);

// The six user items (preferences, logout, upload, capture, record, meet)
// are enabled only while signed in; every other item always.
bool isUserMenuItemEnabled(qint32 userState);

// The upload limit from the cap dictionary: 0 or missing is the default; a
// negative value is refused (none).
std::optional<quint64> userCapFromDictionary(const QVariantMap& cap);

// The quit question is asked only while signed in with transfers running.
bool quitNeedsQuestion(qint32 userState, bool transfersRunning);
// The string-table key of the logout question.
QString logoutQuestionKey(bool transfersRunning);

// The About window's version line: "Version: <version>(<build>)".
QString versionText();

}  // namespace PZShellRules
