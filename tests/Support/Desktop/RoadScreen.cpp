/*
 * Joins the two views of the screen: AccessibleTree says what is shown and where, ScreenDriver
 * acts on it with the pointer. Waiting is done by polling with QTest::qWait, which keeps this
 * process's event loop running.
 */
#include "Support/Desktop/RoadScreen.h"

#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/ScreenDriver.h"

#include <QDeadlineTimer>
#include <QTest>

RoadScreen::RoadScreen(AccessibleTree& tree, ScreenDriver& driver, const QString& applicationName)
    : m_tree(tree)
    , m_driver(driver)
    , m_applicationName(applicationName)
{
}

RoadScreen::Screen RoadScreen::snapshot()
{
    return m_tree.snapshot(m_applicationName);
}

RoadScreen::Screen RoadScreen::waitFor(const std::function<bool(const Screen&)>& ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    Screen nodes;
    for (;;) {
        nodes = snapshot();
        // The screen is judged before the clock, so the last snapshot gets its chance too. A
        // timeout returns it all the same, and callers have to check again.
        if (ready(nodes) || deadline.hasExpired())
            return nodes;
        // A notification server of the test's process answers the application meanwhile.
        QTest::qWait(100);
    }
}

AccessibleNode RoadScreen::find(const Screen& nodes, const Match& match)
{
    const Screen found = AccessibleTree::select(nodes, match);
    return found.isEmpty() ? AccessibleNode() : found.first();
}

bool RoadScreen::clickWhenShown(const Match& match, int timeoutMs)
{
    const Screen nodes = waitFor([&](const Screen& s) { return !find(s, match).path.isEmpty(); }, timeoutMs);
    // Looks in the same snapshot again, because waitFor() also returns on timeout; an empty path
    // marks no match.
    const AccessibleNode node = find(nodes, match);
    if (node.path.isEmpty())
        return false;
    m_driver.click(node.extents.center());
    return true;
}

QRect RoadScreen::trayIcon(const QRect& trayArea)
{
    QRect found;
    QDeadlineTimer deadline(20000);
    while (!found.isValid() && !deadline.hasExpired()) {
        for (qulonglong window : m_driver.visibleWindows(QStringLiteral("^ravelo$"), ScreenDriver::By::Class)) {
            const QRect geometry = m_driver.windowGeometry(window);
            // Other windows of the application share the class, so only one lying wholly inside
            // the tray strip counts.
            if (trayArea.contains(geometry) && geometry.width() > 0)
                found = geometry;
        }
        if (!found.isValid())
            QTest::qWait(100);
    }
    return found;
}
