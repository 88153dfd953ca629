/*
 * Turns dates and raw time stamps into text, with PZDateFormat doing the formatting by pattern or
 * by date and time style. Raw numbers first become a QDateTime in whole seconds; some functions
 * take seconds and others milliseconds, so a caller must match the unit named by the parameter.
 * Functions that depend on the present mostly come in pairs, where one reads the clock and hands
 * it to an overload taking the time as an argument. Durations are put together from localised unit
 * words instead.
 */
#include "Helpers/Categories/DateFormatterExtension.h"

#include "Helpers/Utilities/PZDateFormat.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

using PZDateFormat::Style;

namespace {

QDateTime dateFromSeconds(uint64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
}

uint64_t secondsOfNumber(const QVariant& number)
{
    // A value that cannot be converted to a number becomes 0, which is the start of 1970.
    return number.toULongLong();
}

QString unitText(uint64_t count, const char* single, const char* plural, bool useSingle)
{
    // The pattern ends in a space so that the next unit can be appended directly. The count does
    // not choose the word; the caller does, through useSingle.
    return StringFormat::fill(QStringLiteral("%llu %@ "), static_cast<qulonglong>(count),
                              localizedString(QLatin1String(useSingle ? single : plural)));
}

}  // namespace

QString DateFormatterExtension::getDateTimeStringForName()
{
    return getDateTimeStringForName(QDateTime::currentDateTime());
}

QString DateFormatterExtension::getDateTimeStringForName(const QDateTime& now)
{
    return PZDateFormat::formatPattern(now, QStringLiteral("YYYY-MM-dd.HH.mm.ss"));
}

QString DateFormatterExtension::getDateTimeStringForPage()
{
    return getDateTimeStringForPage(QDateTime::currentDateTime());
}

QString DateFormatterExtension::getDateTimeStringForPage(const QDateTime& now)
{
    return PZDateFormat::formatPattern(now, QStringLiteral("YYYYMMddHHmmssSSS"));
}

QString DateFormatterExtension::getDateStringForName()
{
    return getDateStringForName(QDateTime::currentDateTime());
}

QString DateFormatterExtension::getDateStringForName(const QDateTime& now)
{
    return PZDateFormat::formatPattern(now, QStringLiteral("MM-dd-YYYY"));
}

QString DateFormatterExtension::getLocalizedSingleDateString(const QDateTime& date)
{
    return PZDateFormat::formatPattern(date, QStringLiteral("dd"));
}

QString DateFormatterExtension::getLocalizedShortTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::None, Style::Short);
}

QString DateFormatterExtension::getLocalizedDateTimeStringWithOutDay(const QDateTime& date)
{
    // The same styles as getLocalizedShortTimeString, written out separately, so a change to one
    // does not reach the other.
    return PZDateFormat::formatStyles(date, Style::None, Style::Short);
}

QString DateFormatterExtension::getLocalizedShortDateString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Short, Style::None);
}

QString DateFormatterExtension::getLocalizedMediumDateString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Medium, Style::None);
}

QString DateFormatterExtension::getLocalizedLongDateString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Long, Style::None);
}

QString DateFormatterExtension::getLocalizedDateString(const QDateTime& date)
{
    // The same styles as getLocalizedLongDateString; the two must be changed together to stay
    // equal.
    return PZDateFormat::formatStyles(date, Style::Long, Style::None);
}

QString DateFormatterExtension::getLocalizedFullDateString(const QDateTime& date)
{
    return PZDateFormat::formatPattern(date, QStringLiteral("EEE, MMM dd, yyy"));
}

QString DateFormatterExtension::getLocalizedFullWeekDataString(const QDateTime& date)
{
    return PZDateFormat::formatPattern(date, QStringLiteral("EEEE"));
}

QString DateFormatterExtension::getLocalizedShortDateTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Medium, Style::Short);
}

QString DateFormatterExtension::getLocalizedDateTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Medium, Style::Short);
}

QString DateFormatterExtension::getLocalizedFullDateTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Long, Style::Short);
}

QString DateFormatterExtension::getDateFormatStringFromLongLong(uint64_t seconds)
{
    return getLocalizedDateTimeString(dateFromSeconds(seconds));
}

QString DateFormatterExtension::getDateFormatStringFromNumber(const QVariant& seconds)
{
    // Without this test a missing number would be read as 0 and shown as a date at the start of
    // 1970.
    if (!seconds.isValid() || seconds.isNull())
        return QString();
    return getDateFormatStringFromLongLong(secondsOfNumber(seconds));
}

QString DateFormatterExtension::getLocallizedDateTimeStringFromLongLong(uint64_t milliseconds)
{
    // The whole division drops the fraction: 1999 milliseconds count as second 1.
    return getLocalizedDateTimeString(dateFromSeconds(milliseconds / 1000));
}

QString DateFormatterExtension::simpleTimeSinceTimestamp(uint64_t milliseconds)
{
    return simpleTimeSinceTimestamp(milliseconds, QDateTime::currentDateTime());
}

QString DateFormatterExtension::simpleTimeSinceTimestamp(uint64_t milliseconds, const QDateTime& now)
{
    const QDateTime date = dateFromSeconds(milliseconds / 1000);
    // Compares calendar days in local time, not elapsed hours. A stamp of 23:59 seen at 00:01 is
    // two minutes old but already shows its date.
    if (date.toLocalTime().date() == now.toLocalTime().date())
        return getLocalizedShortTimeString(date);
    return getLocalizedShortDateString(date);
}

QString DateFormatterExtension::timeSinceTimestamp(uint64_t milliseconds)
{
    return timeSinceTimestamp(milliseconds, QDateTime::currentDateTime());
}

QString DateFormatterExtension::timeSinceTimestamp(uint64_t milliseconds, const QDateTime& now)
{
    const uint64_t t = milliseconds / 1000;
    // Unsigned on purpose: a time stamp in the future counts as very old.
    uint64_t elapsed = static_cast<uint64_t>(now.toSecsSinceEpoch()) - t;
    if (elapsed == 0)
        elapsed = 1;
    const QDateTime date = dateFromSeconds(t);
    // Measures elapsed time whatever the calendar day: 86399 seconds still give the clock time,
    // 86400 the full date and time. A stamp one second ahead wraps round to 2^64 - 1 and so takes
    // the second form.
    if (elapsed < 86400)
        return getLocalizedShortTimeString(date);
    return getLocalizedFullDateTimeString(date);
}

// Below an hour the text has minutes, if there are some, and seconds; from an hour on it has hours
// and minutes, and the seconds are dropped. With the English words, 45 gives "45 sec", 75 gives "1
// min 15 sec" and 7325 gives "2 hrs 2 mins ", with the space of the last unit left at the end.
QString DateFormatterExtension::formatTimeLengthString(uint64_t seconds)
{
    const uint64_t r = seconds % 3600;
    QString text;
    if (seconds < 3600) {
        // The remainder r is below 3600; under 120 it holds at most one full minute, which selects
        // the singular.
        if (r >= 60)
            text += unitText(r / 60, "min", "mins", r < 120);
        text += StringFormat::fill(localizedString(QStringLiteral("%d sec")), static_cast<int>(r % 60));
        return text;
    }
    text += unitText(seconds / 3600, "hr", "hrs", seconds < 7200);
    // Minutes are written even when there are none, so 3600 gives "1 hr 0 min ".
    text += unitText(r / 60, "min", "mins", r < 120);
    return text;
}

double DateFormatterExtension::tickCount()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const float milliseconds = static_cast<float>(ms % 1000);
    // Whole seconds are scaled in double and only the part below a second goes through float,
    // which could not hold the full count exactly. 1500 ms give 60 + 30 = 90.
    return static_cast<double>(ms / 1000) * 60.0 + milliseconds / 1000.0f * 60.0f;
}

int32_t dateTimeNumberNow()
{
    // The largest value, 1231235959, still fits in an int32_t. The year is absent, so numbers
    // start low again each January, and a leading zero of the month is lost.
    return PZDateFormat::formatPattern(QDateTime::currentDateTime(), QStringLiteral("MMddHHmmss")).toInt();
}

QString dateTimeStampNow()
{
    return PZDateFormat::formatPattern(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HHmmss"));
}

QString mediumDateAndClockNow()
{
    // The clock is read once, so that date and time belong to the same instant even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return StringFormat::fill(QStringLiteral("%@ %@"), PZDateFormat::formatStyles(now, Style::Medium, Style::None),
                              PZDateFormat::formatPattern(now, QStringLiteral("HH:mm:ss")));
}

QString longDateString(const QDateTime& date)
{
    // The same styles as DateFormatterExtension::getLocalizedLongDateString, for callers outside
    // the namespace.
    return PZDateFormat::formatStyles(date, Style::Long, Style::None);
}

QString mediumDateShortTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Medium, Style::Short);
}

QString longDateShortTimeString(const QDateTime& date)
{
    return PZDateFormat::formatStyles(date, Style::Long, Style::Short);
}

QString mediumDateShortTimeFromSeconds(uint64_t seconds)
{
    return mediumDateShortTimeString(dateFromSeconds(seconds));
}

QString mediumDateShortTimeFromNumber(const QVariant& seconds)
{
    // An absent number gives a null string instead of the date that 0 stands for.
    if (!seconds.isValid() || seconds.isNull())
        return QString();
    return mediumDateShortTimeFromSeconds(secondsOfNumber(seconds));
}
