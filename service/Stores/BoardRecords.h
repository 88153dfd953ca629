#pragma once
// What users did to binders that tests read back: read markers, access times,
// invitations accepted or declined, binders created. Presence lives here too.
#include <QJsonArray>
#include <QString>

class ServiceDatabase;

class BoardRecords {
public:
    explicit BoardRecords(ServiceDatabase& db);

    void add(const QString& boardId, const QString& userId, const QString& kind, qint64 atMs);
    // kind empty: every kind.
    QJsonArray list(const QString& userId, const QString& kind) const;

    void setOnline(const QString& userId, bool online);
    bool isOnline(const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
