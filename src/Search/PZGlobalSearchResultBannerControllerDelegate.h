#pragma once
// What a search result banner tells its web window: a search began or ended.
class PZGlobalSearchResultBannerController;

class PZGlobalSearchResultBannerControllerDelegate {
public:
    virtual ~PZGlobalSearchResultBannerControllerDelegate() = default;
    virtual void globalSearchResultBannerControllerDidStartedSearch(PZGlobalSearchResultBannerController*) = 0;
    virtual void globalSearchResultBannerControllerDidFinishedSearch(PZGlobalSearchResultBannerController*) = 0;
};
