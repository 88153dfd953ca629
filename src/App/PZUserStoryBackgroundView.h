#pragma once
// The panels' background: a green-to-teal gradient, top to bottom, in a
// rectangle with rounded corners.
#include "Helpers/Views/PZAutoLayoutView.h"

#include <QColor>

class PZUserStoryBackgroundView : public PZAutoLayoutView {
    Q_OBJECT
public:
    explicit PZUserStoryBackgroundView(QWidget* parent = nullptr);

    static QColor startColor();
    static QColor endColor();
    static constexpr qreal kCornerRadius = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
