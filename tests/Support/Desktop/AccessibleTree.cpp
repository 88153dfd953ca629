/*
 * Reads an application's accessibility tree over D-Bus into a flat list of nodes. connect() has to
 * succeed first: it asks the session bus where the accessibility bus is, opens a connection there
 * and starts the event log. snapshot() then finds the application by name, gathers its windows,
 * including pop-ups known only from the event log, and has walk() append each one depth first. The
 * remaining functions filter or print such a list and make no bus calls.
 */
#include "Support/Desktop/AccessibleTree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>

namespace {
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// A Qt window of some hundred widgets is far below this; a cycle never runs away.
constexpr int kNodeBudget = 5000;
// Limit for one blocking call. A walk makes several calls per element, so an application that
// hangs can hold up a snapshot for much longer than this.
constexpr int kCallTimeoutMs = 5000;

// An array from D-Bus usually arrives as a QDBusArgument still to be unpacked; a value Qt has
// already converted takes the last line.
QList<uint> uintList(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        QList<uint> list;
        const QDBusArgument arg = value.value<QDBusArgument>();
        arg >> list;
        return list;
    }
    return value.value<QList<uint>>();
}
}  // namespace

AccessibleTree::AccessibleTree(const QString& sessionBusAddress)
    : m_sessionAddress(sessionBusAddress)
{
}

// Qt keeps a named connection open until it is closed by name. The name is empty if connect()
// never got as far as the accessibility bus.
AccessibleTree::~AccessibleTree()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

bool AccessibleTree::connect(QString* error)
{
    if (m_bus.isConnected())
        return true;
    // connectToBus() hands back an existing connection when the name is already in use, so a
    // random name keeps each reader on its own.
    const QString sessionName = QStringLiteral("a11y-lookup-") + QUuid::createUuid().toString(QUuid::Id128);
    QString address;
    {
        QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, sessionName);
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            address = reply.arguments().first().toString();
        else if (error)
            *error = QStringLiteral("no accessibility bus: %1").arg(reply.errorMessage());
    }
    // Comes after the block above because Qt closes a connection only once no QDBusConnection
    // object refers to it; `session` is gone by now.
    QDBusConnection::disconnectFromBus(sessionName);
    if (address.isEmpty())
        return false;
    m_connectionName = QStringLiteral("a11y-reader-") + QUuid::createUuid().toString(QUuid::Id128);
    m_bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!m_bus.isConnected()) {
        if (error)
            *error = QStringLiteral("cannot reach the accessibility bus %1: %2").arg(address, m_bus.lastError().message());
        return false;
    }
    if (!m_events.start(m_bus)) {
        if (error)
            *error = QStringLiteral("cannot listen to the accessibility bus: %1").arg(m_bus.lastError().message());
        return false;
    }
    return true;
}

// The reply is an array of (bus name, object path) pairs. A failed call gives an empty list, the
// same as an element without children.
QList<QPair<QString, QString>> AccessibleTree::children(const QString& service, const QString& path)
{
    QList<QPair<QString, QString>> out;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kAccessible, QStringLiteral("GetChildren"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        arg.beginStructure();
        arg >> childService >> childPath;
        arg.endStructure();
        out.append({childService, childPath.path()});
    }
    arg.endArray();
    return out;
}

// Get wraps its result in a D-Bus variant, which is unwrapped here. On failure the result is an
// invalid QVariant, which callers read as an empty string, or as no value.
QVariant AccessibleTree::property(const QString& service, const QString& path, const QString& interface,
                                  const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Gives an empty pair when the property cannot be read, as for an element that has since gone. An
// empty path cannot equal kRoot, so snapshot() then skips that element.
QPair<QString, QString> AccessibleTree::parentOf(const QString& service, const QString& path)
{
    const QVariant parent = property(service, path, kAccessible, QStringLiteral("Parent"));
    if (!parent.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument arg = parent.value<QDBusArgument>();
    QString parentService;
    QDBusObjectPath parentPath;
    arg.beginStructure();
    arg >> parentService >> parentPath;
    arg.endStructure();
    return {parentService, parentPath.path()};
}

// Appends the node before its children, so a parent's index is smaller than its children's. A node
// that is not showing ends the walk there, and its whole subtree is left out.
void AccessibleTree::walk(const QString& service, const QString& path, int depth, int parent, int window,
                          QList<AccessibleNode>& out, int budget)
{
    // Counts all of `out`, so the budget is shared by all windows of a snapshot, not granted to
    // each.
    if (out.size() >= budget)
        return;
    AccessibleNode node;
    node.service = service;
    node.path = path;
    node.depth = depth;
    node.parent = parent;
    // Gives an empty list on an error reply, so each use checks for empty before taking the first
    // argument.
    auto ask = [&](const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(args);
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList();
    };
    const QVariantList states = ask(kAccessible, QStringLiteral("GetState"));
    const QList<uint> bits = states.isEmpty() ? QList<uint>() : uintList(states.first());
    // The states come as 32-bit words, low word first: Showing, bit 25, is in word 0, and bit 33
    // would be bit 1 of word 1. The cast comes before the shift because shifting a 32-bit value by
    // 32 is undefined, and the limit of two words keeps the shift inside 64 bits.
    for (int i = 0; i < bits.size() && i < 2; ++i)
        node.states |= quint64(bits.at(i)) << (32 * i);
    // Hidden parts of a window (the other page of a stack, a closed menu) are not on the screen.
    if (!node.isShowing())
        return;
    const QVariantList role = ask(kAccessible, QStringLiteral("GetRoleName"));
    node.role = role.isEmpty() ? QString() : role.first().toString();
    node.name = property(service, path, kAccessible, QStringLiteral("Name")).toString();
    node.description = property(service, path, kAccessible, QStringLiteral("Description")).toString();
    const QVariantList interfaces = ask(kAccessible, QStringLiteral("GetInterfaces"));
    // Extents, text and value are asked for only where the element offers the interface, which
    // spares a blocking call that would end in an error.
    const QStringList names = interfaces.isEmpty() ? QStringList() : interfaces.first().toStringList();
    if (names.contains(QStringLiteral("org.a11y.atspi.Component"))) {
        // Coordinate type 0 asks for positions on the screen, not within the window. It must be
        // sent as an unsigned int to match the method's signature.
        const QVariantList extents = ask(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                         {QVariant::fromValue(uint(0))});
        if (!extents.isEmpty()) {
            const QDBusArgument arg = extents.first().value<QDBusArgument>();
            int x = 0, y = 0, w = 0, h = 0;
            arg.beginStructure();
            arg >> x >> y >> w >> h;
            arg.endStructure();
            node.extents = QRect(x, y, w, h);
        }
    }
    if (names.contains(QStringLiteral("org.a11y.atspi.Text"))) {
        // From offset 0 to -1 means the whole text.
        const QVariantList text = ask(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"),
                                      {QVariant::fromValue(0), QVariant::fromValue(-1)});
        if (!text.isEmpty())
            node.text = text.first().toString();
    }
    if (names.contains(QStringLiteral("org.a11y.atspi.Value"))) {
        const QVariant value = property(service, path, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
        node.hasValue = value.isValid();
        node.value = value.toDouble();
    }
    // The size before the append is the index this node is about to get. A top-level node comes in
    // with window -1 and takes its own index: a window stored at 7 hands 7 down to everything
    // below it.
    const int index = int(out.size());
    node.window = window < 0 ? index : window;
    out.append(node);
    for (const auto& [childService, childPath] : children(service, path))
        walk(childService, childPath, depth + 1, index, node.window, out, budget);
}

QList<AccessibleNode> AccessibleTree::snapshot(const QString& applicationName)
{
    QList<AccessibleNode> out;
    if (!m_bus.isConnected())
        return out;
    // The registry's children are the running applications. The loop does not stop at the first
    // match, so two instances with the same name both end up in the list.
    for (const auto& [service, path] : children(QStringLiteral("org.a11y.atspi.Registry"), kRoot)) {
        if (property(service, path, kAccessible, QStringLiteral("Name")).toString() != applicationName)
            continue;
        QList<QPair<QString, QString>> windows = children(service, path);
        // Pop-up windows are not among the children; their show events name them.
        for (const auto& source : m_events.sources()) {
            // Takes an event source as a window only if it belongs to this application, is not
            // listed yet and hangs directly under the root, which leaves out widgets inside
            // windows. parentOf() stands last because it is a blocking call. A pop-up closed since
            // then is dropped by walk() as not showing.
            if (source.first == service && !windows.contains(source) && parentOf(source.first, source.second).second == kRoot)
                windows.append(source);
        }
        for (const auto& [windowService, windowPath] : windows)
            walk(windowService, windowPath, 0, -1, -1, out, kNodeBudget);
    }
    return out;
}

// Copies the matches in their order. Their `parent` and `window` still index the snapshot they
// came from, not the shorter list returned.
QList<AccessibleNode> AccessibleTree::select(const QList<AccessibleNode>& nodes,
                                             const std::function<bool(const AccessibleNode&)>& match)
{
    QList<AccessibleNode> out;
    for (const AccessibleNode& node : nodes) {
        if (match(node))
            out.append(node);
    }
    return out;
}

// `window` is an index into the full snapshot, as windowsHolding() returns it.
QList<AccessibleNode> AccessibleTree::inWindow(const QList<AccessibleNode>& nodes, int window)
{
    return select(nodes, [window](const AccessibleNode& node) { return node.window == window; });
}

// Gives each window once, in the order of its first match.
QList<int> AccessibleTree::windowsHolding(const QList<AccessibleNode>& nodes,
                                          const std::function<bool(const AccessibleNode&)>& match)
{
    QList<int> out;
    for (const AccessibleNode& node : nodes) {
        if (match(node) && !out.contains(node.window))
            out.append(node.window);
    }
    return out;
}

// One line per node, indented two spaces per level: a button at depth 1 may read [push button]
// "OK" @10,20 80x24. The text is added only where it differs from the name.
QString AccessibleTree::describe(const QList<AccessibleNode>& nodes)
{
    QString out;
    for (const AccessibleNode& node : nodes) {
        out += QString(node.depth * 2, QLatin1Char(' '));
        out += QStringLiteral("[%1] \"%2\"").arg(node.role, node.name);
        if (!node.text.isEmpty() && node.text != node.name)
            out += QStringLiteral(" text=\"%1\"").arg(node.text);
        if (!node.description.isEmpty())
            out += QStringLiteral(" (%1)").arg(node.description);
        out += QString::asprintf(" @%d,%d %dx%d", node.extents.x(), node.extents.y(), node.extents.width(),
                                 node.extents.height());
        out += QLatin1Char('\n');
    }
    return out;
}
