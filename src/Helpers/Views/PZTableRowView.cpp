/*
 * Paints a row's selection fill and bottom separator, using the colours set on the row and falling
 * back to system colours while those are invalid. Painter state is saved around each fill, so the
 * composition mode does not leak into later drawing.
 */
#include "Helpers/Views/PZTableRowView.h"

#include "Helpers/Categories/ColorPlenzo.h"

#include <QPainter>

PZTableRowView::PZTableRowView(QWidget* parent)
    : TableRowView(parent)
{
}

QRect PZTableRowView::separatorRect() const
{
    // Row views run top-down: the largest y is the bottom line.
    const QRect bounds = rect();
    // A row 24 high gets its line at y 23.
    return QRect(bounds.x(), bounds.y() + bounds.height() - 1, bounds.width(), 1);
}

void PZTableRowView::drawSeparatorInRectWithColor(QPainter& painter, const QRect& rect, const QColor& color)
{
    painter.save();
    // Source mode replaces the pixels, so a translucent grid colour is not blended with the
    // selection below it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, color);
    painter.restore();
}

void PZTableRowView::drawSeparatorInRect(QPainter& painter, const QRect&)
{
    if (m_hideGrid)
        return;
    drawSeparatorInRectWithColor(painter, separatorRect(),
                                 m_gridColor.isValid() ? m_gridColor : ColorPlenzo::systemGridColor());
}

void PZTableRowView::drawSelectionInRect(QPainter& painter, const QRect& dirtyRect)
{
    if (selectionHighlightStyle() != HighlightRegular) {
        TableRowView::drawSelectionInRect(painter, dirtyRect);
        return;
    }
    QColor color = m_secondarySelectedControlColor;
    if (!color.isValid()) {
        color = ColorPlenzo::systemSecondarySelectedControlColor();
        // Only the fallback is halved in opacity; a colour set by the caller keeps its own alpha.
        color.setAlphaF(0.5f);
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(dirtyRect.intersected(rect()), color);
    painter.restore();
}
