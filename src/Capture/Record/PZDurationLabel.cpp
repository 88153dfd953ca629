/*
 * Shows recorded seconds as text and announces changes to assistive technology. The first label
 * constructed installs the accessibility factory, once for the whole process.
 */
#include "Capture/Record/PZDurationLabel.h"

#include "Capture/Record/PZDurationLabelAccessible.h"
#include "Capture/Record/PZRecordScreenRules.h"
#include "Platform/LocalizedString.h"

#include <QAccessible>

namespace {
QAccessibleInterface* durationAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("PZDurationLabel") && object && object->isWidgetType())
        return new PZDurationLabelAccessible(static_cast<PZDurationLabel*>(object));
    return nullptr;
}
}  // namespace

PZDurationLabel::PZDurationLabel(QWidget* parent)
    : QLabel(PZRecordScreenRules::durationText(0), parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(durationAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(localizedString(QStringLiteral("Duration")));
}

void PZDurationLabel::setSeconds(qint64 seconds)
{
    const QString text = PZRecordScreenRules::durationText(seconds);
    // Stored even if the text stays the same, so seconds() is current. The return below then
    // spares screen readers a change event without a change.
    m_seconds = seconds;
    if (text == this->text())
        return;
    setText(text);
    QAccessibleValueChangeEvent event(this, text);
    QAccessible::updateAccessibility(&event);
}
