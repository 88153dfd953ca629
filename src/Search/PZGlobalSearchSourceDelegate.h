#pragma once
// Hears a search source's answers (see PZGlobalSearchSource): each names the
// key it was asked with, so an answer to a key no longer searched can be told.
#include "SDK/CUserBoard.h"
#include "Search/PZGlobalSearchBinderMatches.h"
#include "Search/PZGlobalSearchBinderPage.h"
#include "Search/PZGlobalSearchMatches.h"

#include <QString>

class PZGlobalSearchSourceDelegate {
public:
    virtual ~PZGlobalSearchSourceDelegate() = default;

    virtual void searchSourceMatched(const QString& key, const PZGlobalSearchMatches& matches) = 0;
    virtual void searchSourceFoundBinders(const QString& key, const PZGlobalSearchBinderPage& page) = 0;
    // The page was not answered; `code` as the service tells it.
    virtual void searchSourceFailedBinders(const QString& key, qint32 code, const QString& message) = 0;
    // `found` false when nothing could be told of the binder.
    virtual void searchSourceFoundInBinder(const QString& boardId, const QString& key, bool found,
                                           const PZGlobalSearchBinderMatches& matches)
        = 0;
};
