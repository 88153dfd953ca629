#pragma once
// The rounded blue gradient behind the upgrade windows' contents.
#include "Helpers/Views/PZAutoLayoutView.h"

#include <QColor>

class PZUpgradeBackView : public PZAutoLayoutView {
    Q_OBJECT
public:
    explicit PZUpgradeBackView(QWidget* parent = nullptr);

    static QColor startColor();
    static QColor endColor();
    static constexpr double kCornerRadius = 10.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
