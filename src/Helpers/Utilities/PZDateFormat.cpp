#include "Helpers/Utilities/PZDateFormat.h"

#include "Platform/UserDefaults.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate toUDate(const QDateTime& date)
{
    return static_cast<UDate>(date.toMSecsSinceEpoch());
}

icu::DateFormat::EStyle toIcu(PZDateFormat::Style style)
{
    switch (style) {
    case PZDateFormat::Style::None:
        return icu::DateFormat::kNone;
    case PZDateFormat::Style::Short:
        return icu::DateFormat::kShort;
    case PZDateFormat::Style::Medium:
        return icu::DateFormat::kMedium;
    case PZDateFormat::Style::Long:
        return icu::DateFormat::kLong;
    case PZDateFormat::Style::Full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

QString PZDateFormat::formatPattern(const QDateTime& date, const QString& pattern)
{
    if (!date.isValid())
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toUnicode(pattern), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString out;
    formatter.format(toUDate(date), out);
    return fromUnicode(out);
}

QString PZDateFormat::formatStyles(const QDateTime& date, Style dateStyle, Style timeStyle)
{
    if (!date.isValid())
        return QString();
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(toIcu(dateStyle), toIcu(timeStyle), icu::Locale::getDefault()));
    if (!formatter)
        return QString();
    icu::UnicodeString out;
    formatter->format(toUDate(date), out);
    return fromUnicode(out);
}

PZDateFormat::WeekRules PZDateFormat::currentWeekRules(UserDefaults* defaults)
{
    // Making a calendar reads megabytes of ICU's data into memory for good;
    // the answer depends on the locale alone, so the settings keep it.
    const QString locale = QString::fromLatin1(icu::Locale::getDefault().getName());
    const QStringList kept = defaults ? defaults->stringArrayForKey(QString::fromLatin1(kWeekRulesKey)) : QStringList();
    if (kept.size() == 3 && kept[0] == locale) {
        bool firstOk = false;
        bool minimalOk = false;
        const int first = kept[1].toInt(&firstOk);
        const int minimal = kept[2].toInt(&minimalOk);
        if (firstOk && minimalOk && first >= 1 && first <= 7 && minimal >= 1 && minimal <= 7)
            return {first, minimal};
    }
    WeekRules rules;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar)
        return rules;
    rules.firstDayOfWeek = static_cast<int>(calendar->getFirstDayOfWeek(status));
    rules.minimalDaysInFirstWeek = calendar->getMinimalDaysInFirstWeek();
    if (!defaults)
        return rules;
    defaults->setObject(QStringList{locale, QString::number(rules.firstDayOfWeek),
                                    QString::number(rules.minimalDaysInFirstWeek)},
                        QString::fromLatin1(kWeekRulesKey));
    defaults->synchronize();
    return rules;
}
