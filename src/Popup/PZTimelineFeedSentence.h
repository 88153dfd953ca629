#pragma once
// The sentence a timeline row puts after the actor's name for a binder's feed:
// "added a photo \"%@\"." filled with the file name and the like.
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"

#include <QString>

class PZTimelineFeedSentence {
public:
    // Possibly empty; names and file names from outside are filled in as they stand.
    static QString actionDescriptionWithFeedObject(const CObjectFeedPtr& feed, const CUserBoardPtr& board);
    // Group name of a group, else the first name, else the e-mail of the member acted on.
    static QString actionEffectUserFirstNameWithFeedObject(const CObjectFeedPtr& feed);

private:
    static QString invitedNames(const CObjectFeedPtr& feed);
    static QString pageCreatedSentence(const CObjectFeedPtr& feed);
};
