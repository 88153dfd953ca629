#pragma once
// Offline comments waiting in <data>/outbox/, one file each, sent in the order
// they were queued. A comment leaves the outbox only once the service has it.
#include <QList>
#include <QString>

class CommentOutbox {
public:
    struct Entry {
        QString fileName;
        QString boardId;
        QString text;
        QString mediaPath;
        quint64 mediaLength = 0;
        QString uuid;
    };

    explicit CommentOutbox(QString folder);

    bool enqueue(const Entry& entry);
    // Oldest first; unreadable files are skipped and removed.
    QList<Entry> pending() const;
    void remove(const Entry& entry);

private:
    QString m_folder;
};
