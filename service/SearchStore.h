#pragma once
// The searches behind the client's global search: a user's listed binders by
// name, newest activity first, in pages. One query reads every candidate
// with its last activity; names are matched here, ignoring case and accents.
#include <QList>
#include <QString>

class ServiceDatabase;

class SearchStore {
public:
    struct BinderHit {
        QString id;
        qint64 activityMs = 0;
    };
    struct BinderPage {
        QList<BinderHit> hits;
        qint64 total = 0;
    };

    explicit SearchStore(ServiceDatabase& db);

    BinderPage bindersByName(const QString& userId, const QString& key, qint64 start, qint64 size) const;

private:
    ServiceDatabase& m_db;
};
