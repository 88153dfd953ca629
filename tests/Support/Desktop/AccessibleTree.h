#pragma once
// Reads the accessibility tree that a running Qt application publishes on the
// accessibility bus (AT-SPI over D-Bus), the way a screen reader does, so a
// test can see the texts, buttons and fields on the screen and where they are.
#include "Support/Desktop/AccessibleEventLog.h"
#include "Support/Desktop/AccessibleNode.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <functional>

class AccessibleTree {
public:
    // `sessionBusAddress`: the bus on which org.a11y.Bus hands out the accessibility bus.
    explicit AccessibleTree(const QString& sessionBusAddress);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // Before the application starts, so its pop-up windows are seen too.
    bool connect(QString* error);
    // Every showing element of the application named `applicationName`,
    // depth first, windows first; empty when the application is not there.
    QList<AccessibleNode> snapshot(const QString& applicationName);

    // Helpers over a snapshot.
    static QList<AccessibleNode> select(const QList<AccessibleNode>& nodes,
                                        const std::function<bool(const AccessibleNode&)>& match);
    static QList<AccessibleNode> inWindow(const QList<AccessibleNode>& nodes, int window);
    // The top-level windows that hold an element matching `match`.
    static QList<int> windowsHolding(const QList<AccessibleNode>& nodes,
                                     const std::function<bool(const AccessibleNode&)>& match);
    // One line per element, indented, for failure messages.
    static QString describe(const QList<AccessibleNode>& nodes);

private:
    void walk(const QString& service, const QString& path, int depth, int parent, int window,
              QList<AccessibleNode>& out, int budget);
    QList<QPair<QString, QString>> children(const QString& service, const QString& path);
    QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name);
    // The (service, path) of the element's parent.
    QPair<QString, QString> parentOf(const QString& service, const QString& path);

    QString m_sessionAddress;
    QString m_connectionName;
    QDBusConnection m_bus{QString()};
    AccessibleEventLog m_events;
};
