#pragma once
// The user's hands and eyes on the recorder's desk: clicks and keys through
// xdotool, the shades that stand on the screens, the toolbar's duration read
// back as seconds.
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class PZClipShadeWindow;
class QWidget;

class RecorderDesk {
public:
    static bool xdotool(const QStringList& arguments);
    static bool clickAt(const QPoint& point, int button = 1);
    static QPoint globalCentre(const QWidget* widget);
    static QList<PZClipShadeWindow*> visibleShades();
    // "01:15s" or "1:02:05s" back to seconds; -1 for anything else.
    static int secondsOf(const QString& text);
};
