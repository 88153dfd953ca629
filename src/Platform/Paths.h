#pragma once
// The one place where the folder names the other code uses map to Linux folders.
#include <QString>

namespace Paths {

QString homeFolder();
// $XDG_CONFIG_HOME, default ~/.config.
QString configFolder();
// "Library/Application Support" under the home folder: $XDG_DATA_HOME, default ~/.local/share.
QString applicationSupportFolder();
// "Library/Internet Plug-Ins" under the home folder: ~/.mozilla/plugins.
QString internetPlugInsFolder();
// "/Library/Internet Plug-Ins", the plug-ins of all users: /usr/lib/mozilla/plugins.
QString systemInternetPlugInsFolder();
// The user's Downloads folder.
QString downloadsFolder();
// A private 0700 folder for the user's own temporary files (stands for "/tmp"),
// inside $XDG_RUNTIME_DIR when there is one. Without it /tmp/ravelo-<uid> when
// that is this user's own folder (not a link), else $XDG_CACHE_HOME/ravelo-runtime.
// Created when missing.
QString privateTempFolder();
// Creates `path` with its missing parents and sets the last one to 0700.
bool createPrivateFolder(const QString& path);
// Maps a home-relative path as the rest of the code names it
// ("Library/Application Support/Ravelo/User") to its Linux place.
QString mapHomeRelativePath(const QString& relative);

}  // namespace Paths
