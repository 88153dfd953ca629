/*
 * Passes the user's choice from a result view to whoever can act on it; the view itself comes as
 * the first argument of each call. People are named by email, teams by id, and to-dos, pages and
 * feeds by a board id together with a sequence.
 */
#pragma once
// Where a chosen search result is opened.
#include <QString>

class PZGlobalSearchResultViewController;

// The action methods are pure virtual, so an implementer must answer every kind of result, if only
// with an empty body.
class PZGlobalSearchResultViewControllerActionDelegate {
public:
    // Virtual, so that deleting an implementer through this interface runs its own destructor.
    virtual ~PZGlobalSearchResultViewControllerActionDelegate() = default;

    virtual void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email) = 0;
    virtual void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email) = 0;
    virtual void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                    const QString& boardId, qint64 sequence)
        = 0;
    virtual void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                    const QString& boardId, qint64 sequence)
        = 0;
    virtual void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                    const QString& boardId, qint64 sequence)
        = 0;
    virtual void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId) = 0;
};
