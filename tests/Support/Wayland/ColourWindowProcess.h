#pragma once
// Test support: a native Wayland window of one colour (the tests'
// wayland_colour_window, a process of its own), which XWayland alone cannot
// see, and where the compositor put it, read from the compositor itself.
// Closed at its end.
#include "Support/Wayland/WaylandSession.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>

class ColourWindowProcess {
public:
    ColourWindowProcess(QString program, const QColor& colour)
        : m_program(std::move(program))
        , m_colour(colour)
    {
    }
    ColourWindowProcess(const ColourWindowProcess&) = delete;
    ColourWindowProcess& operator=(const ColourWindowProcess&) = delete;
    ~ColourWindowProcess() { close(); }

    // Starts the window and waits until the compositor shows more than
    // `least` of it; false, with the reason printed, when it did not come.
    bool show(const WaylandSession& session, const QSize& least)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(m_program, {QString::number(m_colour.red()), QString::number(m_colour.green()), QString::number(m_colour.blue())});
        if (!m_process.waitForStarted()) {
            qWarning("the colour window did not start");
            return false;
        }
        if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 30000)
            || m_process.readLine().trimmed() != "shown") {
            qWarning("the colour window was not shown");
            return false;
        }
        if (!QTest::qWaitFor([&] {
                m_area = areaOf(session.screen(), m_colour);
                return m_area.width() > least.width() && m_area.height() > least.height();
            },
                             20000)) {
            qWarning("the compositor shows the colour window at %d,%d %dx%d only", m_area.x(), m_area.y(), m_area.width(), m_area.height());
            return false;
        }
        return true;
    }

    // Where the compositor shows it.
    QRect area() const { return m_area; }

    void close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    // The bounding box of the pixels of `colour` in `image` (every second one looked at).
    static QRect areaOf(const QImage& image, const QColor& colour, int tolerance = 6)
    {
        auto near = [&](const QColor& got) {
            return qAbs(got.red() - colour.red()) <= tolerance && qAbs(got.green() - colour.green()) <= tolerance
                && qAbs(got.blue() - colour.blue()) <= tolerance;
        };
        QRect area;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (near(image.pixelColor(x, y)))
                    area |= QRect(x, y, 1, 1);
        return area;
    }

private:
    QString m_program;
    QColor m_colour;
    QProcess m_process;
    QRect m_area;
};
