/*
 * Watches the order of the root window's children over Qt's own connection, reports that order and
 * can raise windows. Starting finds the root, selects its substructure events if they are not
 * selected yet and installs the event filter, which turns changes of other programs' windows into
 * othersChanged. Stopping undoes both steps, with m_addedMask remembering whether the selection
 * was made here. The stack can be read only while watching, whereas raising needs just a
 * connection.
 */
#include "Platform/X11WindowStacking.h"

#include "Platform/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Replies from xcb are malloc'ed and belong to the caller, so they are released with free rather
// than delete.
template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// Reads your_event_mask, which is this connection's own selection and not that of all clients; it
// is the value that has to be kept when the mask is rewritten.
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

X11WindowStacking::~X11WindowStacking()
{
    stop();
}

bool X11WindowStacking::start(unsigned long window)
{
    xcb_connection_t* connection = WindowSystem::qtConnection();
    if (m_watching)
        return true;
    if (!connection)
        return false;
    // Asked only for the root that the reply names; the children are read later, in stack.
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(window)), nullptr));
    if (!tree)
        return false;
    m_root = tree->root;
    const quint32 mask = rootEventMask(connection, xcb_window_t(m_root));
    // False when the events were already selected on this connection; stop then leaves the
    // selection alone.
    m_addedMask = !(mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    if (m_addedMask) {
        // The request replaces this connection's whole mask, so the old bits go along, or Qt would
        // lose the root events it selected.
        const quint32 values[] = {mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection, xcb_window_t(m_root), XCB_CW_EVENT_MASK, values);
        // Told from here on, not from Qt's next flush.
        xcb_flush(connection);
    }
    m_watching = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void X11WindowStacking::stop()
{
    if (!m_watching)
        return;
    m_watching = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* connection = WindowSystem::qtConnection();
    if (m_addedMask && connection) {
        // The mask is read afresh, since other bits may have been added after start; only the
        // substructure bit is taken out.
        const quint32 values[] = {rootEventMask(connection, xcb_window_t(m_root)) & ~quint32(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)};
        xcb_change_window_attributes(connection, xcb_window_t(m_root), XCB_CW_EVENT_MASK, values);
        xcb_flush(connection);
    }
    m_addedMask = false;
}

bool X11WindowStacking::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_watching || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (!isAboutAChild(type))
        return false;
    // These events share their first fields: the window told and the window changed.
    const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    // Events reported for the root about one of its children pass; those about the root itself are
    // left to Qt.
    if (notify->event != m_root || notify->window == m_root)
        return false;
    // Only mapping and restacking or moving are announced, and only for windows that are not ours,
    // so that raising one of our own does not signal.
    if ((type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY)
        && !ourWindows().contains(notify->window))
        emit othersChanged();
    // Qt would take the root's own events from them.
    return m_addedMask;
}

QList<unsigned long> X11WindowStacking::ourWindows() const
{
    QList<unsigned long> ours;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        // winId would create a native window for a QWindow that has none yet, so those without a
        // platform handle are skipped.
        if (window->handle())
            ours.append(window->winId());
    }
    return ours;
}

QList<WindowStacking::Window> X11WindowStacking::stack(const QList<unsigned long>& asked) const
{
    xcb_connection_t* connection = WindowSystem::qtConnection();
    if (!m_watching || !connection)
        return {};
    const QList<unsigned long> ours = ourWindows();
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(m_root)), nullptr));
    if (!tree)
        return {};
    // Listed from the bottom of the stack to the top. The array lies inside the reply, so tree
    // must outlive its use.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<Window> stack;
    // Pairs an index in the result with a pending request; an index stays valid when the list
    // grows. For other, asked, other, ours from the bottom up, only the third window is asked
    // about, with index 2.
    std::vector<std::pair<qsizetype, xcb_get_window_attributes_cookie_t>> states;
    bool aboveAsked = false;
    for (int i = 0; i < count; ++i) {
        Window each;
        each.id = children[i];
        each.asked = asked.contains(each.id);
        each.ours = each.asked || ours.contains(each.id);
        aboveAsked = aboveAsked || each.asked;
        // Only the others' windows over one asked about matter; their states come in one round trip.
        if (aboveAsked && !each.ours)
            states.emplace_back(stack.size(), xcb_get_window_attributes(connection, children[i]));
        stack.append(each);
    }
    for (const auto& [index, cookie] : states) {
        // A window destroyed in the meantime gives no reply and counts as not viewable.
        const auto attributes = owned(xcb_get_window_attributes_reply(connection, cookie, nullptr));
        stack[index].viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return stack;
}

void X11WindowStacking::raise(const QList<unsigned long>& windows)
{
    xcb_connection_t* connection = WindowSystem::qtConnection();
    if (!connection || windows.isEmpty())
        return;
    // Each request puts its window on top of the stack, so the last one in the list ends
    // uppermost.
    const quint32 above[] = {XCB_STACK_MODE_ABOVE};
    for (unsigned long window : windows)
        xcb_configure_window(connection, xcb_window_t(window), XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(connection);
}
