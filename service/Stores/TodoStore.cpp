/*
 * Stores to-do items under a board id and a number that counts up within that board. Adding an
 * item works out the next number first and then inserts with it; the other methods find items by
 * that pair or list a whole board in number order. Rows are read back through one shared function.
 */
#include "service/Stores/TodoStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>

namespace {
TodoRow readTodo(const ServiceQuery& q)
{
    TodoRow t;
    t.boardId = q.value(0).toString();
    t.sequence = q.value(1).toLongLong();
    t.name = q.value(2).toString();
    t.completed = q.value(3).toBool();
    t.assigneeId = q.value(4).toString();
    t.createdBy = q.value(5).toString();
    return t;
}
}

TodoStore::TodoStore(ServiceDatabase& db)
    : m_db(db)
{
}

qint64 TodoStore::add(const QString& boardId, const QString& name, const QString& createdBy)
{
    // COALESCE turns the NULL that MAX gives for a board without items into 0, so its first item
    // gets 1; a board holding 1, 2 and 5 gets 6 next, as gaps are not refilled.
    ServiceQuery seq = m_db.run(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 FROM todos WHERE board_id = ?"), {boardId});
    const qint64 sequence = seq.next() ? seq.value(0).toLongLong() : 1;
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO todos (board_id, sequence, name, created_by, created_ms) VALUES (?, ?, ?, ?, ?)"),
             {boardId, sequence, ServiceDatabase::text(name), ServiceDatabase::text(createdBy), QDateTime::currentMSecsSinceEpoch()},
             &ok);
    // Numbers start at 1, which leaves 0 free to mean failure.
    return ok ? sequence : 0;
}

std::optional<TodoRow> TodoStore::todo(const QString& boardId, qint64 sequence) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, sequence, name, completed, assignee_id, created_by FROM todos"
                                             " WHERE board_id = ? AND sequence = ?"),
                              {boardId, sequence});
    if (!q.next())
        return std::nullopt;
    return readTodo(q);
}

QList<TodoRow> TodoStore::list(const QString& boardId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, sequence, name, completed, assignee_id, created_by FROM todos"
                                             " WHERE board_id = ? ORDER BY sequence"),
                              {boardId});
    QList<TodoRow> out;
    while (q.next())
        out.append(readTodo(q));
    return out;
}

bool TodoStore::setCompleted(const QString& boardId, qint64 sequence, bool completed)
{
    bool ok = false;
    m_db.run(QStringLiteral("UPDATE todos SET completed = ? WHERE board_id = ? AND sequence = ?"), {completed, boardId, sequence}, &ok);
    // Tells whether the statement ran: an UPDATE that matches no item is no error in SQL.
    return ok;
}

bool TodoStore::setAssignee(const QString& boardId, qint64 sequence, const QString& userId)
{
    bool ok = false;
    // A null userId is stored as '' and so clears the assignee.
    m_db.run(QStringLiteral("UPDATE todos SET assignee_id = ? WHERE board_id = ? AND sequence = ?"),
             {ServiceDatabase::text(userId), boardId, sequence}, &ok);
    return ok;
}
