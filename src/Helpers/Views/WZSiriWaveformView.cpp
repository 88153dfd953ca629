/*
 * Turns a sound level into a set of polylines. updateWithLevel() stores the amplitude, advances
 * the phase and asks for a repaint; paintEvent() then has wavePoints() compute the waves from that
 * state and strokes them.
 */
#include "Helpers/Views/WZSiriWaveformView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

WZSiriWaveformView::WZSiriWaveformView(QWidget* parent)
    : QWidget(parent)
{
    setup();
}

void WZSiriWaveformView::setup()
{
    m_numberOfWaves = 5;
    m_waveColor = Qt::white;
    m_primaryWaveLineWidth = 3.0;
    m_secondaryWaveLineWidth = 1.0;
    m_idleAmplitude = 0.01f;
    m_frequency = 1.5;
    m_amplitude = 0;
    m_density = 5.0;
    m_phaseShift = -0.15f;
    m_phase = 0;
}

void WZSiriWaveformView::setWaveColor(const QColor& color)
{
    m_waveColor = color;
    update();
}

void WZSiriWaveformView::updateWithLevel(double level)
{
    // Steps of -0.15 complete a cycle of 2 pi after about 42 calls, so the speed depends on how
    // often levels arrive.
    m_phase += m_phaseShift;
    m_amplitude = std::max(level, m_idleAmplitude);
    update();
}

// Returns no points for zero waves or width, which would be divisors, or for a density of zero or
// less, with which the loop would not end.
QList<QPointF> WZSiriWaveformView::wavePoints(int index, qreal width, qreal height) const
{
    QList<QPointF> points;
    if (m_numberOfWaves == 0 || m_density <= 0 || width <= 0)
        return points;
    const double halfHeight = height / 2;
    const double mid = width / 2;
    const double maxAmplitude = halfHeight - 4;
    const double progress = 1.0 - double(index) / double(m_numberOfWaves);
    // With five waves the factors are 1, 0.7, 0.4, 0.1 and -0.2, so the last wave is mirrored.
    const double normedAmplitude = (1.5 * progress - 0.5) * m_amplitude;
    // Runs up to one step past the width so the line reaches the edge: width 12 and step 5 give 0,
    // 5, 10, 15.
    for (double x = 0; x < width + m_density; x += m_density) {
        const double scaling = 1 - std::pow((x - mid) / mid, 2);
        const double y = scaling * maxAmplitude * normedAmplitude
                * double(std::sin(float(2 * M_PI * (x / width) * m_frequency + m_phase)))
            + halfHeight;
        // Up is positive in the wave's own terms; Qt's y grows downwards.
        points.append(QPointF(x, height - y));
    }
    return points;
}

void WZSiriWaveformView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source replaces the old pixels; blending a transparent fill would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    for (quint64 i = 0; i < m_numberOfWaves; ++i) {
        const double progress = 1.0 - double(i) / double(m_numberOfWaves);
        // Opacity falls from 1 for the first wave to about 0.47 for the last of five.
        const double multiplier = std::min(1.0, progress / 3 * 2 + double(0.33333334f));
        QColor colour = m_waveColor;
        colour.setAlphaF(float(colour.alphaF() * multiplier));
        const QList<QPointF> points = wavePoints(int(i), width(), height());
        if (points.isEmpty())
            continue;
        QPainterPath path(points.first());
        for (qsizetype p = 1; p < points.size(); ++p)
            path.lineTo(points[p]);
        painter.setPen(QPen(colour, i == 0 ? m_primaryWaveLineWidth : m_secondaryWaveLineWidth));
        painter.drawPath(path);
    }
}
