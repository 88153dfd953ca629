/*
 * Declares the interface through which a result view passes on what the user wants opened or
 * started. Each call carries the sender and the identifiers of its target, and returns nothing, so
 * the sender learns no outcome. All the routes are pure virtual: an implementer has to define
 * every one.
 */
#pragma once
// The routes a global search result asks for. The result view that sends them
// is handed over as a plain object: the manager never looks at it.
#include <QString>

class QObject;

class PZGlobalSearchResultViewControllerActionDelegate {
public:
    virtual ~PZGlobalSearchResultViewControllerActionDelegate() = default;
    virtual void globalSearchResultViewControllerStartChatWithEmail(QObject* controller, const QString& email) = 0;
    // To-do, page and feed are each addressed by a board id together with a sequence. The three
    // calls take identical arguments, so the compiler will not notice if one is used for another.
    virtual void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(QObject* controller,
                                                                                    const QString& boardId,
                                                                                    qint64 sequence) = 0;
    virtual void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(QObject* controller,
                                                                                    const QString& boardId,
                                                                                    qint64 sequence) = 0;
    virtual void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(QObject* controller,
                                                                                    const QString& boardId,
                                                                                    qint64 sequence) = 0;
    virtual void globalSearchResultViewControllerOpenTeamWithTeamId(QObject* controller, const QString& teamId) = 0;
    virtual void globalSearchResultViewControllerStartMeetWithEmail(QObject* controller, const QString& email) = 0;
};
