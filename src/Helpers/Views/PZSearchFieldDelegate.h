#pragma once
// Told when a PZSearchField gains keyboard focus, before the notification is posted.
#include "Platform/NotificationCenter.h"

class PZSearchFieldDelegate {
public:
    virtual ~PZSearchFieldDelegate() = default;
    virtual void controlDidBecomeFirstResponder(const Notification&) {}
};
