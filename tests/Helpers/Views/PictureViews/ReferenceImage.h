#pragma once
// Compares a rendering with a committed reference picture, allowing small
// differences of anti-aliasing. A missing reference is written when
// RAVELO_UPDATE_REFERENCES=1; a failed comparison leaves the rendering in the
// temporary folder to look at.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace ReferenceImage {

// The widget alone on a transparent ground, without its window background.
inline QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Empty on success, else what went wrong.
inline QString compare(const QImage& actual, const QString& folder, const QString& name, int tolerance = 24,
                       double allowedShare = 0.01)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QImage image = actual.convertToFormat(QImage::Format_ARGB32);
    if (!QFile::exists(path)) {
        if (qEnvironmentVariable("RAVELO_UPDATE_REFERENCES") == QLatin1String("1")) {
            QDir().mkpath(folder);
            return image.save(path) ? QString() : QStringLiteral("cannot write ") + path;
        }
        return QStringLiteral("no reference ") + path + QStringLiteral(" (RAVELO_UPDATE_REFERENCES=1 writes it)");
    }
    const QImage reference = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QString problem;
    if (reference.size() != image.size()) {
        problem = QStringLiteral("size differs from ") + path;
    } else {
        qint64 off = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
                const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                   qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
                if (d > tolerance)
                    ++off;
            }
        }
        if (off > qint64(allowedShare * image.width() * image.height()))
            problem = QString::number(off) + QStringLiteral(" pixels differ from ") + path;
    }
    if (!problem.isEmpty()) {
        const QString saved = QDir::temp().filePath(name + QStringLiteral("-actual.png"));
        image.save(saved);
        problem += QStringLiteral("; rendering in ") + saved;
    }
    return problem;
}

}  // namespace ReferenceImage
