/*
 * Presents the duration label to assistive technology as a clock, answering value requests itself
 * and leaving other text and interfaces to QAccessibleWidget.
 */
#include "Capture/Record/PZDurationLabelAccessible.h"

#include "Capture/Record/PZDurationLabel.h"

PZDurationLabelAccessible::PZDurationLabelAccessible(PZDurationLabel* label)
    : QAccessibleWidget(label, QAccessible::Clock)
{
}

PZDurationLabel* PZDurationLabelAccessible::label() const
{
    return static_cast<PZDurationLabel*>(widget());
}

QString PZDurationLabelAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return label()->text();
    return QAccessibleWidget::text(t);
}

void* PZDurationLabelAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Without this case a client asking for the value interface would not reach currentValue.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QVariant PZDurationLabelAccessible::currentValue() const
{
    return label()->seconds();
}
