/*
 * Keeps registered shades above other programs' windows. watch() records a shade and starts the
 * watch from the event loop; a reported change then leads to one deferred look, which reads the
 * stack, has PZShadeStackOrder::plan choose, counts the rises and raises. When the last shade
 * goes, the watch ends and the counts are forgotten.
 */
#include "Capture/Shades/PZShadeStacking.h"

#include "Capture/Shades/PZShadeStackOrder.h"
#include "Platform/WindowStacking.h"

#include <QTimer>

PZShadeStacking::PZShadeStacking() = default;

PZShadeStacking::~PZShadeStacking() = default;

PZShadeStacking& PZShadeStacking::shared()
{
    // Never deleted, so no destructor runs after the application object is gone.
    static auto* stacking = new PZShadeStacking;
    return *stacking;
}

void PZShadeStacking::watch(QWidget* shade)
{
    if (!shade || m_shades.contains(shade))
        return;
    if (!m_stacking) {
        m_stacking = WindowStacking::forSession();
        // The shade is not recorded then, so a later watch() for it tries again.
        if (!m_stacking)
            return;
        connect(m_stacking.get(), &WindowStacking::othersChanged, this, [this] { checkSoon(); });
    }
    m_shades.append(shade);
    if (m_watching) {
        checkSoon();
        return;
    }
    // After the show, off the way to the shade's first frame.
    if (!m_startPending) {
        m_startPending = true;
        QTimer::singleShot(0, this, [this] {
            m_startPending = false;
            startWatching();
        });
    }
}

void PZShadeStacking::unwatch(QWidget* shade)
{
    m_shades.removeAll(shade);
    // A deleted shade leaves a null entry, which would keep the list from becoming empty.
    m_shades.removeAll(nullptr);
    if (m_shades.isEmpty())
        stopWatching();
}

void PZShadeStacking::startWatching()
{
    m_shades.removeAll(nullptr);
    // Checked afresh, as the shades may have gone since the timer was set; if start() fails, the
    // next newly added shade tries again.
    if (m_watching || m_shades.isEmpty() || !m_stacking || !m_stacking->start(m_shades.first()->winId()))
        return;
    m_watching = true;
    // A window may have come over the shades before the watch began.
    restackIfCovered();
}

void PZShadeStacking::stopWatching()
{
    m_rises.clear();
    if (!m_watching)
        return;
    m_watching = false;
    m_stacking->stop();
}

void PZShadeStacking::checkSoon()
{
    // One look for a burst of changes.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        restackIfCovered();
    });
}

void PZShadeStacking::restackIfCovered()
{
    if (!m_watching)
        return;
    QList<unsigned long> shades;
    for (const QPointer<QWidget>& shade : std::as_const(m_shades)) {
        if (shade && shade->isVisible())
            shades.append(shade->winId());
    }
    if (shades.isEmpty())
        return;
    QList<PZStackedWindow> stack;
    for (const WindowStacking::Window& window : m_stacking->stack(shades))
        stack.append({window.id, window.ours, window.asked, window.viewable});
    const PZShadeRestack restack = PZShadeStackOrder::plan(stack, m_rises);
    if (restack.raise.isEmpty())
        return;
    // A window not yet counted starts at 0, so after three rises plan() no longer raises on its
    // account.
    for (unsigned long window : restack.over)
        ++m_rises[window];
    m_stacking->raise(restack.raise);
}
