#pragma once
// The row view of the search results: its own selection fill and a 1-point
// separator along the bottom of the row.
#include "Helpers/Views/TableRowView.h"

#include <QColor>

class PZTableRowView : public TableRowView {
    Q_OBJECT
public:
    explicit PZTableRowView(QWidget* parent = nullptr);

    // Plain setters: none of them asks for a redraw.
    void setSecondarySelectedControlColor(const QColor& color) { m_secondarySelectedControlColor = color; }
    QColor secondarySelectedControlColor() const { return m_secondarySelectedControlColor; }
    void setHideGrid(bool hide) { m_hideGrid = hide; }
    bool hideGrid() const { return m_hideGrid; }
    void setGridColor(const QColor& color) { m_gridColor = color; }
    QColor gridColor() const { return m_gridColor; }
    void setPrimaryColor(const QColor& color) { m_primaryColor = color; }
    QColor primaryColor() const { return m_primaryColor; }
    void setIsHideSelectedIndictaor(bool hide) { m_isHideSelectedIndictaor = hide; }
    bool isHideSelectedIndictaor() const { return m_isHideSelectedIndictaor; }

    // The bottom strip of height 1; subclasses inset it.
    virtual QRect separatorRect() const;
    void drawSeparatorInRectWithColor(QPainter& painter, const QRect& rect, const QColor& color);

protected:
    void drawSelectionInRect(QPainter& painter, const QRect& dirtyRect) override;
    void drawSeparatorInRect(QPainter& painter, const QRect& dirtyRect) override;

private:
    QColor m_secondarySelectedControlColor;
    bool m_hideGrid = false;
    QColor m_gridColor;
    QColor m_primaryColor;
    bool m_isHideSelectedIndictaor = false;
};
