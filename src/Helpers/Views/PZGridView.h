#pragma once
// A separator filled with the grid colour.
#include <QWidget>

class PZGridView : public QWidget {
    Q_OBJECT
public:
    explicit PZGridView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
