/*
 * Measures the wrapped text without a height limit, then picks one of two heights.
 */
#include "Transfer/PZCommentHeight.h"

#include <QFontMetricsF>

#include <climits>
#include <cmath>

int PZCommentHeight::heightForText(const QString& text, const QFont& font, int width)
{
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, INT_MAX), Qt::TextWordWrap, text);
    // A height of 17.2 rounds up to 18 and gives 32.
    return std::ceil(float(bounds.height())) > kOneLine ? kTwoLines : kOneLine;
}
