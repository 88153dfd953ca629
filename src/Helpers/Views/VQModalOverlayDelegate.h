#pragma once
// Told of a modal overlay's steps; every operation is optional.
#include "Platform/NotificationCenter.h"

class VQModalOverlay;

class VQModalOverlayDelegate {
public:
    virtual ~VQModalOverlayDelegate() = default;
    virtual bool modalOverlayShouldClose(VQModalOverlay*) { return true; }
    virtual void modalOverlayWillShow(const Notification&) {}
    virtual void modalOverlayDidShow(const Notification&) {}
    virtual void modalOverlayWillClose(const Notification&) {}
    virtual void modalOverlayDidClose(const Notification&) {}
};
