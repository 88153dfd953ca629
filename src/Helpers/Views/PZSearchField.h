#pragma once
// A search field that announces each gain of keyboard focus: to its extended
// delegate first, then as "ControlDidBecomeFirstResponderNotification" with
// the field as object.
#include "Helpers/Views/PZSearchFieldDelegate.h"

#include <QLineEdit>

class PZSearchField : public QLineEdit {
    Q_OBJECT
public:
    static const QString kControlDidBecomeFirstResponderNotification;

    explicit PZSearchField(QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setExtendDelegate(PZSearchFieldDelegate* delegate) { m_extendDelegate = delegate; }
    PZSearchFieldDelegate* extendDelegate() const { return m_extendDelegate; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    PZSearchFieldDelegate* m_extendDelegate = nullptr;
};
