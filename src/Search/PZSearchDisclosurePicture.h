#pragma once
// The pictures of the expand buttons (section headers, binder rows): the
// named picture where the program ships one, else a chevron drawn here,
// pointing down for an open row and right for a closed one.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace PZSearchDisclosurePicture {

// A chevron in a square of `side` points, drawn at `scale` pixels a point.
QImage drawn(bool open, int side, const QColor& color, qreal scale = 2);
QIcon icon(const QString& name, bool open, int side);

}  // namespace PZSearchDisclosurePicture
