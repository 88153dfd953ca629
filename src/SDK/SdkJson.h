#pragma once
// Reading and writing the fields of the wire objects (service/wire-objects.md).
// Each read leaves its output untouched when the key is missing, null or of the
// wrong type, so that an update may carry only the keys that changed.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class SdkJson {
public:
    static bool read(const QJsonObject& json, QLatin1StringView key, QString& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, bool& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, qint32& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, quint32& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, qint64& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, quint64& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, QUrl& out);
    static bool read(const QJsonObject& json, QLatin1StringView key, QStringList& out);
    // A cached picture: an absolute local path or a file:// URL, stored as a path.
    static bool readPicture(const QJsonObject& json, QLatin1StringView key, QString& out);
    // A person's name, address, id or picture, which a large account repeats in
    // each of its binders: one copy of each text is kept and shared. Only for
    // such values: the kept texts are never let go.
    static bool readShared(const QJsonObject& json, QLatin1StringView key, QString& out);
    static bool readSharedPicture(const QJsonObject& json, QLatin1StringView key, QString& out);
    static QString shared(const QString& text);

    static std::optional<qint64> toInt64(const QJsonValue& value);
    static std::optional<quint64> toUInt64(const QJsonValue& value);
    static std::optional<QString> toPicturePath(const QString& text);

    static void put(QJsonObject& json, QLatin1StringView key, const QString& value);
    static void put(QJsonObject& json, QLatin1StringView key, bool value);
    static void put(QJsonObject& json, QLatin1StringView key, qint32 value);
    static void put(QJsonObject& json, QLatin1StringView key, quint32 value);
    static void put(QJsonObject& json, QLatin1StringView key, qint64 value);
    static void put(QJsonObject& json, QLatin1StringView key, quint64 value);
    static void put(QJsonObject& json, QLatin1StringView key, const QUrl& value);
    static void put(QJsonObject& json, QLatin1StringView key, const QStringList& value);

    // A local path as a file URL for the QUrl getters; empty stays empty.
    static QUrl pictureUrl(const QString& path);
    // The binder id a nested object belongs to: its own when given, else its parent's.
    static QString boardIdOf(const QJsonObject& json, const QString& parentBoardId);

    // A nested object, made or found by resolve; kept when resolve gives null.
    template <typename Ptr, typename Resolve>
    static bool readObject(const QJsonObject& json, QLatin1StringView key, Ptr& out, Resolve resolve)
    {
        const QJsonValue value = json.value(key);
        if (!value.isObject())
            return false;
        Ptr resolved = resolve(value.toObject());
        if (!resolved)
            return false;
        out = resolved;
        return true;
    }

    // A nested list that replaces the whole list; items resolve skips are left out.
    template <typename Ptr, typename Resolve>
    static bool readList(const QJsonObject& json, QLatin1StringView key, QList<Ptr>& out, Resolve resolve)
    {
        const QJsonValue value = json.value(key);
        if (!value.isArray())
            return false;
        QList<Ptr> list;
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isObject())
                continue;
            if (Ptr resolved = resolve(item.toObject()))
                list.append(resolved);
        }
        out = list;
        return true;
    }

    template <typename Ptr>
    static QJsonArray toArray(const QList<Ptr>& list)
    {
        QJsonArray array;
        for (const Ptr& item : list)
            array.append(item->toJson());
        return array;
    }
};
