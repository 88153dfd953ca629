#pragma once
// Who is in a meet, per device, with the history kept so that the end of a
// meet can tell who never came.
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct RosterRow {
    QString rosterId;
    QString boardId;
    QString userId;
    QString device;
    qint64 enteredMs = 0;
    qint64 leftMs = 0;
};

class RosterStore {
public:
    explicit RosterStore(ServiceDatabase& db);

    std::optional<RosterRow> enter(const QString& boardId, const QString& userId, const QString& device);
    // The entry as it was, when it was in the roster.
    std::optional<RosterRow> leave(const QString& rosterId);
    QList<RosterRow> present(const QString& boardId) const;
    // The user's entries still in the roster; from one device only when `device` is not empty.
    QList<RosterRow> presentOf(const QString& boardId, const QString& userId, const QString& device = {}) const;
    bool everEntered(const QString& boardId, const QString& userId) const;
    void leaveAll(const QString& boardId);

private:
    ServiceDatabase& m_db;
};
