#pragma once
// Where the pointer is, in global screen coordinates, read on the calling
// thread's X connection. Nothing when there is no X server.
#include <QPoint>
#include <optional>

class PointerLocation {
public:
    static std::optional<QPoint> current();
};
