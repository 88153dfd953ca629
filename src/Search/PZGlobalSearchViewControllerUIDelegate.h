#pragma once
// The flat search list's busy state, shown by its host.
class PZGlobalSearchViewController;

class PZGlobalSearchViewControllerUIDelegate {
public:
    virtual ~PZGlobalSearchViewControllerUIDelegate() = default;
    virtual void globalSearchViewControllerCancleShowProgress(PZGlobalSearchViewController*, bool showProgress) = 0;
};
