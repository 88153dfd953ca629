#pragma once
// A window of coloured blocks that all change ten times a second: a movie of
// it changes in every picture, so it grows fast.
#include <QImage>
#include <QTimer>
#include <QWidget>

class NoiseWindow : public QWidget {
public:
    explicit NoiseWindow(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kBlock = 40;
    QImage m_noise;
    QTimer m_change;
};
