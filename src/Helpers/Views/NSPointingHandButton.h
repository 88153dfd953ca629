#pragma once
// A button with the pointing-hand cursor over it.
#include <QPushButton>

class NSPointingHandButton : public QPushButton {
    Q_OBJECT
public:
    explicit NSPointingHandButton(QWidget* parent = nullptr);
};
