#pragma once
// A search field that announces each gain of keyboard focus: to its extended
// delegate first, then as "ControlDidBecomeFirstResponderNotification" with
// the field as object, in the notification center it was given.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZSearchFieldDelegate.h"

#include <QLineEdit>
#include <QPointer>

class PZSearchField : public QLineEdit {
    Q_OBJECT
public:
    static const QString kControlDidBecomeFirstResponderNotification;

    // `center` is not owned; without one, focus gains go to the delegate only.
    explicit PZSearchField(NotificationCenter* center, QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setExtendDelegate(PZSearchFieldDelegate* delegate) { m_extendDelegate = delegate; }
    PZSearchFieldDelegate* extendDelegate() const { return m_extendDelegate; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<NotificationCenter> m_center;
    PZDelegatePointer<PZSearchFieldDelegate> m_extendDelegate;
};
