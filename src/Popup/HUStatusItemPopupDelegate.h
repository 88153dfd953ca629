#pragma once
// What the status item tells its owner. Every callback is optional.
class HUStatusItemPopup;

class HUStatusItemPopupDelegate {
public:
    virtual ~HUStatusItemPopupDelegate() = default;
    // After every left or right press on the icon, toggled or not.
    virtual void statusItemPopupMouseClick(HUStatusItemPopup* popup) { (void)popup; }
    virtual void statusItemPopupWillShow(HUStatusItemPopup* popup) { (void)popup; }
    virtual void statusItemPopupDidShow(HUStatusItemPopup* popup) { (void)popup; }
    virtual void statusItemPopupDidClose(HUStatusItemPopup* popup) { (void)popup; }
};
