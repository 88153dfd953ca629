#pragma once
// The install step of the self-upgrade, as the helper program runs it (with
// administrator rights when the prefix is not the user's). It trusts nothing
// the caller left behind: the package and its signature are copied into a
// fresh 0700 folder of its own, checked there under the product's key,
// unpacked there, and only then laid into the prefix as `cmake --install`
// lays it out (bin/, lib/ravelo/, share/). Files get fixed modes, never a
// set-id bit; links and special files refuse the package. The modules'
// folder is exchanged whole and every other file replaced by a rename, so a
// failure before the end leaves the old version in place.
//
// A package is a zip archive with one top folder holding "version" (the
// version it installs, covered by the signature) and the prefix's folders.
#include <QString>

class PZUpgradeInstall {
public:
    // The helper's exit codes.
    enum Result { Installed = 0,
                  Usage = 2,
                  Refused = 3,
                  NotNewer = 4,
                  Failed = 5 };

    static const QString kHelperName;    // "ravelo-upgrade-install", installed into lib/ravelo
    static const QString kVersionEntry;  // "version", beside bin/ in the package's top folder
    static constexpr qint64 kMaxPackageSize = qint64(2) << 30;

    // Checks `package` against `signature` and installs it into `prefix` when
    // its signed version is newer than `installedVersion`.
    static Result install(const QString& package, const QString& signature, const QString& prefix,
                          const QString& installedVersion, QString* reason);

    // The version the unpacked package folder states ("<top>/version"); empty when missing or unreadable.
    static QString packageVersion(const QString& unpackedApp);
    // YES only when `offered` is a newer dotted version than `installed`.
    static bool isNewer(const QString& offered, const QString& installed);
    // The mode a file of the package is installed with: 0755 for programs
    // (bin/, and lib/ravelo/ files that are not modules), else 0644.
    static int installedMode(const QString& relativePath);
};
