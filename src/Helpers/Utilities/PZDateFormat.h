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

// The name of ICU's current locale ("de_DE", "en_US_POSIX"). A plain name is
// worked out from the process's locale settings the way ICU does it, so that
// asking never makes ICU load its locale data; ICU answers for the others.
QString localeName();

// Makes `name` ICU's current locale and the one localeName() gives; an empty
// name goes back to the process's own.
void setLocaleForTesting(const QString& name);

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
