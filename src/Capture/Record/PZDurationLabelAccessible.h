#pragma once
// What screen readers see of the recording time: a clock named "Duration"
// whose value is the time it shows ("01:15s"), in whole seconds for the
// value interface.
#include <QAccessibleWidget>

class PZDurationLabel;

class PZDurationLabelAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PZDurationLabelAccessible(PZDurationLabel* label);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QVariant currentValue() const override;
    // The time is the recording's own; nobody sets it from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return QVariant(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    PZDurationLabel* label() const;
};
