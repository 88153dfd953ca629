/*
 * Receives roster changes and the end of a session; every callback defaults to doing nothing, so
 * subclasses override selectively.
 */
#pragma once
#include "SDK/CSessionRoster.h"

class UserMeetStatusDelegate {
public:
    virtual ~UserMeetStatusDelegate() = default;
    virtual void onUserRosterEnter(const CSessionRosterPtr& roster) { Q_UNUSED(roster); }
    virtual void onUserRosterLeft(const CSessionRosterPtr& roster) { Q_UNUSED(roster); }
    virtual void onUserNotJoin() {}
    virtual void onSessionEnded() {}
};
