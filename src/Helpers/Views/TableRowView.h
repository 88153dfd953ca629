#pragma once
// The view of one table row: it holds the row's cell view, filling it, and
// draws the row's background, selection and separator beneath it.
#include <QPointer>
#include <QWidget>

class TableRowView : public QWidget {
    Q_OBJECT
public:
    // As the table's highlight styles: none, regular, source list.
    enum SelectionHighlightStyle { HighlightNone = -1,
                                   HighlightRegular = 0,
                                   HighlightSourceList = 1 };

    explicit TableRowView(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isGroupRowStyle() const { return m_groupRowStyle; }
    void setGroupRowStyle(bool group) { m_groupRowStyle = group; }
    int selectionHighlightStyle() const { return m_selectionHighlightStyle; }
    void setSelectionHighlightStyle(int style) { m_selectionHighlightStyle = style; }

    // The view takes the cell over; the previous one is deleted.
    void setCellView(QWidget* view);
    QWidget* cellView() const { return m_cellView; }
    // Gives the cell up without deleting it; the caller places it anew.
    QWidget* takeCellView();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual void drawBackgroundInRect(QPainter& painter, const QRect& dirtyRect);
    virtual void drawSelectionInRect(QPainter& painter, const QRect& dirtyRect);
    virtual void drawSeparatorInRect(QPainter& painter, const QRect& dirtyRect);

private:
    bool m_selected = false;
    bool m_groupRowStyle = false;
    int m_selectionHighlightStyle = HighlightRegular;
    QPointer<QWidget> m_cellView;
};
