/*
 * Merges the string resources into one table at the first lookup and answers later lookups from
 * memory.
 */
#include "Platform/LocalizedString.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QHash<QString, QString> loadTable()
{
    QHash<QString, QString> table;
    const QDir dir(QStringLiteral(":/strings"));
    // Names matched by hand: a name filter would compile a regular expression.
    const auto files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".json")))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // Files come in name order, so for a duplicate key the later name wins. A value that is no
        // string is stored as empty text, which is then returned instead of the key.
        for (auto it = object.begin(); it != object.end(); ++it)
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

}  // namespace

QString localizedString(const QString& key)
{
    // Built once, even when several threads make the first call together.
    static const QHash<QString, QString> table = loadTable();
    return table.value(key, key);
}
