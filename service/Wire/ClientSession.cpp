/*
 * Ties a channel to the identity signed in on it, passing messages and the hang-up through as its
 * own signals.
 */
#include "service/Wire/ClientSession.h"

#include "service/Wire/ClientChannel.h"

ClientSession::ClientSession(ClientChannel* channel, Role role, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
    , m_role(role)
{
    // As a child, the channel is deleted together with the session.
    m_channel->setParent(this);
    connect(m_channel, &ClientChannel::received, this, &ClientSession::received);
    connect(m_channel, &ClientChannel::closed, this, &ClientSession::ended);
}

void ClientSession::signIn(const QString& userId, const QString& token)
{
    m_userId = userId;
    m_token = token;
}

void ClientSession::signOut()
{
    m_userId.clear();
    m_token.clear();
    // Cleared too, so that a later sign-in on this connection does not start out marked as a web
    // page.
    m_webPage = false;
}

void ClientSession::send(const QByteArray& text)
{
    m_channel->send(text);
}

void ClientSession::close()
{
    m_channel->close();
}
