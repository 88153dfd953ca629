#pragma once
// Teams and who is in them.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class ServiceDatabase;

class TeamStore {
public:
    explicit TeamStore(ServiceDatabase& db);

    // The new team's id, or empty.
    QString create(const QString& name, const QStringList& memberIds);
    bool addMember(const QString& teamId, const QString& userId);
    QStringList memberIds(const QString& teamId) const;
    // The CUserGroup objects of the teams the user is in.
    QList<QJsonObject> teamsOf(const QString& userId) const;
    QJsonObject team(const QString& teamId) const;
    QStringList teamNamesOf(const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
