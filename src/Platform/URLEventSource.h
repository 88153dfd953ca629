#pragma once
// Single instance and URL hand-over. The first launch listens on a user-only
// local socket; a later launch forwards its URL (or "reopen", or an action)
// to it and exits.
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
    // The same, forwarding an action for the running one to carry out (a
    // hot key bound in the desktop's own settings launches us with it).
    Claim claimForAction(const QString& action);
    // An action's name: letters only, as the hot keys' identifiers are.
    static bool isActionName(const QString& name);
    QString socketPath() const { return m_path; }

    static constexpr int kMaxMessageBytes = 64 * 1024;

signals:
    void urlReceived(const QString& url);
    void reopenRequested();
    void actionRequested(const QString& action);

private:
    Claim claimWith(const QByteArray& message);
    void acceptConnections();
    void handleMessage(const QByteArray& line);

    QString m_path;
    QLocalServer* m_server = nullptr;
};
