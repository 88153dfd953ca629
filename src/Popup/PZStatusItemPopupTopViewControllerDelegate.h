#pragma once
// What the popover's top bar asks of the application delegate. Every
// operation has an empty default body so a delegate answers only what it
// handles.
#include <QSizeF>

class PZStatusItemPopupTopViewController;

class PZStatusItemPopupTopViewControllerDelegate {
public:
    virtual ~PZStatusItemPopupTopViewControllerDelegate() = default;

    virtual void statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*) {}
    virtual void statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*) {}
    virtual void statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*) {}
    virtual void statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*) {}
    virtual void statusItemPopupTopViewControllerOpenTimeline(PZStatusItemPopupTopViewController*) {}
    // The logo was clicked.
    virtual void statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*) {}
    // The search results want the popover at this size.
    virtual void statusItemPopupTopViewControllerResizeContent(PZStatusItemPopupTopViewController*, const QSizeF&) {}
};
