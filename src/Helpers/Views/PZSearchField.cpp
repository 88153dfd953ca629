/*
 * Tells the delegate and then the notification center about a focus gain, after the line edit has
 * handled it itself. Either receiver may be absent; the center is held weakly, so one already
 * deleted is skipped.
 */
#include "Helpers/Views/PZSearchField.h"

#include "Platform/StylePixmaps.h"

#include <QFocusEvent>

const QString PZSearchField::kControlDidBecomeFirstResponderNotification = QStringLiteral("ControlDidBecomeFirstResponderNotification");

PZSearchField::PZSearchField(NotificationCenter* center, QWidget* parent)
    : QLineEdit(parent)
    , m_center(center)
{
    preloadStylePixmaps();
    setClearButtonEnabled(true);
}

void PZSearchField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus handed back with the window or after a popup is not a new gain.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Both receivers get the same name, with this field as object.
    const Notification note{kControlDidBecomeFirstResponderNotification, this, {}};
    if (m_extendDelegate)
        m_extendDelegate->controlDidBecomeFirstResponder(note);
    if (m_center)
        m_center->postNotificationName(note.name, this);
}
