/*
 * Masks the typed text and tells input methods that it is hidden, sensitive and not to be used for
 * prediction.
 */
#include "Helpers/Views/LTSecureTextField.h"

LTSecureTextField::LTSecureTextField(QWidget* parent)
    : LTTextField(parent)
{
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}
