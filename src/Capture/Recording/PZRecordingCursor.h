#pragma once
// The arrow pointer drawn into a recorded picture, its tip (the hot spot) on
// the pointer's position.
#include <QImage>
#include <QPoint>

class PZRecordingCursor {
public:
    // `position` relative to the picture's top left; outside it nothing shows.
    static void draw(QImage& picture, const QPoint& position);
    static QImage arrow();
    static QPoint hotSpot() { return QPoint(0, 0); }
};
