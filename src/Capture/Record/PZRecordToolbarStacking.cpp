/*
 * Keeps the toolbar above the application's other windows: an application-wide event filter
 * notices another window being shown, activated or restacked and queues a raise.
 */
#include "Capture/Record/PZRecordToolbarStacking.h"

#include <QCoreApplication>
#include <QTimer>

PZRecordToolbarStacking::PZRecordToolbarStacking(QWidget* toolbar)
    : QObject(toolbar)
    , m_toolbar(toolbar)
{
    QCoreApplication::instance()->installEventFilter(this);
}

PZRecordToolbarStacking::~PZRecordToolbarStacking()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PZRecordToolbarStacking::stacksOver(QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::ZOrderChange:
        return true;
    default:
        return false;
    }
}

bool PZRecordToolbarStacking::eventFilter(QObject* watched, QEvent* event)
{
    // The toolbar's own events are left out, since raising it can send ZOrderChange and would
    // queue raise after raise.
    if (stacksOver(event->type()) && watched != m_toolbar && watched->isWidgetType() && m_toolbar
        && m_toolbar->isVisible()) {
        const auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow())
            raiseSoon();
    }
    return QObject::eventFilter(watched, event);
}

void PZRecordToolbarStacking::raiseSoon()
{
    // Once the other window is up: one raise for a burst of events.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first so that later events can queue another raise; visibility is tested again
        // because the toolbar may have been hidden meanwhile.
        m_pending = false;
        if (m_toolbar && m_toolbar->isVisible())
            m_toolbar->raise();
    });
}
