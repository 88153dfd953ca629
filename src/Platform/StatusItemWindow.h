#pragma once
// Stand-in for the tray when no tray host runs: a small frameless window at the
// top right of the primary screen showing the status item's image.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class StatusItemWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatusItemWindow(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    void setContextMenu(QMenu* menu) { m_menu = menu; }
    // Keeps the window's right edge at the right edge of the primary screen.
    void placeAtTopRight();

signals:
    void clicked(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    QPointer<QMenu> m_menu;
};
