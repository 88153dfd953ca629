/*
 * Keeps one registry of a session's binders, contacts and teams in step with the service and tells
 * the live models what changed. load() starts a chain of requestPage() calls, each page going into
 * the registry as its answer comes; change events arrive through deliverEvent(), which applies
 * them at once or holds them until the chain ends or breaks off. Answers that outlive a clear()
 * are told apart by m_generation, and delayed page retries by m_load as well. Queued comments go
 * out one at a time through flushOutbox() and sendNext(), which need a loaded list, a signed-in
 * user and an open connection.
 */
#include "SDK/SdkConversationStore.h"

#include "SDK/LiveSessionModel.h"
#include "SDK/PictureCache.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"
#include "SDK/UserContactModel.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <QTimer>

// The subscriptions are made once here with the store as context, so they last as long as the
// store and outlive clear(); the handlers themselves must cope with events that come while nothing
// is loaded.
SdkConversationStore::SdkConversationStore(RiZevadoRED* session)
    : QObject(session)
    , m_session(session)
    , m_outbox(QDir(session->dataFolder()).filePath(QStringLiteral("outbox")))
{
    SdkConnection* c = session->connection();
    for (const char* kind : {"created", "updated", "deleted"}) {
        const QString k = QString::fromLatin1(kind);
        // The event is copied into the inner function because deliverEvent() may keep that
        // function long after this handler has returned.
        c->subscribe(QStringLiteral("conversation.") + k, this,
                     [this, k](const QJsonObject& e) { deliverEvent([this, k, e] { onBoardEvent(k, e); }); });
        c->subscribe(QStringLiteral("contact.") + k, this,
                     [this, k](const QJsonObject& e) { deliverEvent([this, k, e] { onContactEvent(k, e); }); });
        c->subscribe(QStringLiteral("team.") + k, this,
                     [this, k](const QJsonObject& e) { deliverEvent([this, k, e] { onTeamEvent(k, e); }); });
    }
    for (const char* kind : {"roster_entered", "roster_left", "ended"}) {
        const QString k = QString::fromLatin1(kind);
        // Meet events don't touch the registry, yet they take the same path, so they keep their
        // place among the other held events.
        c->subscribe(QStringLiteral("meet.") + k, this,
                     [this, k](const QJsonObject& e) { deliverEvent([this, k, e] { onMeetEvent(k, e); }); });
    }
    if (PictureCache* pictures = session->pictureCache())
        connect(pictures, &PictureCache::pictureReady, this, &SdkConversationStore::onPictureReady);
}

// Returns the board unchanged when there is no picture cache or no member list. Otherwise the copy
// gains a "picture" for each member whose file is present, and "picture_url" stays as it was.
QJsonObject SdkConversationStore::withLocalPictures(const QJsonObject& board)
{
    PictureCache* pictures = m_session->pictureCache();
    const QString boardId = board.value(QLatin1String("id")).toString();
    QJsonArray members = board.value(QLatin1String("members")).toArray();
    if (!pictures || members.isEmpty())
        return board;
    for (qsizetype i = 0; i < members.size(); ++i) {
        QJsonObject member = members.at(i).toObject();
        const QString remote = member.value(QLatin1String("picture_url")).toString();
        if (remote.isEmpty())
            continue;
        const QString local = pictures->localPath(remote);
        if (local.isEmpty()) {
            // The same binder can pass here again, through an event or a reload, while its picture
            // is still awaited; the contains() test keeps each member waiting once per URL.
            const QPair<QString, QString> waiting(boardId, member.value(QLatin1String("id")).toString());
            if (!m_waitingPictures[remote].contains(waiting))
                m_waitingPictures[remote].append(waiting);
            continue;
        }
        member.insert(QLatin1String("picture"), local);
        members[i] = member;
    }
    QJsonObject out = board;
    out.insert(QLatin1String("members"), members);
    return out;
}

void SdkConversationStore::onPictureReady(const QString& remote, const QString& localPath)
{
    // take() ends the wait for this URL before any model is told, so an announcement that leads
    // back here finds no stale entry.
    const QList<QPair<QString, QString>> waiting = m_waitingPictures.take(remote);
    // A set, so a binder is announced once however many of its members share the picture: two
    // members of one binder waiting for the same URL give two updateMember() calls but one
    // "updated".
    QSet<QString> changed;
    for (const auto& [boardId, userId] : waiting) {
        const CUserBoardPtr board = m_registry.board(boardId);
        // The binder may have been dropped, or the whole registry cleared, while the picture was
        // on its way.
        if (!board)
            continue;
        QJsonObject member;
        member.insert(QLatin1String("id"), userId);
        member.insert(QLatin1String("picture"), localPath);
        if (m_registry.updateMember(member, boardId))
            changed.insert(boardId);
    }
    for (const QString& boardId : changed)
        if (const CUserBoardPtr board = m_registry.board(boardId))
            announceBoard(QStringLiteral("updated"), board);
}

void SdkConversationStore::load(std::function<void(qint32)> done)
{
    // A page retry still waiting on its timer compares this number and gives up, so that it can't
    // continue an older load beside the new one.
    ++m_load;
    m_pageRetryMs = SdkConnection::kFirstRetryMs;
    m_seenBoards.clear();
    m_firstPage = QJsonObject();
    m_heldEvents.clear();
    m_holdingEvents = false;
    // Called once: a first list reports after its first page, a reload after its last.
    auto once = std::make_shared<std::function<void(qint32)>>(std::move(done));
    // m_loaded decides here, for the whole chain, whether this is a first list or a reload; it
    // turns true after a first list's first page, so later steps must use `first` instead.
    requestPage(m_generation, QString(), !m_loaded, [once](qint32 code) {
        // The function is emptied before it is called, so the second done() of a first list with
        // several pages does nothing, even if the first one is still running.
        if (const std::function<void(qint32)> done = std::exchange(*once, {}))
            done(code);
    });
}

void SdkConversationStore::releaseHeldEvents()
{
    // The flag falls and the list is moved out before anything is applied: a model's reaction may
    // change m_heldEvents, which would otherwise upset the loop.
    m_holdingEvents = false;
    const QList<std::function<void()>> held = std::exchange(m_heldEvents, {});
    for (const std::function<void()>& apply : held)
        apply();
}

void SdkConversationStore::requestPage(quint64 generation, const QString& after, bool first,
                                       std::function<void(qint32)> done)
{
    QJsonObject args;
    args.insert(QLatin1String("size"), kPageSize);
    if (!after.isEmpty())
        args.insert(QLatin1String("after"), after);
    m_session->connection()->request(
        QStringLiteral("board.snapshot"), args,
        [this, generation, after, first, done](const SdkReply& reply) {
            // clear() ran after this page was asked for, so its content belongs to a list that was
            // given up. Nothing of it is applied.
            if (generation != m_generation)
                return done(SdkError::kInvalid);
            const QString next = reply.result.value(QLatin1String("next")).toString();
            // Each page must move the cursor forward, or the chain could go round forever. After
            // "m", a `next` of "m" or "c" counts as a service error; an empty `next` marks the
            // last page.
            if (!reply.ok() || (!next.isEmpty() && next <= after)) {
                const qint32 code = reply.ok() ? qint32(SdkError::kServiceError) : reply.code;
                SdkLog::write(QStringLiteral("could not load the conversations (%1)").arg(code));
                if (first && !after.isEmpty()) {
                    // The session is up with the pages read so far: the changes
                    // held meanwhile are newer than them. The page is asked
                    // again after the connection's back-off; the pages after it
                    // are newer than anything applied until then.
                    setListing(false, code);
                    releaseHeldEvents();
                    flushOutbox();
                    // exchange() yields the current delay and stores the next: 250, 500, 1000,
                    // 2000, then 4000 ms for every further failure. m_seenBoards is kept
                    // meanwhile, since the resumed chain still needs the ids of the earlier pages.
                    const int delay = std::exchange(m_pageRetryMs, SdkConnection::nextRetryDelay(m_pageRetryMs));
                    QTimer::singleShot(delay, this, [this, generation, load = m_load, after, done] {
                        if (generation == m_generation && load == m_load)
                            requestPage(generation, after, true, done);
                    });
                    return;
                }
                m_seenBoards.clear();
                m_firstPage = QJsonObject();
                m_holdingEvents = false;
                m_heldEvents.clear();
                // A first list that never came is no list.
                if (first)
                    m_registry.clear();
                done(code);
                // flushOutbox() tests m_loaded: after a failed reload the queued comments can
                // still go, while after a failed first page they stay queued.
                flushOutbox();
                return;
            }
            // Progress resets the back-off, so a later failure starts again at the shortest delay.
            m_pageRetryMs = SdkConnection::kFirstRetryMs;
            // A retried page came: the rest of the list is loading again.
            if (first && !after.isEmpty() && m_listingFailure != 0 && !next.isEmpty())
                setListing(true, 0);
            // Each page is taken in as it comes: the pages' JSON is never
            // held at once, which for a large account is hundreds of megabytes.
            // After a first list's first page the live models hear of the binders
            // of each page as created, so they fill as the pages come.
            applyBoards(reply.result.value(QLatin1String("boards")).toArray(), m_loaded, first && !after.isEmpty());
            if (after.isEmpty()) {
                if (first) {
                    applyPeople(reply.result, false);
                    // From here on change events are let through and the binders of later pages
                    // are reported; the first page was applied while this was still false and so
                    // stayed silent.
                    m_loaded = true;
                } else {
                    // The first page also holds the contacts and teams, taken after the last.
                    m_firstPage = reply.result;
                    // Only the people are needed at the end, so the large binder array isn't kept
                    // through the remaining pages.
                    m_firstPage.remove(QLatin1String("boards"));
                }
            }
            if (!next.isEmpty()) {
                // What changes from here on may be missing from the pages read so far.
                m_holdingEvents = true;
                // A first list can be used from its first page on.
                if (first && after.isEmpty()) {
                    // Set before done(), so that whoever is told the list is usable can already
                    // see that more of it is coming.
                    setListing(true, 0);
                    done(0);
                }
                // Passes on the generation it was given, not the current one: if done() led to a
                // clear(), the next answer is then recognised as outdated.
                return requestPage(generation, next, first, done);
            }
            // Must come before the held events are released. A binder created by a held event is
            // in no page, so it isn't in m_seenBoards and would be dropped again here.
            dropUnseenBoards(m_loaded && !first);
            if (!first)
                applyPeople(std::exchange(m_firstPage, {}), true);
            m_loaded = true;
            // A first list that fits in one page never announced a start, so it announces no end
            // either; after a failed page this also clears the failure code.
            if (m_listing || m_listingFailure)
                setListing(false, 0);
            releaseHeldEvents();
            done(0);
            flushOutbox();
        },
        this);
}

void SdkConversationStore::deliverEvent(std::function<void()> apply)
{
    if (m_holdingEvents)
        m_heldEvents.append(std::move(apply));
    else
        apply();
}

void SdkConversationStore::clear()
{
    // Pages and comment answers still under way carry the old number and are ignored when they
    // arrive.
    ++m_generation;
    m_waitingPictures.clear();
    m_registry.clear();
    m_loaded = false;
    m_listing = false;
    m_listingFailure = 0;
    m_holdingEvents = false;
    m_heldEvents.clear();
    m_seenBoards.clear();
    m_firstPage = QJsonObject();
    // The answer to a comment in flight will now be ignored and can't reset this flag, so without
    // this line the outbox would stay blocked. The queued comments themselves are kept.
    m_sending = false;
}

void SdkConversationStore::applyBoards(const QJsonArray& boards, bool report, bool listed)
{
    QList<CUserBoardPtr> listedBoards;
    for (const QJsonValue& v : boards) {
        const QJsonObject json = withLocalPictures(v.toObject());
        const CUserBoardPtr before = m_registry.board(json.value(QLatin1String("id")).toString());
        // Taken before the update because the registry changes the one object of this id in place;
        // afterwards `before` would show the new content and no change could be found.
        const QJsonObject old = before ? before->toJson() : QJsonObject();
        bool created = false;
        const CUserBoardPtr board = m_registry.updateBoard(json, &created);
        if (!board)
            continue;
        // Unchanged and unreported binders are noted too, as dropUnseenBoards() removes whatever
        // is missing from this set.
        m_seenBoards.insert(board->getBoardId());
        // With `listed`, new binders are gathered for one call and changed ones are still told
        // singly: a page with 498 new and 2 changed binders gives one announceListed() and two
        // "updated".
        if (report && created && listed)
            listedBoards.append(board);
        else if (report && (created || board->toJson() != old))
            announceBoard(created ? QStringLiteral("created") : QStringLiteral("updated"), board);
    }
    // A page's binders are told at once, so that a list takes each page in one step.
    if (!listedBoards.isEmpty()) {
        for (UserContactModel* model : m_session->liveModels<UserContactModel>())
            model->announceListed(listedBoards);
    }
}

void SdkConversationStore::dropUnseenBoards(bool report)
{
    const QSet<QString> seen = std::exchange(m_seenBoards, {});
    for (const CUserBoardPtr& board : m_registry.boards()) {
        if (seen.contains(board->getBoardId()))
            continue;
        // Dropped before it is announced, so a model that looks into the registry when told no
        // longer finds it.
        dropBoard(board);
        if (report)
            announceBoard(QStringLiteral("deleted"), board);
    }
}

// Takes the snapshot as the complete list: contacts and teams it doesn't name are removed, and a
// missing "contacts" or "teams" array counts as empty and removes them all.
void SdkConversationStore::applyPeople(const QJsonObject& snapshot, bool report)
{
    QSet<QString> contacts;
    for (const QJsonValue& v : snapshot.value(QLatin1String("contacts")).toArray()) {
        const QJsonObject json = v.toObject();
        const CUserContactPtr before = m_registry.contact(json.value(QLatin1String("id")).toString());
        const QJsonObject old = before ? before->toJson() : QJsonObject();
        bool created = false;
        const CUserContactPtr contact = m_registry.updateContact(json, &created);
        if (!contact)
            continue;
        contacts.insert(contact->getId());
        if (report && (created || contact->toJson() != old))
            announceContact(created ? QStringLiteral("created") : QStringLiteral("updated"), contact);
    }
    for (const CUserContactPtr& contact : m_registry.contacts()) {
        if (contacts.contains(contact->getId()))
            continue;
        m_registry.dropContact(contact->getId());
        if (report)
            announceContact(QStringLiteral("deleted"), contact);
    }

    // Team changes are applied without telling the models, whatever `report` says.
    QSet<QString> teams;
    for (const QJsonValue& v : snapshot.value(QLatin1String("teams")).toArray())
        if (const CUserGroupPtr group = m_registry.updateGroup(v.toObject()))
            teams.insert(group->getGroupId());
    for (const CUserGroupPtr& group : m_registry.groups())
        if (!teams.contains(group->getGroupId()))
            m_registry.dropGroup(group->getGroupId());
}

void SdkConversationStore::dropBoard(const CUserBoardPtr& board)
{
    m_registry.dropBoard(board->getBoardId());
}

void SdkConversationStore::onBoardEvent(const QString& kind, const QJsonObject& event)
{
    // Before the snapshot arrives its content already holds this change.
    if (!m_loaded)
        return;
    const QJsonObject json = event.value(QLatin1String("board")).toObject();
    const QString id = json.value(QLatin1String("id")).toString();
    if (id.isEmpty()) {
        SdkConnection::logDropped(QStringLiteral("conversation event without a binder id"));
        return;
    }
    if (kind == QLatin1String("deleted")) {
        const CUserBoardPtr board = m_registry.board(id);
        if (!board)
            return;
        // The event's last fields are put on the object first, so the models hear of the deletion
        // with the final state.
        board->applyJson(json, nullptr);
        dropBoard(board);
        announceBoard(kind, board);
        return;
    }
    bool created = false;
    // The registry, not the event's name, decides what is reported: "created" for a binder already
    // read from a page becomes "updated", and "updated" for an unknown one becomes "created".
    const CUserBoardPtr board = m_registry.updateBoard(withLocalPictures(json), &created);
    if (board)
        announceBoard(created ? QStringLiteral("created") : QStringLiteral("updated"), board);
}

void SdkConversationStore::onContactEvent(const QString& kind, const QJsonObject& event)
{
    if (!m_loaded)
        return;
    const QJsonObject json = event.value(QLatin1String("contact")).toObject();
    const QString id = json.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        return;
    if (kind == QLatin1String("deleted")) {
        const CUserContactPtr contact = m_registry.contact(id);
        if (!contact)
            return;
        // `contact` was fetched beforehand because it is still needed for the announcement once
        // the registry has let go of it.
        m_registry.dropContact(id);
        announceContact(kind, contact);
        return;
    }
    bool created = false;
    if (const CUserContactPtr contact = m_registry.updateContact(json, &created))
        announceContact(created ? QStringLiteral("created") : QStringLiteral("updated"), contact);
}

// Unlike binder and contact events, these are applied even before the first list is in;
// applyPeople() later drops the teams that the snapshot doesn't name.
void SdkConversationStore::onTeamEvent(const QString& kind, const QJsonObject& event)
{
    const QJsonObject json = event.value(QLatin1String("team")).toObject();
    if (kind == QLatin1String("deleted"))
        m_registry.dropGroup(json.value(QLatin1String("id")).toString());
    else
        m_registry.updateGroup(json);
}

void SdkConversationStore::onMeetEvent(const QString& kind, const QJsonObject& event)
{
    const QString key = event.value(QLatin1String("session_key")).toString();
    if (key.isEmpty())
        return;
    const CSessionRosterPtr roster = CSessionRoster::fromJson(event.value(QLatin1String("roster")).toObject());
    const bool entered = event.value(QLatin1String("entered")).toBool();
    // Every live model of this meeting is told, not just the first match. An "ended" event works
    // without a roster, while the other kinds are skipped when none could be read.
    for (LiveSessionModel* model : m_session->liveModels<LiveSessionModel>()) {
        if (model->sessionKey() != key)
            continue;
        if (kind == QLatin1String("ended"))
            model->meetEnded(entered);
        else if (roster)
            model->rosterChanged(roster, kind == QLatin1String("roster_entered"));
    }
}

void SdkConversationStore::announceBoard(const QString& kind, const CUserBoardPtr& board)
{
    for (UserContactModel* model : m_session->liveModels<UserContactModel>())
        model->announceConversation(kind, board);
}

void SdkConversationStore::setListing(bool listing, qint32 failure)
{
    // Both values are stored before the models are called, so isListing() and listingFailure()
    // agree with what they are being told.
    m_listing = listing;
    m_listingFailure = failure;
    for (UserContactModel* model : m_session->liveModels<UserContactModel>())
        model->announceListing(listing, failure);
}

void SdkConversationStore::announceContact(const QString& kind, const CUserContactPtr& contact)
{
    for (UserContactModel* model : m_session->liveModels<UserContactModel>())
        model->announceContact(kind, contact);
}

// A result of 0 means the comment is queued, not that it was delivered; a later refusal by the
// service is only logged.
qint32 SdkConversationStore::queueComment(const QString& boardId, const QString& text, const QString& mediaPath,
                                          quint64 mediaLength, const QString& uuid)
{
    CommentOutbox::Entry e;
    e.boardId = boardId;
    e.text = text;
    e.mediaPath = mediaPath;
    e.mediaLength = mediaLength;
    e.uuid = uuid;
    if (!m_outbox.enqueue(e))
        return SdkError::kInvalid;
    flushOutbox();
    return 0;
}

void SdkConversationStore::flushOutbox()
{
    // m_sending keeps a single chain running. A second one would read the same first entry, which
    // stays in the outbox until it is answered, and send it twice.
    if (m_sending || !m_loaded || m_session->currentUserID().isEmpty() || !m_session->connection()->isOpen())
        return;
    sendNext();
}

void SdkConversationStore::sendNext()
{
    // Read afresh for each comment, so entries queued while another was being sent are picked up
    // by the running chain.
    const QList<CommentOutbox::Entry> pending = m_outbox.pending();
    if (pending.isEmpty()) {
        m_sending = false;
        return;
    }
    m_sending = true;
    const CommentOutbox::Entry e = pending.first();
    QJsonObject args;
    args.insert(QLatin1String("board_id"), e.boardId);
    args.insert(QLatin1String("text"), e.text);
    args.insert(QLatin1String("uuid"), e.uuid);
    args.insert(QLatin1String("offline"), true);
    // JSON numbers are doubles, so the length is exact up to 2^53 bytes.
    args.insert(QLatin1String("media_length"), double(e.mediaLength));
    const quint64 generation = m_generation;
    m_session->connection()->request(
        QStringLiteral("comment.create"), args, [this, e, generation](const SdkReply& reply) {
            // m_sending is left alone here: clear() has already reset it, and a new chain may have
            // set it since.
            if (generation != m_generation)
                return;
            // Lost connection or a passing fault: it stays queued for the next connect.
            if (reply.code == SdkError::kNotConnected || reply.code >= SdkError::kServiceError) {
                m_sending = false;
                return;
            }
            if (!reply.ok())
                SdkLog::write(QStringLiteral("outbox: the service refused a queued comment (%1)").arg(reply.code));
            // A refused comment is removed like a delivered one, as it would otherwise stay first
            // and hold up all those behind it.
            m_outbox.remove(e);
            sendNext();
        },
        this);
}
