#pragma once
// Follows the signed-in user's own entries in one meet's roster, and the meet's end.
#include "SDK/UserMeetStatusDelegate.h"
#include "SDK/UserModelBase.h"

class LiveSessionModel : public UserModelBase {
    Q_OBJECT
public:
    LiveSessionModel(UserMeetStatusDelegate* delegate, const QString& sessionKey);

    QString sessionKey() const { return m_sessionKey; }
    void cleanup() override;

    // From the session's store.
    void rosterChanged(const CSessionRosterPtr& roster, bool entered);
    void meetEnded(bool userEntered);

private:
    void start();
    bool isMine(const CSessionRosterPtr& roster) const;

    UserMeetStatusDelegate* m_delegate;
    QString m_sessionKey;
    bool m_ended = false;
};
