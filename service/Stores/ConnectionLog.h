#pragma once
// Connection events (connected, signed in, resumed, logged out, disconnected) per user.
#include <QJsonArray>
#include <QString>

class ServiceDatabase;

class ConnectionLog {
public:
    explicit ConnectionLog(ServiceDatabase& db);
    void record(const QString& userId, const QString& kind);
    QJsonArray list(const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
