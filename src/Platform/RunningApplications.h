#pragma once
// Which application bundles run: a process counts as running a bundle when its
// executable lies inside a folder whose "Contents/Info.plist" carries the
// bundle identifier. Only the user's own processes can be seen.
#include <QString>

class RunningApplications {
public:
    static bool isRunning(const QString& bundleIdentifier);
    // The bundle folder that holds the executable, empty when none does.
    static QString bundlePathOfExecutable(const QString& executable);
};
