#pragma once
// The empty timeline's button that opens the full timeline: the image
// "open_timeline" stretched in nine parts to the button's size, a white title
// and the pointing hand.
#include "Helpers/Views/PZCursorButton.h"

#include <QImage>

class PZOpenTimelineButton : public PZCursorButton {
    Q_OBJECT
public:
    static constexpr qreal kInset = 5;

    explicit PZOpenTimelineButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The background as drawn for a button of `size`.
    static QImage backgroundForSize(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
