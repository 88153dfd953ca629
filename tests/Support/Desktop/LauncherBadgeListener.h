#pragma once
// What a dock sees of the application's badge: every launcher-entry Update
// signal on the session bus, with its count and whether it shows.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>

class LauncherBadgeListener : public QObject {
    Q_OBJECT
public:
    struct Badge {
        QString applicationId;
        qint64 count = 0;
        bool visible = false;
    };

    explicit LauncherBadgeListener(const QString& busAddress, QObject* parent = nullptr);
    ~LauncherBadgeListener() override;
    bool isListening() const { return m_listening; }

    const QList<Badge>& updates() const { return m_updates; }
    // The badge as the last update left it.
    Badge current() const { return m_updates.isEmpty() ? Badge() : m_updates.last(); }

public slots:
    void onUpdate(const QDBusMessage& message);

private:
    QString m_name;
    QList<Badge> m_updates;
    bool m_listening = false;
};
