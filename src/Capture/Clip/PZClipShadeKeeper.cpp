/*
 * Holds the last clip's hidden shades until the next clip takes them back or the idle timer lets
 * them go. keep() replaces the set and starts the timer; take() stops it and returns the whole set
 * or nothing. The windows are held through QPointers, so one deleted elsewhere reads as null.
 */
#include "Capture/Clip/PZClipShadeKeeper.h"

#include "Capture/Shades/PZClipShadeWindow.h"
#include "Platform/ScreenCapture.h"

#include <QScreen>

PZClipShadeKeeper::PZClipShadeKeeper(QObject* parent)
    : QObject(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(ScreenCapture::idleMemoryMilliseconds());
    connect(&m_idle, &QTimer::timeout, this, &PZClipShadeKeeper::release);
}

PZClipShadeKeeper::~PZClipShadeKeeper()
{
    for (const QPointer<PZClipShadeWindow>& shade : std::as_const(m_kept))
        delete shade.data();
}

void PZClipShadeKeeper::keep(QList<PZClipShadeWindow*>& shades)
{
    // An empty list leaves the shades kept earlier, and their timer, as they are.
    if (shades.isEmpty())
        return;
    PZClipShadeWindow::hideShades(shades);
    // The older set goes before the new one is added, so two clips' shades are never mixed.
    release();
    for (PZClipShadeWindow* shade : std::as_const(shades))
        m_kept.append(shade);
    shades.clear();
    m_idle.start();
}

QList<PZClipShadeWindow*> PZClipShadeKeeper::take(const QList<QScreen*>& screens)
{
    m_idle.stop();
    QList<PZClipShadeWindow*> shades;
    bool fit = m_kept.size() == screens.size();
    // Shade i must fit screen i. Two kept shades for three screens, or one deleted window, refuse
    // the whole set.
    for (qsizetype i = 0; fit && i < screens.size(); ++i) {
        PZClipShadeWindow* shade = m_kept.at(i);
        fit = shade && shade->fitsScreen(screens.at(i));
        if (fit)
            shades.append(shade);
    }
    if (!fit) {
        release();
        return {};
    }
    // The caller has the shades from here; forgetting them keeps release() and the destructor off
    // them.
    m_kept.clear();
    for (PZClipShadeWindow* shade : std::as_const(shades))
        shade->resetOverlay();
    return shades;
}

void PZClipShadeKeeper::release()
{
    m_idle.stop();
    QList<PZClipShadeWindow*> shades;
    for (const QPointer<PZClipShadeWindow>& shade : std::as_const(m_kept)) {
        if (shade)
            shades.append(shade);
    }
    m_kept.clear();
    PZClipShadeWindow::removeShades(shades);
}

QList<PZClipShadeWindow*> PZClipShadeKeeper::keptShades() const
{
    QList<PZClipShadeWindow*> shades;
    for (const QPointer<PZClipShadeWindow>& shade : m_kept) {
        if (shade)
            shades.append(shade);
    }
    return shades;
}
