/*
 * Turns each action into one run of an external command, xdotool for input and windows,
 * ImageMagick's import for pictures. All go through run(), which blocks until the command ends, so
 * successive calls reach the screen in order. The input methods return nothing; after a failure
 * lastError() holds what the command printed, until the next command replaces it.
 */
#include "Support/Desktop/ScreenDriver.h"

#include <QProcess>

namespace {
// Applies to starting and to finishing separately. Typed text has to fit in it: at 30 ms a key,
// 600 keys already take 18 seconds.
constexpr int kCommandTimeoutMs = 20000;
// Between keys, so a busy application still sees each one.
constexpr int kKeyDelayMs = 30;
}  // namespace

QByteArray ScreenDriver::run(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    bool done = process.waitForStarted(kCommandTimeoutMs) && process.waitForFinished(kCommandTimeoutMs);
    // Success needs a start, an end in time, no crash and exit code 0. The output is returned
    // either way, so callers that care pass `ok`.
    done = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    m_lastError = QString::fromLocal8Bit(process.readAllStandardError());
    if (ok)
        *ok = done;
    return process.readAllStandardOutput();
}

void ScreenDriver::moveTo(const QPoint& at)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

void ScreenDriver::click(const QPoint& at, int button)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
}

void ScreenDriver::drag(const QPoint& from, const QPoint& to)
{
    // In steps, as a hand moves, so the application sees the motion between.
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying before dividing keeps the steps even and lands exactly on `to`: from
        // (100,100) to (180,140) the first stop is (110,105), the eighth (180,140).
        const QPoint p = from + (to - from) * i / kSteps;
        args << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove") << QString::number(p.x())
             << QString::number(p.y());
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    run(QStringLiteral("xdotool"), args);
}

void ScreenDriver::type(const QString& text)
{
    // The "--" ends the options, so text that begins with a dash is still typed.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(kKeyDelayMs), QStringLiteral("--"), text});
}

void ScreenDriver::key(const QString& combination)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QString::number(kKeyDelayMs), QStringLiteral("--"), combination});
}

void ScreenDriver::selectAllAndType(const QPoint& field, const QString& text)
{
    // The click gives the field the focus; selecting its old text then makes the typing replace
    // it.
    click(field);
    key(QStringLiteral("ctrl+a"));
    type(text);
}

QList<qulonglong> ScreenDriver::visibleWindows(const QString& pattern, By by)
{
    const QString field = by == By::Title ? QStringLiteral("--name") : QStringLiteral("--class");
    const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), field, pattern});
    QList<qulonglong> windows;
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const qulonglong id = line.trimmed().toULongLong(&ok);
        // Drops whatever is not a number, such as the empty piece after the last newline. No match
        // gives an empty list.
        if (ok)
            windows.append(id);
    }
    return windows;
}

QRect ScreenDriver::windowGeometry(qulonglong window)
{
    const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QRect rect;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = line.left(eq);
        const int value = line.mid(eq + 1).trimmed().toInt();
        // Moving keeps the size and resizing keeps the corner, so the lines may come in any order.
        // Other names are ignored, and without output the rectangle stays null.
        if (name == "X")
            rect.moveLeft(value);
        else if (name == "Y")
            rect.moveTop(value);
        else if (name == "WIDTH")
            rect.setWidth(value);
        else if (name == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

QImage ScreenDriver::grab(const QRect& area)
{
    QStringList args{QStringLiteral("-window"), QStringLiteral("root")};
    // An area at (1720,0) of 200 by 24 becomes "200x24+1720+0". The repage drops the offset that
    // cropping would leave in the picture.
    if (area.isValid())
        args << QStringLiteral("-crop")
             << QString::asprintf("%dx%d+%d+%d", area.width(), area.height(), area.x(), area.y())
             << QStringLiteral("+repage");
    // Sends the picture to standard output, which run() hands back.
    args << QStringLiteral("png:-");
    bool ok = false;
    const QByteArray png = run(QStringLiteral("import"), args, &ok);
    return ok ? QImage::fromData(png, "PNG") : QImage();
}

bool ScreenDriver::saveScreenshot(const QString& path)
{
    bool ok = false;
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, &ok);
    return ok;
}
