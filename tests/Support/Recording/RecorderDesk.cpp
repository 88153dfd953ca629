/*
 * Drives the desktop by running xdotool and waiting for it to end, and reads state back from Qt's
 * own widgets and from duration texts. It keeps no state.
 */
#include "Support/Recording/RecorderDesk.h"

// The shade's header keeps its screen in a QPointer, which needs the whole class.
#include <QScreen>

#include "Capture/Shades/PZClipShadeWindow.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

bool RecorderDesk::xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // False when xdotool is not installed, takes over ten seconds, crashes or reports an error.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool RecorderDesk::clickAt(const QPoint& point, int button)
{
    return xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                    QString::number(button)});
}

QPoint RecorderDesk::globalCentre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

QList<PZClipShadeWindow*> RecorderDesk::visibleShades()
{
    QList<PZClipShadeWindow*> result;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* shade = qobject_cast<PZClipShadeWindow*>(window); shade && shade->isVisible())
            result << shade;
    }
    return result;
}

int RecorderDesk::secondsOf(const QString& text)
{
    if (!text.endsWith(QLatin1Char('s')))
        return -1;
    int total = 0;
    // Each part moves the total up one base-60 place: "1:02:05s" gives 1, then 62, then 3725. A
    // bare "s" leaves one empty part, which is no number, hence -1.
    for (const QString& part : text.chopped(1).split(QLatin1Char(':'))) {
        bool ok = false;
        total = total * 60 + part.toInt(&ok);
        if (!ok)
            return -1;
    }
    return total;
}
