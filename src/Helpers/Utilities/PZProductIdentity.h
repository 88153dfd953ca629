#pragma once
// The product's name, version and build, the application name handed to the
// SDK, and the user data folder.
#include <QString>

QString productName();
QString productVersion();
QString productBuildNumber();
QString productPlatform();
// "Ravelo Mac/<short version>/<build>"; a missing value shows as "(null)".
QString sdkAppName();
// ~/.local/share/Ravelo/User (the mapped "Library/Application Support/Ravelo/User"); not created here.
QString userDataFolder();
