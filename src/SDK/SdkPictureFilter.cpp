#include "SDK/SdkPictureFilter.h"

#include "SDK/SdkJson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {
// Every picture field of the wire objects.
constexpr QLatin1StringView kPictureKeys[] = {QLatin1StringView("picture"), QLatin1StringView("thumbnail"),
                                              QLatin1StringView("actor_picture"), QLatin1StringView("board_thumbnail"),
                                              QLatin1StringView("background"), QLatin1StringView("vector")};

bool isPictureKey(QStringView key)
{
    for (const QLatin1StringView name : kPictureKeys)
        if (key == name)
            return true;
    return false;
}
}

SdkPictureFilter::SdkPictureFilter(const QString& cacheFolder)
    : m_folder(QDir::cleanPath(QDir(cacheFolder).absolutePath()))
{
}

bool SdkPictureFilter::isOwn(const QString& text) const
{
    const std::optional<QString> path = SdkJson::toPicturePath(text);
    if (!path || path->isEmpty())
        return false;
    // The cache is flat; a path with "..", "." or doubled slashes is not one it made.
    if (QDir::cleanPath(*path) != *path)
        return false;
    const QFileInfo file(*path);
    if (file.path() != m_folder)
        return false;
    // The cache makes no links: one planted there may lead anywhere, so it
    // counts only where it ends, and a dangling one not at all.
    if (!file.isSymLink())
        return true;
    const QString target = file.canonicalFilePath();
    return !target.isEmpty() && QFileInfo(target).path() == QFileInfo(m_folder).canonicalFilePath();
}

bool SdkPictureFilter::isForeign(QStringView key, const QJsonValue& value) const
{
    return isPictureKey(key) && isForeignPicture(value);
}

bool SdkPictureFilter::isForeignPicture(const QJsonValue& value) const
{
    return value.isString() && !value.toString().isEmpty() && !isOwn(value.toString());
}

bool SdkPictureFilter::holdsForeign(const QJsonValue& value) const
{
    // Every message passes here: the picture fields are looked up by name, so
    // that no other key is copied out, and only objects and arrays are entered.
    if (value.isObject()) {
        const QJsonObject json = value.toObject();
        for (const QLatin1StringView key : kPictureKeys) {
            if (isForeignPicture(json.value(key)))
                return true;
        }
        for (auto it = json.begin(); it != json.end(); ++it) {
            const QJsonValue each = it.value();
            if ((each.isObject() || each.isArray()) && holdsForeign(each))
                return true;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            if (holdsForeign(item))
                return true;
    }
    return false;
}

QJsonObject SdkPictureFilter::filtered(const QJsonObject& json) const
{
    // Almost every message holds none: it passes without a copy.
    if (!holdsForeign(json))
        return json;
    QJsonObject out;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!isForeign(it.key(), it.value()))
            out.insert(it.key(), filteredValue(it.value()));
    return out;
}

QJsonValue SdkPictureFilter::filteredValue(const QJsonValue& value) const
{
    if (!holdsForeign(value))
        return value;
    if (value.isObject())
        return filtered(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(filteredValue(item));
        return out;
    }
    return value;
}
