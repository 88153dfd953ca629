#pragma once
// org.freedesktop.Notifications of our own: lists the capabilities it is given,
// records every Notify and CloseNotification, and raises the signals a user
// would cause (a click, a button, a typed reply, a dismissal).
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        bool closed = false;

        // The button labels (action pairs but the default action).
        QStringList buttonKeys() const;
        QString labelOf(const QString& key) const;
    };

    static QStringList fullCapabilities();

    explicit FakeNotificationServer(const QDBusConnection& connection,
                                    const QStringList& capabilities = fullCapabilities(), QObject* parent = nullptr);
    ~FakeNotificationServer() override;
    // Takes the well-known name; false when someone has it.
    bool start();

    void setCapabilities(const QStringList& capabilities) { m_capabilities = capabilities; }
    const QList<Shown>& shown() const { return m_shown; }
    const QList<uint>& closeCalls() const { return m_closeCalls; }
    int getCapabilitiesCalls() const { return m_getCapabilitiesCalls; }
    Shown last() const { return m_shown.isEmpty() ? Shown() : m_shown.last(); }

    void invokeAction(uint id, const QString& actionKey) { emit ActionInvoked(id, actionKey); }
    void reply(uint id, const QString& text) { emit NotificationReplied(id, text); }
    void close(uint id, uint reason);

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                             const QString& summary, const QString& body, const QStringList& actions,
                             const QVariantMap& hints, int expire_timeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& action_key);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void NotificationReplied(uint id, const QString& text);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    QList<Shown> m_shown;
    QList<uint> m_closeCalls;
    int m_getCapabilitiesCalls = 0;
    uint m_nextId = 1;
    bool m_registered = false;
};
