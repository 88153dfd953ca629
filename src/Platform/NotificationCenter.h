#pragma once
// Named notifications inside the process: observers register a handler for a
// name, posters send the name with an optional object and user info.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;

    explicit NotificationCenter(QObject* parent = nullptr);
    static NotificationCenter* defaultCenter();

    // The observation ends when `observer` is destroyed or removed. A null
    // `sender` matches every object.
    void addObserver(QObject* observer, const QString& name, Handler handler, QObject* sender = nullptr);
    void removeObserver(QObject* observer);
    void removeObserver(QObject* observer, const QString& name);
    void postNotificationName(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Entry {
        QPointer<QObject> observer;
        QString name;
        QPointer<QObject> sender;
        bool anySender = true;
        Handler handler;
        quint64 id = 0;
    };
    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
};
