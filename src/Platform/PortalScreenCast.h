#pragma once
// A stream of the screen through the ScreenCast portal: a session, one
// monitor chosen without asking (where the desktop lets it), the pointer as
// the portal offers it, the stream started and a PipeWire connection opened
// for it. started() hands over what a PipeWire stream needs; failed() says at
// which step and why the desktop would not. The session ends with the object.
#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class PortalRequest;

class PortalScreenCast : public QObject {
    Q_OBJECT
public:
    // The portal's cursor modes.
    enum CursorMode : uint { Hidden = 1,
                             Embedded = 2,
                             Metadata = 4 };

    explicit PortalScreenCast(QObject* parent = nullptr, const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~PortalScreenCast() override;

    // Starts the handshake; a second call while one runs or after it ended does nothing.
    void start();
    // The pointer as the stream will show it: drawn into the frames where the
    // portal offers that, else left out.
    uint cursorMode() const { return m_cursorMode; }

    // The mode to ask for among those the portal offers.
    static uint cursorModeFor(uint availableModes);

    // A stream the portal started: its PipeWire node and, for a monitor,
    // where it lies on the desktop and its size, as far as the portal says.
    struct Stream {
        quint32 node = 0;
        std::optional<QPoint> position;
        QSize size;
    };
    // The first stream of a Start answer's results; false when they name none.
    static bool firstStream(const QVariantMap& results, Stream* stream);

signals:
    // `fd` is ours to close.
    void started(int fd, const PortalScreenCast::Stream& stream);
    void failed(const QString& reason);

private:
    // `refusal`: what to tell, after `step`, when the portal answers 2 ("other").
    void request(const QString& method, const QVariantList& arguments, const QVariantMap& options,
                 const std::function<void(const QVariantMap&)>& next, const QString& step, const QString& refusal = QString());
    void createSession();
    void selectSources();
    void startStream();
    void openRemote(const Stream& stream);
    void fail(const QString& reason);

    QDBusConnection m_bus;
    QString m_session;
    uint m_cursorMode = Hidden;
    bool m_begun = false;
    bool m_over = false;
};

Q_DECLARE_METATYPE(PortalScreenCast::Stream)
