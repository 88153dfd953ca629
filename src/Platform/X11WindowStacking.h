#pragma once
// The X server's stack of the root's children, watched through Qt's own
// connection: while watched, the root's structure events come to Qt, which
// gets them only for us where nothing else of Qt asked for them.
#include "Platform/WindowStacking.h"

#include <QAbstractNativeEventFilter>

class X11WindowStacking : public WindowStacking, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    X11WindowStacking() = default;
    ~X11WindowStacking() override;

    bool start(unsigned long window) override;
    void stop() override;
    QList<Window> stack(const QList<unsigned long>& asked) const override;
    void raise(const QList<unsigned long>& windows) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QList<unsigned long> ourWindows() const;

    unsigned long m_root = 0;
    bool m_watching = false;
    // Whether the root's structure events come to Qt's connection only for us.
    bool m_addedMask = false;
};
