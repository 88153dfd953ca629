#include "Platform/EventMonitor.h"

#include <QGuiApplication>
#include <QWindow>

EventMonitor::EventMonitor(bool global, QObject* parent)
    : QObject(parent)
    , m_global(global)
{
}

EventMonitor::~EventMonitor()
{
    if (!m_global && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

EventMonitor* EventMonitor::addLocalMonitor(const QList<QEvent::Type>& types, LocalHandler handler, QObject* parent)
{
    auto* monitor = new EventMonitor(false, parent);
    monitor->m_types = types;
    monitor->m_local = std::move(handler);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(monitor);
    return monitor;
}

EventMonitor* EventMonitor::addGlobalMonitor(GlobalHandler handler, QObject* parent)
{
    auto* monitor = new EventMonitor(true, parent);
    monitor->m_globalHandler = std::move(handler);
    // Only a loss of focus we had counts: a tray application often has none.
    monitor->m_reported = QGuiApplication::focusWindow() == nullptr;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, monitor, &EventMonitor::applicationStateChanged);
        // No window of ours has focus any more, even when the state did not change
        // (some window managers never deactivate the application).
        connect(app, &QGuiApplication::focusWindowChanged, monitor, [monitor](QWindow* window) {
            monitor->focusChanged(window != nullptr);
        });
    }
    return monitor;
}

void EventMonitor::removeMonitor(EventMonitor*& monitor)
{
    if (!monitor)
        return;
    // Stops at once; the object goes later because a handler may be the caller.
    monitor->m_active = false;
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(monitor);
        QObject::disconnect(QCoreApplication::instance(), nullptr, monitor, nullptr);
    }
    monitor->deleteLater();
    monitor = nullptr;
}

void EventMonitor::applicationStateChanged(Qt::ApplicationState state)
{
    focusChanged(state == Qt::ApplicationActive);
}

void EventMonitor::focusChanged(bool focused)
{
    // One report per loss, although both signals announce it.
    if (focused) {
        m_reported = false;
        return;
    }
    if (m_reported || !m_active)
        return;
    m_reported = true;
    if (m_globalHandler)
        m_globalHandler();
}

bool EventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (m_active && !m_global && m_local && (m_types.isEmpty() || m_types.contains(event->type())))
        return m_local(watched, event);
    return QObject::eventFilter(watched, event);
}
