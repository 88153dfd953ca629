/*
 * Describes a to-do item as a plain row and the store that adds, reads and changes such rows, with
 * the board id and number together as the key.
 */
#pragma once
// To-do items of binders, numbered from 1 per binder.
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct TodoRow {
    QString boardId;
    // Identifies an item only together with boardId.
    qint64 sequence = 0;
    QString name;
    bool completed = false;
    // Empty when nobody is assigned.
    QString assigneeId;
    QString createdBy;
};

class TodoStore {
public:
    explicit TodoStore(ServiceDatabase& db);

    // 0 when it could not be stored.
    qint64 add(const QString& boardId, const QString& name, const QString& createdBy);
    std::optional<TodoRow> todo(const QString& boardId, qint64 sequence) const;
    QList<TodoRow> list(const QString& boardId) const;
    bool setCompleted(const QString& boardId, qint64 sequence, bool completed);
    bool setAssignee(const QString& boardId, qint64 sequence, const QString& userId);

private:
    ServiceDatabase& m_db;
};
