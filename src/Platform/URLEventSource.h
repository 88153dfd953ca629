#pragma once
// Single instance and URL hand-over. The first launch takes a lock file beside
// a user-only local socket and listens on the socket; a later launch finds the
// lock taken and forwards its URL (or "reopen", or an action) to the running
// one, then exits. The lock, not an answer on the socket, decides who runs: a
// busy program still owns its socket, and a socket whose lock is free is stale.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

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
    // Becomes the primary instance (and listens), or forwards `urlOrEmpty`
    // ("reopen" when empty) to the running one. Failed for a URL of more than one line.
    Claim claim(const QString& urlOrEmpty);
    // The same, forwarding an action for the running one to carry out (a
    // hot key bound in the desktop's own settings launches us with it).
    Claim claimForAction(const QString& action);
    // An action's name: letters only, as the hot keys' identifiers are.
    static bool isActionName(const QString& name);

    // The two steps of a claim, for a start that hands over before it makes
    // its application object: the message of a launch (none for a URL with a
    // line break or another control character, which could carry a second
    // message), then the lock taken or the message handed over, then, once
    // primary, the socket listened on.
    static std::optional<QByteArray> messageForURL(const QString& urlOrEmpty);
    static std::optional<QByteArray> messageForAction(const QString& action);
    Claim takeOrHandOver(const QByteArray& message);
    bool listen();
    // The socket goes (before the application object does); the lock stays
    // until this object goes, so that no launch starts a program meanwhile.
    void stopListening();

    QString socketPath() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }

    static constexpr int kMaxMessageBytes = 64 * 1024;
    // How long a launch keeps trying to reach the program that holds the lock
    // (it may be starting, or busy with a burst of launches) before it gives up.
    static constexpr int kHandOverTimeoutMs = 30000;

signals:
    void urlReceived(const QString& url);
    void reopenRequested();
    void actionRequested(const QString& action);

private:
    Claim claimWith(const std::optional<QByteArray>& message);
    enum class Lock { Taken,
                      Held,
                      Unusable };
    Lock takeLock();
    void acceptConnections();
    void handleMessage(const QByteArray& line);

    QString m_path;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};
