#include "Helpers/Utilities/PZDateFormat.h"

#include "Platform/UserDefaults.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <QByteArrayView>
#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

QMutex& testLocaleMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QString>& testLocale()
{
    static std::optional<QString> name;
    return name;
}

bool isPosixLocale(const char* name)
{
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

bool isLowerPair(QByteArrayView text)
{
    return text.size() == 2 && text[0] >= 'a' && text[0] <= 'z' && text[1] >= 'a' && text[1] <= 'z';
}

bool isUpperPair(QByteArrayView text)
{
    return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z';
}

// ICU's default locale as it works it out on start: the messages' locale, or
// when that is C, LC_ALL, LC_MESSAGES or LANG as set; the character set cut
// off; C and POSIX as en_US_POSIX. Only for a language and a territory of two
// letters each, which ICU keeps as they stand, and not for the old codes it
// may replace; none for the rest (a variant after "@", three letters, digits).
std::optional<QByteArray> plainIcuLocaleName()
{
    const char* id = std::setlocale(LC_MESSAGES, nullptr);
    if (isPosixLocale(id)) {
        id = std::getenv("LC_ALL");
        if (!id)
            id = std::getenv("LC_MESSAGES");
        if (!id)
            id = std::getenv("LANG");
    }
    if (isPosixLocale(id))
        return QByteArray("en_US_POSIX");
    QByteArray name(id);
    if (name.contains('@'))
        return std::nullopt;
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    if (name == "C" || name == "POSIX")
        return QByteArray("en_US_POSIX");
    const QByteArrayView language = QByteArrayView(name).first(std::min<qsizetype>(name.size(), 2));
    if (!isLowerPair(language))
        return std::nullopt;
    if (name.size() != 2 && (name.size() != 5 || name[2] != '_' || !isUpperPair(QByteArrayView(name).sliced(3))))
        return std::nullopt;
    static constexpr const char* oldCodes[] = {"in", "iw", "ji", "jw", "mo", "AN", "BU", "CS", "DD", "DY", "FX",
                                               "HV", "NH", "RH", "SU", "TP", "UK", "VD", "YD", "YU", "ZR"};
    for (const char* code : oldCodes) {
        if (language == code || (name.size() == 5 && QByteArrayView(name).sliced(3) == code))
            return std::nullopt;
    }
    return name;
}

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
    const QString name = PZDateFormat::localeName();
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

QString PZDateFormat::localeName()
{
    {
        QMutexLocker lock(&testLocaleMutex());
        if (testLocale())
            return *testLocale();
    }
    if (const std::optional<QByteArray> plain = plainIcuLocaleName())
        return QString::fromLatin1(*plain);
    return QString::fromLatin1(icu::Locale::getDefault().getName());
}

void PZDateFormat::setLocaleForTesting(const QString& name)
{
    UErrorCode status = U_ZERO_ERROR;
    QMutexLocker lock(&testLocaleMutex());
    if (name.isEmpty()) {
        testLocale().reset();
        uloc_setDefault(nullptr, &status);
        return;
    }
    icu::Locale::setDefault(icu::Locale(name.toLatin1().constData()), status);
    testLocale() = QString::fromLatin1(icu::Locale::getDefault().getName());
}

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
    const QString locale = localeName();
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
