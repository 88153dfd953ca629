/*
 * Runs the screen-cast handshake as a chain of asynchronous steps: read the cursor modes, create a
 * session, select a monitor, start the stream, open the PipeWire connection. Each step starts the
 * next from its answer, and the session handle from the second is passed to those after it. A
 * failing step goes to fail(), which breaks the chain. The object does one handshake in its life,
 * and its destructor closes the session.
 */
#include "Platform/PortalScreenCast.h"

#include "Platform/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QUuid>
#include <unistd.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
// Applies to each step on its own, so the five steps together may take up to about 150 seconds.
constexpr int kStepTimeoutMilliseconds = 30000;
// Unsigned on purpose: Qt sends a uint as D-Bus type "u", which the portal expects for this
// option, but an int as "i".
constexpr uint kMonitor = 1;

// A pair of integers, as the portal gives a position or a size.
bool intPair(const QVariant& value, int* first, int* second)
{
    // A property the portal left out arrives as an invalid QVariant and ends here, with both
    // outputs untouched.
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument pair = value.value<QDBusArgument>();
    // The signature is checked before reading, because extracting integers from a structure of
    // another shape would not give a usable pair.
    if (pair.currentType() != QDBusArgument::StructureType || pair.currentSignature() != QLatin1String("(ii)"))
        return false;
    pair.beginStructure();
    pair >> *first >> *second;
    pair.endStructure();
    return true;
}

}  // namespace

PortalScreenCast::PortalScreenCast(QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , m_bus(bus)
{
}

PortalScreenCast::~PortalScreenCast()
{
    // Without a session handle there is nothing to close. NoBlock sends the message without
    // waiting for a reply, so destruction is not held up by the desktop.
    if (!m_session.isEmpty() && m_bus.isConnected())
        m_bus.call(QDBusMessage::createMethodCall(QLatin1String(PortalRequest::kService), m_session,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
}

bool PortalScreenCast::firstStream(const QVariantMap& results, Stream* stream)
{
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (!streams.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    // An array of structures, each a node number and a property map. Any other shape is refused
    // before demarshalling begins.
    if (argument.currentSignature() != QLatin1String("a(ua{sv})"))
        return false;
    bool found = false;
    argument.beginArray();
    while (!argument.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        // Later streams are still read in full, since reading is what moves the argument on
        // towards atEnd(); only their values are dropped.
        if (found)
            continue;
        // The caller's stream is reset only once an entry exists, so it stays as it was when the
        // result is false. A missing position leaves the optional empty, and a missing size leaves
        // an invalid QSize.
        found = true;
        *stream = Stream();
        stream->node = node;
        int x = 0, y = 0;
        if (intPair(properties.value(QStringLiteral("position")), &x, &y))
            stream->position = QPoint(x, y);
        int width = 0, height = 0;
        if (intPair(properties.value(QStringLiteral("size")), &width, &height))
            stream->size = QSize(width, height);
    }
    argument.endArray();
    return found;
}

uint PortalScreenCast::cursorModeFor(uint availableModes)
{
    // The modes are bit flags: 7 (all three) gives Embedded, while 5 (Hidden and Metadata) gives
    // Hidden. Metadata is not chosen even when offered.
    return (availableModes & Embedded) ? Embedded : Hidden;
}

void PortalScreenCast::start()
{
    if (m_begun)
        return;
    // Not reset after a failure, so trying again takes a new object.
    m_begun = true;
    // Here failed() is emitted from within start(), so it must be connected before the call.
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("no session bus to reach the desktop on"));
        return;
    }
    // Which pointer modes the portal offers; without an answer, none is asked for.
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(PortalRequest::kService),
                                                      QLatin1String(PortalRequest::kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("AvailableCursorModes");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kStepTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // This first read also tests for the interface: any error, a timeout included, ends the
        // handshake before a session is made.
        if (reply.isError()) {
            fail(QStringLiteral("the desktop offers no screen-cast portal"));
            return;
        }
        m_cursorMode = cursorModeFor(reply.value().variant().toUInt());
        createSession();
    });
}

// Runs one step that answers through a Request object: `next` gets the results on success, and any
// failure ends the handshake with `step` as the start of its message.
void PortalScreenCast::request(const QString& method, const QVariantList& arguments, const QVariantMap& options,
                               const std::function<void(const QVariantMap&)>& next, const QString& step,
                               const QString& refusal)
{
    auto* call = new PortalRequest(m_bus, this);
    connect(call, &PortalRequest::answered, this, [call, next](const QVariantMap& results) {
        // Deleted later rather than at once, because the request is still emitting the signal that
        // runs this slot.
        call->deleteLater();
        next(results);
    });
    connect(call, &PortalRequest::failed, this, [this, call, step, refusal](const QString& reason) {
        call->deleteLater();
        // The portal's "other" answer says nothing of its cause; a step that
        // knows the likely one tells it instead.
        const bool refused = reason == PortalRequest::responseReason(2);
        // responseReason() gives the same words for every code above 1, so this matches on text. A
        // Start answered with 2 tells the refusal words, while a cancelled one (1) still says "the
        // request was cancelled".
        fail(QStringLiteral("%1: %2").arg(step, refused && !refusal.isEmpty() ? refusal : reason));
    });
    call->call(kInterface, method, arguments, options, kStepTimeoutMilliseconds);
}

void PortalScreenCast::createSession()
{
    const QString token = QStringLiteral("ravelo") + QUuid::createUuid().toString(QUuid::Id128);
    request(
        QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
        [this](const QVariantMap& results) {
            // The handle comes as a string here, but the later calls take it as an object path,
            // hence the conversions in them. Once it is stored, the destructor closes the session,
            // even if a later step fails.
            m_session = results.value(QStringLiteral("session_handle")).toString();
            if (m_session.isEmpty()) {
                fail(QStringLiteral("the desktop made no screen-cast session"));
                return;
            }
            selectSources();
        },
        QStringLiteral("the screen-cast session could not be made"));
}

void PortalScreenCast::selectSources()
{
    // The cursor mode must be settled by now, as it is sent along with the choice of source;
    // start() reads it before making the session.
    request(
        QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))},
        {{QStringLiteral("types"), kMonitor},
         {QStringLiteral("multiple"), false},
         {QStringLiteral("cursor_mode"), m_cursorMode}},
        [this](const QVariantMap&) { startStream(); }, QStringLiteral("no screen could be chosen for the stream"));
}

void PortalScreenCast::startStream()
{
    request(
        QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
        [this](const QVariantMap& results) {
            // A successful answer may still list no stream, which counts as a failure.
            Stream stream;
            if (!firstStream(results, &stream)) {
                fail(QStringLiteral("the desktop started no stream of the screen"));
                return;
            }
            openRemote(stream);
        },
        QStringLiteral("the desktop did not start the stream of the screen"),
        QStringLiteral("its portal back end could not stream the screen (the wlroots one, on sway and the like, "
                       "needs a graphics card's render node for that). Record on an X11 session, or on a desktop "
                       "whose portal streams the screen"));
}

void PortalScreenCast::openRemote(const Stream& stream)
{
    // This method hands the descriptor back in its own reply and not through a Request object, so
    // it goes over the bus directly and not through request().
    QDBusMessage open = QDBusMessage::createMethodCall(QLatin1String(PortalRequest::kService),
                                                       QLatin1String(PortalRequest::kPath), kInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(open, kStepTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, stream] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError() || !reply.value().isValid()) {
            fail(QStringLiteral("no PipeWire connection for the stream: %1").arg(reply.error().message()));
            return;
        }
        // The reply object closes its own descriptor when it is destroyed. The duplicate outlives
        // it and passes to whoever receives started().
        const int fd = ::dup(reply.value().fileDescriptor());
        if (fd < 0) {
            fail(QStringLiteral("no PipeWire connection for the stream"));
            return;
        }
        // Set before the signal, so that fail() stays silent from here on.
        m_over = true;
        emit started(fd, stream);
    });
}

void PortalScreenCast::fail(const QString& reason)
{
    // Only the first outcome is reported; whatever fails after that is dropped.
    if (m_over)
        return;
    m_over = true;
    emit failed(reason);
}
