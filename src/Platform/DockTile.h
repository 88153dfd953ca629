#pragma once
// The launcher badge: the Unity launcher entry "Update" signal on the session
// bus, which docks and panels that show counts listen to.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class DockTile : public QObject {
    Q_OBJECT
public:
    explicit DockTile(QObject* parent = nullptr);  // the session bus
    explicit DockTile(const QDBusConnection& connection, QObject* parent = nullptr);

    static constexpr const char* kApplicationId = "application://ravelo.desktop";
    static constexpr const char* kObjectPath = "/com/canonical/unity/launcherentry/ravelo";
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

    // Sends "count" and "count-visible"; what count to show is the caller's rule.
    bool setBadge(qint64 count, bool visible);
    qint64 badgeCount() const { return m_count; }
    bool isBadgeVisible() const { return m_visible; }
    // Empty when the bus is connected.
    QString unavailableReason() const;

private:
    QDBusConnection m_connection;
    qint64 m_count = 0;
    bool m_visible = false;
};
