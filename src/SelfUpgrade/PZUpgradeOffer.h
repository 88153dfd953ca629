#pragma once
// What the service's version file offers ("MacOSQoAgent" of macagentver.txt)
// and whether the running application should take it. No I/O.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class PZUpgradeOffer {
public:
    QString version;
    double deploymentTarget = 0;
    QString name;
    qint64 size = -1;
    QString md5;
    QString appName;

    // Nothing for text that is not UTF-8 JSON with a "MacOSQoAgent" object.
    static std::optional<PZUpgradeOffer> fromVersionFile(const QByteArray& bytes);
    static PZUpgradeOffer fromObject(const QJsonObject& object);

    enum class Decision { Upgrade,
                          SameOrOlder,
                          Unparsable,
                          NeedsNewerSystem,
                          UnsafeNames };
    // Only a strictly newer version, compared number by number, on a runtime
    // at least as new as the offer's deployment target, with plain names.
    Decision decide(const QString& runningVersion, double runtimeVersionNumber) const;

    // The running toolkit's version as one number: major * 10000 + minor * 100 + patch.
    static double runtimeVersionNumber();
    // One path component: not empty, no slash, not "." or "..".
    static bool isPlainName(const QString& name);
    // Download progress as a fraction in [0, 1]. The transfer's counts stop at
    // 2^31 - 1, so the offered size is the better total when it is known.
    static double progressFraction(qint32 completedBytes, qint32 totalBytes, qint64 offeredSize);
};
