#pragma once
// What the movie writer's tests feed it: pictures unlike each other, so that
// none compresses to nothing, and a tone in quarter-second pieces.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace WriterInputs {

constexpr int kRate = 48000;
constexpr int kQuarterFrames = kRate / 4;

// Blocks of random colours: every picture unlike the last.
inline QImage noise(QRandomGenerator& random)
{
    QImage image(800, 450, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 40)
        for (int x = 0; x < image.width(); x += 40)
            painter.fillRect(x, y, 40, 40, QColor::fromRgb(random.generate() | 0xff000000));
    return image;
}

inline QList<qint16> tone(int quarter)
{
    QList<qint16> samples(kQuarterFrames);
    for (int i = 0; i < kQuarterFrames; ++i)
        samples[i] = qint16(12000 * std::sin(2 * M_PI * 440 * double(quarter * kQuarterFrames + i) / kRate));
    return samples;
}

}  // namespace WriterInputs
