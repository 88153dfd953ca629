#pragma once
// One connected client: its channel and, once signed in, its user and token.
#include <QObject>
#include <QString>

class ClientChannel;

class ClientSession : public QObject {
    Q_OBJECT
public:
    enum class Role { Client,
                      Control };

    // Takes ownership of the channel.
    ClientSession(ClientChannel* channel, Role role, QObject* parent = nullptr);

    Role role() const { return m_role; }
    bool isSignedIn() const { return !m_userId.isEmpty(); }
    QString userId() const { return m_userId; }
    QString token() const { return m_token; }
    void signIn(const QString& userId, const QString& token);
    void signOut();
    // Signed in by a web page through its ticket: its scripts share the
    // session but are handed none of its secrets.
    bool isWebPage() const { return m_webPage; }
    void setWebPage() { m_webPage = true; }

    void send(const QByteArray& text);
    void close();

signals:
    void received(const QByteArray& text);
    void ended();

private:
    ClientChannel* m_channel;
    Role m_role;
    QString m_userId;
    QString m_token;
    bool m_webPage = false;
};
