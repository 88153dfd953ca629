#pragma once
// Global shortcuts through the GlobalShortcuts portal, where the desktop has
// a back end for it: one session for the run, the whole list bound at once
// (the desktop may let the user change the keys), and the desktop's word
// when one is pressed.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QKeySequence keys;
    };

    explicit PortalGlobalShortcuts(QObject* parent = nullptr,
                                   const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Whether the desktop's portal has the interface (asked once, briefly).
    bool isAvailable();
    // Binds `shortcuts` in place of any bound before.
    void bind(const QList<Shortcut>& shortcuts);

    // The portal's form of a key ("CTRL+ALT+k"); empty for none.
    static QString triggerFor(const QKeySequence& keys);

signals:
    void activated(const QString& id);
    void bindFailed(const QString& reason);

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    void createSession();
    void sendBind();

    QDBusConnection m_bus;
    int m_available = -1;
    QString m_session;
    bool m_creating = false;
    bool m_binding = false;
    bool m_dirty = false;
    QList<Shortcut> m_shortcuts;
};
