#pragma once
// The signed-in user's conversations, contacts and teams: loaded as one snapshot
// before the session reports state 2, kept current from the service's change
// events (applied to the one object of each id before any callback), and
// fanned out to every live model. Also sends the queued offline comments.
#include "SDK/CommentOutbox.h"
#include "SDK/SdkObjectRegistry.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <functional>

class RiZevadoRED;

class SdkConversationStore : public QObject {
    Q_OBJECT
public:
    explicit SdkConversationStore(RiZevadoRED* session);

    SdkObjectRegistry& registry() { return m_registry; }
    const SdkObjectRegistry& registry() const { return m_registry; }
    bool isLoaded() const { return m_loaded; }
    // A first list whose later pages are still coming; the code of the last
    // such list that failed after its first page (0 once a list came whole).
    bool isListing() const { return m_listing; }
    qint32 listingFailure() const { return m_listingFailure; }

    // Fetches the snapshot page by page. The first load of a session reports
    // its first page's binders to nobody and runs `done` with them; the binders
    // of the pages after it are reported as created. A reload (after a
    // reconnect) reports what changed meanwhile and runs `done` after its last
    // page. `done` runs once with 0, or with the code of a failed fetch
    // (nothing applied then: a first list failing after its first page keeps
    // what came and logs it).
    void load(std::function<void(qint32 code)> done);
    // Forgets everything (sign-out).
    void clear();

    // Sent once, in order, when connected; 0 queued, 400 refused.
    qint32 queueComment(const QString& boardId, const QString& text, const QString& mediaPath, quint64 mediaLength,
                        const QString& uuid);
    void flushOutbox();

    // Binders per page asked for; the service also ends a page by its size.
    static constexpr int kPageSize = 500;

private:
    // `first`: the session's first list, reported as soon as its first page is in.
    void requestPage(quint64 generation, const QString& after, bool first, std::function<void(qint32)> done);
    // Change events that come between the snapshot's pages wait for the last
    // one: a page read earlier may be older than they are.
    void deliverEvent(std::function<void()> apply);
    // One page's binders, taken in as it comes.
    // `listed`: the binders of a first list's later pages, there before the
    // session though told as they come ("listed", not "created").
    void applyBoards(const QJsonArray& boards, bool report, bool listed = false);
    // After the last page: the binders no page held go.
    void dropUnseenBoards(bool report);
    // The contacts and teams of the first page.
    void applyPeople(const QJsonObject& snapshot, bool report);
    void releaseHeldEvents();
    // The binder with each member's picture as the local file the cache
    // holds; a picture not there yet is fetched and filled in when it comes.
    QJsonObject withLocalPictures(const QJsonObject& board);
    void onPictureReady(const QString& remote, const QString& localPath);
    void onBoardEvent(const QString& kind, const QJsonObject& event);
    void onContactEvent(const QString& kind, const QJsonObject& event);
    void onTeamEvent(const QString& kind, const QJsonObject& event);
    void onMeetEvent(const QString& kind, const QJsonObject& event);
    void announceBoard(const QString& kind, const CUserBoardPtr& board);
    // The live models hear that the first list is loading, or is in (0) or failed.
    void setListing(bool listing, qint32 failure);
    void announceContact(const QString& kind, const CUserContactPtr& contact);
    void dropBoard(const CUserBoardPtr& board);
    void sendNext();

    RiZevadoRED* m_session;
    SdkObjectRegistry m_registry;
    CommentOutbox m_outbox;
    bool m_loaded = false;
    bool m_listing = false;
    qint32 m_listingFailure = 0;
    bool m_holdingEvents = false;
    QList<std::function<void()>> m_heldEvents;
    // The binders the pages of the load under way have held so far.
    QSet<QString> m_seenBoards;
    // The first page's contacts and teams, without its binders.
    QJsonObject m_firstPage;
    quint64 m_generation = 0;
    // Each load's number: a page retried after a failure belongs to the load
    // that asked for it, not to one a reconnect started since.
    quint64 m_load = 0;
    // How long a failed later page of the first list waits before it is asked again.
    int m_pageRetryMs = 0;
    bool m_sending = false;
    // Pictures being fetched, with the members (binder id, user id) that wait for them.
    QHash<QString, QList<QPair<QString, QString>>> m_waitingPictures;
};
