#pragma once
// Where a search result view sends its searches when its process holds no
// session of its own (the web host): the contacts, teams and binders that
// match a key, the service's pages of binders, and what matches inside one
// binder. The answers come back to the view that asked (showForwardedMatches,
// onBoardSearchRequestSuccess or onBoardSearchRequestFailed,
// showForwardedBinderMatches) on a later turn, unless a newer search of the
// same kind of the same view has been sent since.
#include <QString>
#include <QtGlobal>

class PZGlobalSearchResultViewController;

class PZGlobalSearchForwarder {
public:
    virtual ~PZGlobalSearchForwarder() = default;

    virtual void forwardMatch(PZGlobalSearchResultViewController* view, const QString& key) = 0;
    virtual void forwardBinderSearch(PZGlobalSearchResultViewController* view, const QString& key, qint32 start,
                                     qint32 size)
        = 0;
    virtual void forwardBinderSearchIn(PZGlobalSearchResultViewController* view, const QString& boardId, const QString& key) = 0;
};
