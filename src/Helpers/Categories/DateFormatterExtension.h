#pragma once
// Every date text of the system: fixed patterns of file names, localised
// dates and times, "time since" texts and meet durations. Current locale,
// calendar and time zone; an invalid date gives a null string.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace DateFormatterExtension {

QString getDateTimeStringForName();
QString getDateTimeStringForName(const QDateTime& now);
QString getDateTimeStringForPage();
QString getDateTimeStringForPage(const QDateTime& now);
QString getDateStringForName();
QString getDateStringForName(const QDateTime& now);

QString getLocalizedSingleDateString(const QDateTime& date);
QString getLocalizedShortTimeString(const QDateTime& date);
QString getLocalizedDateTimeStringWithOutDay(const QDateTime& date);
QString getLocalizedShortDateString(const QDateTime& date);
QString getLocalizedMediumDateString(const QDateTime& date);
QString getLocalizedLongDateString(const QDateTime& date);
QString getLocalizedDateString(const QDateTime& date);
QString getLocalizedFullDateString(const QDateTime& date);
QString getLocalizedFullWeekDataString(const QDateTime& date);
QString getLocalizedShortDateTimeString(const QDateTime& date);
QString getLocalizedDateTimeString(const QDateTime& date);
QString getLocalizedFullDateTimeString(const QDateTime& date);

QString getDateFormatStringFromLongLong(uint64_t seconds);
QString getDateFormatStringFromNumber(const QVariant& seconds);
QString getLocallizedDateTimeStringFromLongLong(uint64_t milliseconds);

QString simpleTimeSinceTimestamp(uint64_t milliseconds);
QString simpleTimeSinceTimestamp(uint64_t milliseconds, const QDateTime& now);
QString timeSinceTimestamp(uint64_t milliseconds);
QString timeSinceTimestamp(uint64_t milliseconds, const QDateTime& now);
QString formatTimeLengthString(uint64_t seconds);
// The current time in sixtieths of a second.
double tickCount();

}  // namespace DateFormatterExtension

int32_t dateTimeNumberNow();
QString dateTimeStampNow();
QString mediumDateAndClockNow();
QString longDateString(const QDateTime& date);
QString mediumDateShortTimeString(const QDateTime& date);
QString longDateShortTimeString(const QDateTime& date);
QString mediumDateShortTimeFromSeconds(uint64_t seconds);
QString mediumDateShortTimeFromNumber(const QVariant& seconds);
