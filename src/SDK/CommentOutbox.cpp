/*
 * Keeps each waiting comment as a JSON file whose name carries its place in the queue. enqueue
 * writes a file, pending lists and parses them in name order, and remove deletes the one an entry
 * came from. The folder is the only state, so waiting comments outlast a restart.
 */
#include "SDK/CommentOutbox.h"

#include "SDK/SdkLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

CommentOutbox::CommentOutbox(QString folder)
    : m_folder(std::move(folder))
{
}

// The entry's fileName is ignored, because a new name is made here. False means that the comment
// was not stored.
bool CommentOutbox::enqueue(const Entry& entry)
{
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The name orders the files: queue time, then a counter for the same millisecond.
    static quint32 counter = 0;
    // Zero padding makes name order equal to time order: at 1700000000000 ms the first comment of
    // a run gets 001700000000000-000001- and then its uuid.
    const QString name = QStringLiteral("%1-%2-%3.json")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                             .arg(++counter % 1000000, 6, 10, QLatin1Char('0'))
                             .arg(entry.uuid);
    QJsonObject o;
    o.insert(QLatin1String("board_id"), entry.boardId);
    o.insert(QLatin1String("text"), entry.text);
    o.insert(QLatin1String("media_path"), entry.mediaPath);
    o.insert(QLatin1String("media_length"), double(entry.mediaLength));
    o.insert(QLatin1String("uuid"), entry.uuid);
    QSaveFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return false;
    QFile::setPermissions(QDir(m_folder).filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QList<CommentOutbox::Entry> CommentOutbox::pending() const
{
    QList<Entry> out;
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(QDir(m_folder).filePath(name));
        // A file that cannot be opened or parsed becomes an empty object and so fails the id check
        // below.
        const QJsonObject o = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        Entry e;
        e.fileName = name;
        e.boardId = o.value(QLatin1String("board_id")).toString();
        e.text = o.value(QLatin1String("text")).toString();
        e.mediaPath = o.value(QLatin1String("media_path")).toString();
        e.mediaLength = quint64(o.value(QLatin1String("media_length")).toDouble());
        e.uuid = o.value(QLatin1String("uuid")).toString();
        // Only the binder id and uuid are required; an entry with empty text or no media is kept.
        if (e.boardId.isEmpty() || e.uuid.isEmpty()) {
            SdkLog::write(QStringLiteral("outbox: dropped an unreadable entry"));
            QFile::remove(file.fileName());
            continue;
        }
        out.append(e);
    }
    return out;
}

// Needs an entry returned by pending, since that is where fileName gets filled in.
void CommentOutbox::remove(const Entry& entry)
{
    QFile::remove(QDir(m_folder).filePath(entry.fileName));
}
