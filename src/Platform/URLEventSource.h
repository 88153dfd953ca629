#pragma once
// Single instance and URL hand-over. The first launch listens on a user-only
// local socket; a later launch forwards its URL (or "reopen") to it and exits.
#include <QObject>
#include <QString>

class QLocalServer;

class URLEventSource : public QObject {
    Q_OBJECT
public:
    enum class Claim { Primary,
                       Forwarded,
                       Failed };

    // socketPath empty: $XDG_RUNTIME_DIR/ravelo/instance (or RAVELO_INSTANCE_SOCKET).
    explicit URLEventSource(const QString& socketPath = QString(), QObject* parent = nullptr);
    ~URLEventSource() override;

    static QString defaultSocketPath();
    // Becomes the primary instance, or forwards `urlOrEmpty` ("reopen" when
    // empty) to the running one.
    Claim claim(const QString& urlOrEmpty);
    QString socketPath() const { return m_path; }

    static constexpr int kMaxMessageBytes = 64 * 1024;

signals:
    void urlReceived(const QString& url);
    void reopenRequested();

private:
    void acceptConnections();
    void handleMessage(const QByteArray& line);

    QString m_path;
    QLocalServer* m_server = nullptr;
};
