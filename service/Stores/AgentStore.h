#pragma once
// The agents each user registered: one row per user and unique id. Access
// codes are kept only as salted hashes.
#include <QJsonArray>
#include <QString>

#include <optional>

class ServiceDatabase;

class AgentStore {
public:
    struct Agent {
        QString userId;
        QString uniqueId;
        QString name;
        qint32 osType = 0;
        bool hasPasscode = false;
    };

    explicit AgentStore(ServiceDatabase& db);

    // Creates the agent when it is not there; `created` tells which. False on a store failure.
    bool registerAgent(const QString& userId, const QString& uniqueId, const QString& name, qint32 osType,
                       const QString& passcode, bool* created);
    std::optional<Agent> find(const QString& userId, const QString& uniqueId) const;
    bool setName(const QString& userId, const QString& uniqueId, const QString& name);
    bool setOsType(const QString& userId, const QString& uniqueId, qint32 osType);
    // An empty code removes it.
    bool setPasscode(const QString& userId, const QString& uniqueId, const QString& passcode);
    bool passcodeMatches(const QString& userId, const QString& uniqueId, const QString& passcode) const;
    bool remove(const QString& userId, const QString& uniqueId);
    QList<Agent> agentsOf(const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
