#pragma once
// What the flat search list asks of its owner: open a binder, chat or meet
// with a contact, and the size it wants.
#include <QSizeF>
#include <QString>

class PZGlobalSearchViewController;

class PZGlobalSearchViewControllerDelegate {
public:
    virtual ~PZGlobalSearchViewControllerDelegate() = default;
    virtual void globalSearchViewControllerOpenBoardWithId(PZGlobalSearchViewController*, const QString& boardId) = 0;
    virtual void globalSearchViewControllerStartChatWithEmail(PZGlobalSearchViewController*, const QString& email) = 0;
    virtual void globalSearchViewControllerStartMeetWithEmail(PZGlobalSearchViewController*, const QString& email) = 0;
    virtual void globalSearchViewControllerResizeContent(PZGlobalSearchViewController*, const QSizeF&) {}
};
