#pragma once
// The password twin of LTTextField: the same box, the text hidden.
#include "Helpers/Views/LTTextField.h"

class LTSecureTextField : public LTTextField {
    Q_OBJECT
public:
    explicit LTSecureTextField(QWidget* parent = nullptr);
};
