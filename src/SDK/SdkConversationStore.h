#pragma once
// The signed-in user's conversations, contacts and teams: loaded as one snapshot
// before the session reports state 2, kept current from the service's change
// events (applied to the one object of each id before any callback), and
// fanned out to every live model. Also sends the queued offline comments.
#include "SDK/CommentOutbox.h"
#include "SDK/SdkObjectRegistry.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

class RiZevadoRED;

class SdkConversationStore : public QObject {
    Q_OBJECT
public:
    explicit SdkConversationStore(RiZevadoRED* session);

    SdkObjectRegistry& registry() { return m_registry; }
    const SdkObjectRegistry& registry() const { return m_registry; }
    bool isLoaded() const { return m_loaded; }

    // Fetches the snapshot; the first load of a session reports nothing, a
    // reload (after a reconnect) reports what changed meanwhile. `done` runs
    // once, also when the fetch fails.
    void load(std::function<void()> done);
    // Forgets everything (sign-out).
    void clear();

    // Sent once, in order, when connected; 0 queued, 400 refused.
    qint32 queueComment(const QString& boardId, const QString& text, const QString& mediaPath, quint64 mediaLength,
                        const QString& uuid);
    void flushOutbox();

private:
    void applySnapshot(const QJsonObject& snapshot, bool report);
    // The binder with each member's picture as the local file the cache
    // holds; a picture not there yet is fetched and filled in when it comes.
    QJsonObject withLocalPictures(const QJsonObject& board);
    void onPictureReady(const QString& remote, const QString& localPath);
    void onBoardEvent(const QString& kind, const QJsonObject& event);
    void onContactEvent(const QString& kind, const QJsonObject& event);
    void onTeamEvent(const QString& kind, const QJsonObject& event);
    void onMeetEvent(const QString& kind, const QJsonObject& event);
    void announceBoard(const QString& kind, const CUserBoardPtr& board);
    void announceContact(const QString& kind, const CUserContactPtr& contact);
    void dropBoard(const CUserBoardPtr& board);
    void sendNext();

    RiZevadoRED* m_session;
    SdkObjectRegistry m_registry;
    CommentOutbox m_outbox;
    bool m_loaded = false;
    quint64 m_generation = 0;
    bool m_sending = false;
    // Pictures being fetched, with the members (binder id, user id) that wait for them.
    QHash<QString, QList<QPair<QString, QString>>> m_waitingPictures;
};
