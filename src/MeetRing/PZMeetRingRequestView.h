#pragma once
// The ring panel's background: a blue top-to-bottom gradient in a rectangle
// with rounded corners. Colours and radius are shared by every instance.
#include <QColor>
#include <QWidget>

class PZMeetRingRequestView : public QWidget {
    Q_OBJECT
public:
    explicit PZMeetRingRequestView(QWidget* parent = nullptr);

    static QColor topColor();
    static QColor bottomColor();
    static constexpr qreal kCornerRadius = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
