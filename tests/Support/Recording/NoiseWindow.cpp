/*
 * Refills an image with randomly coloured blocks on every timer tick and copies it to the window
 * when Qt repaints.
 */
#include "Support/Recording/NoiseWindow.h"

#include <QPainter>
#include <QRandomGenerator>

NoiseWindow::NoiseWindow(const QRect& frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
    , m_noise(frame.size(), QImage::Format_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(frame);
    connect(&m_change, &QTimer::timeout, this, [this] {
        QPainter painter(&m_noise);
        // Sizes that are no multiple of kBlock are covered too: a width of 100 gives blocks at 0,
        // 40 and 80, the last one clipped.
        for (int y = 0; y < m_noise.height(); y += kBlock)
            for (int x = 0; x < m_noise.width(); x += kBlock)
                painter.fillRect(x, y, kBlock, kBlock, QColor::fromRgb(QRandomGenerator::global()->generate() | 0xff000000));
        update();
    });
    m_change.start(100);
}

void NoiseWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_noise);
}
