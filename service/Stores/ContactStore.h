#pragma once
// Each user's contacts.
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct ContactRow {
    QString id;
    QString name;
    QString email;
    QString division;
    QString department;

    // The CUserContact object of the wire format.
    QJsonObject toJson() const;
};

class ContactStore {
public:
    explicit ContactStore(ServiceDatabase& db);

    // Adds or replaces; created tells which.
    bool put(const QString& ownerId, const ContactRow& contact, bool* created = nullptr);
    std::optional<ContactRow> contact(const QString& ownerId, const QString& id) const;
    bool remove(const QString& ownerId, const QString& id);
    QList<ContactRow> list(const QString& ownerId) const;

private:
    ServiceDatabase& m_db;
};
