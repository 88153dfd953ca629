#pragma once
// Where a search result view finds what a key matches: the contacts, teams
// and binders it matches at once, the service's pages of binders, and what it
// matches inside one binder. Answers go to the delegate, now or on a later
// turn; a newer question of the same kind (for a binder, of that binder)
// supersedes an older one, whose answer may still come and names its key.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SDK/CUserBoard.h"
#include "Search/PZGlobalSearchSourceDelegate.h"

#include <QString>
#include <QtGlobal>

class PZGlobalSearchSource {
public:
    virtual ~PZGlobalSearchSource() = default;

    // Not owned; its owner clears it before it goes.
    void setDelegate(PZGlobalSearchSourceDelegate* delegate) { m_delegate = delegate; }
    PZGlobalSearchSourceDelegate* delegate() const { return m_delegate; }

    virtual void match(const QString& key) = 0;
    virtual void searchBinders(const QString& key, qint32 start, qint32 size) = 0;
    virtual void searchInBinder(const CUserBoardPtr& board, const QString& key) = 0;
    // Nothing asked so far is answered, and what was held for it is let go.
    virtual void cancel() = 0;

private:
    PZDelegatePointer<PZGlobalSearchSourceDelegate> m_delegate;
};
