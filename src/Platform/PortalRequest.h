#pragma once
// One call of a desktop portal that answers through a Request object: the
// answer's Response signal is listened for on the path the call will use
// before the call goes out (so a quick answer is not missed), and only from
// the portal itself. answered() or failed() comes once, never both.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class PortalRequest : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";

    explicit PortalRequest(const QDBusConnection& bus, QObject* parent = nullptr);

    // Calls `method` of `interface` with `arguments`, then `options` with the
    // handle token added. Gives up after `timeoutMilliseconds` without an answer.
    void call(const QString& interface, const QString& method, const QVariantList& arguments, QVariantMap options,
              int timeoutMilliseconds);

    // The path a request with `token` gets from the portal on `bus`.
    static QString requestPath(const QString& uniqueName, const QString& token);
    // Words for a Response code other than 0.
    static QString responseReason(uint response);

signals:
    void answered(const QVariantMap& results);
    void failed(const QString& reason);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void listenOn(const QString& path);
    void finish();

    QDBusConnection m_bus;
    QString m_path;
    QTimer m_timeout;
    bool m_done = false;
};
