#pragma once
// The application's windows on the test's desktop as a user's eyes find them:
// the accessibility tree once it shows what a step waits for, an element in
// it, and the application's icon in the tray host.
#include "Support/Desktop/AccessibleNode.h"

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class AccessibleTree;
class ScreenDriver;

class RoadScreen {
public:
    using Screen = QList<AccessibleNode>;
    using Match = std::function<bool(const AccessibleNode&)>;

    RoadScreen(AccessibleTree& tree, ScreenDriver& driver, const QString& applicationName);

    Screen snapshot();
    // The screen once `ready` holds for it, or the last one seen after `timeoutMs`.
    Screen waitFor(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000);
    // The first element that matches, or an empty node.
    static AccessibleNode find(const Screen& nodes, const Match& match);
    // Clicks the middle of the first element that matches once it is on the
    // screen; false when none came within `timeoutMs`.
    bool clickWhenShown(const Match& match, int timeoutMs = 30000);
    // The application's window that the tray host in `trayArea` holds; invalid when none came.
    QRect trayIcon(const QRect& trayArea);

private:
    AccessibleTree& m_tree;
    ScreenDriver& m_driver;
    QString m_applicationName;
};
