#pragma once
// What the client's global search reads: a user's listed binders with their
// names and last activity, newest activity first, in one query.
#include <QList>
#include <QString>

class ServiceDatabase;

class SearchStore {
public:
    struct Binder {
        QString id;
        QString name;
        qint64 activityMs = 0;
    };

    explicit SearchStore(ServiceDatabase& db);

    QList<Binder> listedBindersByActivity(const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
