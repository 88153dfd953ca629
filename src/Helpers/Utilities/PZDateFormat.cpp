#include "Helpers/Utilities/PZDateFormat.h"

#include "Platform/UserDefaults.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QLocale>

#include <memory>
#include <optional>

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

// The week rules from Qt's copy of the locale data, so that the start never
// makes an ICU calendar. The first weeks with four days are those of the
// territories that count weeks the ISO way; everywhere else a week with one
// day of January is the first. None for a locale Qt does not know or named
// with keywords, and for China, where Qt's older data still starts the week
// on Sunday.
std::optional<PZDateFormat::WeekRules> weekRulesOutsideIcu(const QString& name)
{
    if (name.contains(u'@'))
        return std::nullopt;
    const QLocale locale(name);
    if (locale.language() == QLocale::C || locale.territory() == QLocale::China)
        return std::nullopt;
    static const QStringList fourDayTerritories{
        u"AD"_qs, u"AN"_qs, u"AT"_qs, u"AX"_qs, u"BE"_qs, u"BG"_qs, u"CH"_qs, u"CZ"_qs, u"DE"_qs, u"DK"_qs, u"EE"_qs,
        u"ES"_qs, u"FI"_qs, u"FJ"_qs, u"FO"_qs, u"FR"_qs, u"GB"_qs, u"GF"_qs, u"GG"_qs, u"GI"_qs, u"GP"_qs, u"GR"_qs,
        u"HU"_qs, u"IE"_qs, u"IM"_qs, u"IS"_qs, u"IT"_qs, u"JE"_qs, u"LI"_qs, u"LT"_qs, u"LU"_qs, u"MC"_qs, u"MQ"_qs,
        u"NL"_qs, u"NO"_qs, u"PL"_qs, u"PT"_qs, u"RE"_qs, u"RU"_qs, u"SE"_qs, u"SJ"_qs, u"SK"_qs, u"SM"_qs, u"VA"_qs};
    PZDateFormat::WeekRules rules;
    // Qt counts Monday 1 ... Sunday 7; the rules count Sunday 1 ... Saturday 7.
    rules.firstDayOfWeek = static_cast<int>(locale.firstDayOfWeek()) % 7 + 1;
    rules.minimalDaysInFirstWeek = fourDayTerritories.contains(QLocale::territoryToCode(locale.territory())) ? 4 : 1;
    return rules;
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
    // the answer depends on the locale alone, so the settings keep it (and
    // Qt's locale data gives it where it can).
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
    if (const std::optional<WeekRules> known = weekRulesOutsideIcu(locale)) {
        rules = *known;
    } else {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status) || !calendar)
            return rules;
        rules.firstDayOfWeek = static_cast<int>(calendar->getFirstDayOfWeek(status));
        rules.minimalDaysInFirstWeek = calendar->getMinimalDaysInFirstWeek();
    }
    if (!defaults)
        return rules;
    defaults->setObject(QStringList{locale, QString::number(rules.firstDayOfWeek),
                                    QString::number(rules.minimalDaysInFirstWeek)},
                        QString::fromLatin1(kWeekRulesKey));
    defaults->synchronize();
    return rules;
}
