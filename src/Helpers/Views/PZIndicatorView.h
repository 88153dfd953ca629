#pragma once
// Marks a region about to be recorded: an orange frame 2 points wide just
// inside the bounds over a middle left untouched.
#include <QWidget>

class PZIndicatorView : public QWidget {
    Q_OBJECT

public:
    static QColor frameColor();

    explicit PZIndicatorView(QWidget* parent = nullptr);
    PZIndicatorView(const QRect& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
