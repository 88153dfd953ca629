/*
 * Reads an offer out of the version file's bytes and weighs it against the running version and
 * toolkit. Reading is lenient: a missing or mistyped member becomes an empty string, 0 or -1, and
 * the refusal comes later, from decide() or from the session's own checks of size and digest.
 * decide() depends on the fields alone, so the same offer can be judged again at any time.
 */
#include "SelfUpgrade/PZUpgradeOffer.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>
#include <QVersionNumber>

#include <algorithm>

namespace {

// A version made only of dot-separated numbers; null otherwise.
QVersionNumber strictVersion(const QString& text)
{
    // Parsing stops at the first character that does not fit: "2.1b3" gives suffix 3 against a
    // size of 5 and is refused.
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
    if (number.isNull() || suffix != text.size())
        return QVersionNumber();
    // "2.1.0" and "2.1" are the same version.
    return number.normalized();
}

}  // namespace

std::optional<PZUpgradeOffer> PZUpgradeOffer::fromVersionFile(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Broken JSON gives a null document, whose object() is empty, so it ends at the isObject()
    // test below.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue member = document.object().value(QLatin1String("MacOSQoAgent"));
    if (!member.isObject())
        return std::nullopt;
    return fromObject(member.toObject());
}

PZUpgradeOffer PZUpgradeOffer::fromObject(const QJsonObject& object)
{
    PZUpgradeOffer offer;
    offer.version = object.value(QLatin1String("version")).toString();
    offer.deploymentTarget = object.value(QLatin1String("deploymentTarget")).toDouble(0);
    offer.name = object.value(QLatin1String("name")).toString();
    // A size written as a string or as 12.5 becomes -1, like a missing one.
    const QJsonValue size = object.value(QLatin1String("size"));
    offer.size = size.isDouble() ? size.toInteger(-1) : -1;
    offer.md5 = object.value(QLatin1String("md5")).toString();
    offer.appName = object.value(QLatin1String("app_name")).toString();
    return offer;
}

PZUpgradeOffer::Decision PZUpgradeOffer::decide(const QString& runningVersion, double runtimeNumber) const
{
    if (version.isEmpty() || runningVersion.isEmpty())
        return Decision::Unparsable;
    // Tested before the versions are parsed, so a too high target answers NeedsNewerSystem even
    // when the version text is malformed.
    if (deploymentTarget > runtimeNumber)
        return Decision::NeedsNewerSystem;
    const QVersionNumber offered = strictVersion(version);
    const QVersionNumber running = strictVersion(runningVersion);
    if (offered.isNull() || running.isNull())
        return Decision::Unparsable;
    // Compared by number, not as text: "2.10" is newer than "2.9".
    if (QVersionNumber::compare(offered, running) <= 0)
        return Decision::SameOrOlder;
    if (!isPlainName(name) || !isPlainName(appName))
        return Decision::UnsafeNames;
    return Decision::Upgrade;
}

double PZUpgradeOffer::runtimeVersionNumber()
{
    // 6.5.3 becomes 60503.
    const QVersionNumber running = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    return running.majorVersion() * 10000.0 + running.minorVersion() * 100.0 + running.microVersion();
}

bool PZUpgradeOffer::isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

double PZUpgradeOffer::progressFraction(qint32 completedBytes, qint32 totalBytes, qint64 offeredSize)
{
    const double total = offeredSize > 0 ? double(offeredSize) : double(totalBytes);
    if (total <= 0 || completedBytes <= 0)
        return 0;
    // 100 of 400 offered bytes give 0.25; receiving more than was offered stays at 1.
    return std::clamp(double(completedBytes) / total, 0.0, 1.0);
}
