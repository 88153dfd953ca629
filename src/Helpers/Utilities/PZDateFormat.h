#pragma once
// Date texts in ICU's current locale, calendar and time zone. Fixed patterns
// are used as written: "YYYY" is the week-numbering year. The short date or
// time alone comes from Qt's copy of the locale's data where it reads the same.
#include <QDateTime>
#include <QString>

class UserDefaults;

namespace PZDateFormat {

enum class Style { None,
                   Short,
                   Medium,
                   Long,
                   Full };

// A null string for an invalid date.
QString formatPattern(const QDateTime& date, const QString& pattern);
QString formatStyles(const QDateTime& date, Style dateStyle, Style timeStyle);

// Week rules of the current locale's calendar (1 = Sunday ... 7 = Saturday),
// kept in `defaults` under kWeekRulesKey with the locale they are for; without
// settings they are worked out each time and kept nowhere. Qt's locale data
// gives them where it agrees with ICU's, ICU elsewhere.
struct WeekRules {
    int firstDayOfWeek = 1;
    int minimalDaysInFirstWeek = 1;
};
WeekRules currentWeekRules(UserDefaults* defaults);
inline constexpr char kWeekRulesKey[] = "PZWeekRules";

}  // namespace PZDateFormat
