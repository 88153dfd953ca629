#pragma once
// What the search results tell the view that hosts them: busy state and the
// height they want.
class PZGlobalSearchResultViewController;

class PZGlobalSearchResultViewControllerUIDelegate {
public:
    virtual ~PZGlobalSearchResultViewControllerUIDelegate() = default;

    virtual void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double) {}
    virtual void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) = 0;
    virtual void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) = 0;
    virtual void globalSearchResultViewControllerDidStopSearch(PZGlobalSearchResultViewController*) {}
};
