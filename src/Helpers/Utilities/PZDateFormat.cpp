#include "Helpers/Utilities/PZDateFormat.h"

#include "Platform/UserDefaults.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QLocale>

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

// A locale's format as Qt should apply it: its day period ("AP", which Qt
// writes in capitals) in the locale's own case, as ICU writes it. Null when
// the format has a field Qt's formats lack (the day period "B" of some
// locales), which Qt would print as it stands.
QString qtFormatInLocaleCase(QString format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            continue;
        if (!QStringView(u"dMyhHmszaApPt").contains(c))
            return QString();
        if (c == u'A' && i + 1 < format.size() && format.at(i + 1) == u'P')
            format[++i] = u'p';
    }
    return format;
}

// The short date or the short time alone from Qt's copy of the same locale
// data, so that the timeline's rows never make an ICU formatter: that reads
// megabytes of ICU's data into memory for good. Null where Qt's answer could
// read otherwise than ICU's: a locale Qt does not know or named with keywords,
// a calendar other than the Gregorian one, a field Qt's formats lack.
QString shortFormOutsideIcu(const QDateTime& date, PZDateFormat::Style dateStyle, PZDateFormat::Style timeStyle)
{
    using PZDateFormat::Style;
    const bool dateOnly = dateStyle == Style::Short && timeStyle == Style::None;
    const bool timeOnly = dateStyle == Style::None && timeStyle == Style::Short;
    if (!dateOnly && !timeOnly)
        return QString();
    const QString name = QString::fromLatin1(icu::Locale::getDefault().getName());
    if (name.contains(u'@'))
        return QString();
    const QLocale locale(name);
    if (locale.language() == QLocale::C)
        return QString();
    // Their calendars are the Buddhist, the Persian and the Islamic one.
    switch (locale.territory()) {
    case QLocale::Thailand:
    case QLocale::Iran:
    case QLocale::Afghanistan:
    case QLocale::SaudiArabia:
        return QString();
    default:
        break;
    }
    const QString format = qtFormatInLocaleCase(dateOnly ? locale.dateFormat(QLocale::ShortFormat)
                                                         : locale.timeFormat(QLocale::ShortFormat));
    if (format.isNull())
        return QString();
    const QDateTime local = date.toLocalTime();
    return dateOnly ? locale.toString(local.date(), format) : locale.toString(local.time(), format);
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
    if (const QString text = shortFormOutsideIcu(date, dateStyle, timeStyle); !text.isNull())
        return text;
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
