#pragma once
// The content view of a modal overlay's layer: a faint light border.
#include <QWidget>

class VQModalOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit VQModalOverlayView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
