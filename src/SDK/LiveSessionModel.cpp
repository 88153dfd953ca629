/*
 * Reports the signed-in user's entering and leaving, and the end of one meet, to the delegate. The
 * constructor asks once for the current roster; later changes come in through rosterChanged() and
 * meetEnded(). Both ways share m_ended, which once set stops further reports.
 */
#include "SDK/LiveSessionModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkError.h"

#include <QJsonArray>

LiveSessionModel::LiveSessionModel(UserMeetStatusDelegate* delegate, const QString& sessionKey)
    : m_delegate(delegate)
    , m_sessionKey(sessionKey)
{
    attachDelegate(delegate);
    // Without a key no roster is asked for.
    if (!m_sessionKey.isEmpty())
        start();
}

void LiveSessionModel::start()
{
    RiZevadoRED* s = session();
    if (!s)
        return;
    QJsonObject args;
    args.insert(QLatin1String("session_key"), m_sessionKey);
    s->connection()->request(
        QStringLiteral("meet.roster"), args, [this](const SdkReply& reply) {
            // meetEnded() may have run while the request was under way; its end must not be
            // reported twice.
            if (m_ended)
                return;
            // A meet the service no longer knows is over as far as the owner is concerned.
            if (reply.code == SdkError::kNotFound || (reply.ok() && reply.result.value(QLatin1String("ended")).toBool())) {
                m_ended = true;
                deliver([this] { m_delegate->onSessionEnded(); });
                return;
            }
            if (!reply.ok())
                return;
            for (const QJsonValue& v : reply.result.value(QLatin1String("roster")).toArray()) {
                const CSessionRosterPtr roster = CSessionRoster::fromJson(v.toObject());
                // One own entry is enough to report that the user is in, hence the break.
                if (roster && isMine(roster)) {
                    deliver([this, roster] { m_delegate->onUserRosterEnter(roster); });
                    break;
                }
            }
        },
        this);
}

bool LiveSessionModel::isMine(const CSessionRosterPtr& roster) const
{
    RiZevadoRED* s = session();
    // An empty current user ID matches nobody, so a roster entry without an ID is not taken for
    // the user's own.
    return s && !s->currentUserID().isEmpty() && roster->getUserId() == s->currentUserID();
}

void LiveSessionModel::rosterChanged(const CSessionRosterPtr& roster, bool entered)
{
    if (m_ended || !isMine(roster))
        return;
    if (entered)
        deliver([this, roster] { m_delegate->onUserRosterEnter(roster); });
    else
        deliver([this, roster] { m_delegate->onUserRosterLeft(roster); });
}

void LiveSessionModel::meetEnded(bool userEntered)
{
    if (m_ended)
        return;
    // Set before delivering, so a second end, from the store or a late reply, does nothing.
    m_ended = true;
    // A user who never entered is told so first, then that the session ended.
    if (!userEntered)
        deliver([this] { m_delegate->onUserNotJoin(); });
    deliver([this] { m_delegate->onSessionEnded(); });
}

void LiveSessionModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
}
