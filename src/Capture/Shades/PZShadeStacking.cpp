#include "Capture/Shades/PZShadeStacking.h"

#include "Capture/Shades/PZShadeStackOrder.h"
#include "Capture/Shades/PZWindowSystem.h"
#include "Platform/DesktopSession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

quint32 rootEventMask(xcb_connection_t* connection, xcb_window_t root)
{
    const auto attributes = owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    return attributes ? attributes->your_event_mask : 0;
}

// Of the events the root's substructure brings, those about one of its children.
bool isAboutAChild(quint8 type)
{
    switch (type) {
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        return true;
    default:
        return false;
    }
}

}  // namespace

PZShadeStacking& PZShadeStacking::shared()
{
    static auto* stacking = new PZShadeStacking;
    return *stacking;
}

void PZShadeStacking::watch(QWidget* shade)
{
    if (!shade || m_shades.contains(shade) || DesktopSession::isWayland() || !PZWindowSystem::qtConnection())
        return;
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
    m_shades.removeAll(nullptr);
    if (m_shades.isEmpty())
        stopWatching();
}

void PZShadeStacking::startWatching()
{
    m_shades.removeAll(nullptr);
    xcb_connection_t* connection = PZWindowSystem::qtConnection();
    if (m_watching || m_shades.isEmpty() || !connection)
        return;
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(m_shades.first()->winId())), nullptr));
    if (!tree)
        return;
    m_root = tree->root;
    const quint32 mask = rootEventMask(connection, xcb_window_t(m_root));
    m_addedMask = !(mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    if (m_addedMask) {
        const quint32 values[] = {mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection, xcb_window_t(m_root), XCB_CW_EVENT_MASK, values);
    }
    m_watching = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A window may have come over the shades before the watch began.
    restackIfCovered();
}

void PZShadeStacking::stopWatching()
{
    m_rises.clear();
    if (!m_watching)
        return;
    m_watching = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* connection = PZWindowSystem::qtConnection();
    if (m_addedMask && connection) {
        const quint32 values[] = {rootEventMask(connection, xcb_window_t(m_root)) & ~quint32(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)};
        xcb_change_window_attributes(connection, xcb_window_t(m_root), XCB_CW_EVENT_MASK, values);
        xcb_flush(connection);
    }
    m_addedMask = false;
}

bool PZShadeStacking::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_watching || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (!isAboutAChild(type))
        return false;
    // These events share their first fields: the window told and the window changed.
    const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (notify->event != m_root || notify->window == m_root)
        return false;
    if ((type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY)
        && !ourWindows().contains(notify->window))
        checkSoon();
    // Qt would take the root's own events from them.
    return m_addedMask;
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

QList<unsigned long> PZShadeStacking::ourWindows() const
{
    QList<unsigned long> ours;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle())
            ours.append(window->winId());
    }
    return ours;
}

void PZShadeStacking::restackIfCovered()
{
    xcb_connection_t* connection = PZWindowSystem::qtConnection();
    if (!m_watching || !connection)
        return;
    QList<unsigned long> shades;
    for (const QPointer<QWidget>& shade : std::as_const(m_shades)) {
        if (shade && shade->isVisible())
            shades.append(shade->winId());
    }
    const QList<unsigned long> ours = ourWindows();
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(m_root)), nullptr));
    if (!tree || shades.isEmpty())
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<PZStackedWindow> stack;
    std::vector<std::pair<qsizetype, xcb_get_window_attributes_cookie_t>> asked;
    bool aboveAShade = false;
    for (int i = 0; i < count; ++i) {
        PZStackedWindow each;
        each.id = children[i];
        each.shade = shades.contains(each.id);
        each.ours = each.shade || ours.contains(each.id);
        aboveAShade = aboveAShade || each.shade;
        // Only the others' windows over a shade matter; their states come in one round trip.
        if (aboveAShade && !each.ours)
            asked.emplace_back(stack.size(), xcb_get_window_attributes(connection, children[i]));
        stack.append(each);
    }
    for (const auto& [index, cookie] : asked) {
        const auto attributes = owned(xcb_get_window_attributes_reply(connection, cookie, nullptr));
        stack[index].viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    const PZShadeRestack restack = PZShadeStackOrder::plan(stack, m_rises);
    if (restack.raise.isEmpty())
        return;
    for (unsigned long window : restack.over)
        ++m_rises[window];
    const quint32 above[] = {XCB_STACK_MODE_ABOVE};
    for (unsigned long window : restack.raise)
        xcb_configure_window(connection, xcb_window_t(window), XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(connection);
}
