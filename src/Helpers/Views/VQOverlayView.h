#pragma once
// The dimming view of a modal overlay: swallows clicks, and a click on it
// closes the overlay when the overlay allows that.
#include <QColor>
#include <QPointer>
#include <QWidget>

class VQModalOverlay;

class VQOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit VQOverlayView(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setModalOverlay(VQModalOverlay* overlay);
    VQModalOverlay* modalOverlay() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_backgroundColor;
    QPointer<VQModalOverlay> m_modalOverlay;
};
