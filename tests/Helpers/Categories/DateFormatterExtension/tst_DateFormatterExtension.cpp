/*
 * Checks the date, time and duration texts of the formatter functions against fixed local times.
 * Qt Test runs each private slot by itself; a slot whose name ends in _data fills a table first,
 * and its partner runs once for each row, fetching the columns by name. No state passes between
 * tests, so their order does not matter. Exact strings are compared where the form is fixed, while
 * the "time since" results are compared with the formatter's own short and full forms, which ties
 * those functions to each other.
 */
#include "Helpers/Categories/DateFormatterExtension.h"

#include <QtTest>

using namespace DateFormatterExtension;

namespace {

// With no time zone given, QDateTime takes the values as local time, so the expected strings hold
// in whatever zone the machine runs.
QDateTime local(int y, int m, int d, int h, int min, int s, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// The cast to unsigned needs a time after 1970; an earlier one would wrap to a huge number.
uint64_t millis(const QDateTime& t)
{
    return static_cast<uint64_t>(t.toMSecsSinceEpoch());
}

}  // namespace

class tst_DateFormatterExtension : public QObject {
    Q_OBJECT

private slots:
    // "YYYY" is the week-numbering year: around New Year it differs from the calendar year.
    void fileNameDates_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("forName");
        QTest::addColumn<QString>("forPage");
        QTest::addColumn<QString>("dateForName");
        QTest::newRow("31 Dec 2024") << local(2024, 12, 31, 10, 0, 0) << QStringLiteral("2025-12-31.10.00.00")
                                     << QStringLiteral("20251231100000000") << QStringLiteral("12-31-2025");
        // A Saturday, the last day before the week that holds 1 January 2025, so the year stays
        // 2024. The 999 ms appear only in the page form; the name form stops at seconds.
        QTest::newRow("28 Dec 2024") << local(2024, 12, 28, 23, 59, 59, 999) << QStringLiteral("2024-12-28.23.59.59")
                                     << QStringLiteral("20241228235959999") << QStringLiteral("12-28-2024");
        // The week numbering here counts this Saturday to 2022, where ISO weeks would give 2021.
        // The 7 ms are padded to "007", keeping the page form at 17 digits.
        QTest::newRow("1 Jan 2022, a Saturday") << local(2022, 1, 1, 8, 5, 9, 7) << QStringLiteral("2022-01-01.08.05.09")
                                                << QStringLiteral("20220101080509007") << QStringLiteral("01-01-2022");
        QTest::newRow("mid year") << local(2023, 7, 4, 14, 30, 0) << QStringLiteral("2023-07-04.14.30.00")
                                  << QStringLiteral("20230704143000000") << QStringLiteral("07-04-2023");
    }

    void fileNameDates()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, forName);
        QFETCH(QString, forPage);
        QFETCH(QString, dateForName);
        QCOMPARE(getDateTimeStringForName(when), forName);
        QCOMPARE(getDateTimeStringForPage(when), forPage);
        QCOMPARE(getDateStringForName(when), dateForName);
    }

    void localisedForms()
    {
        const QDateTime when = local(2024, 3, 5, 15, 7, 0);
        QCOMPARE(getLocalizedSingleDateString(when), QStringLiteral("05"));
        // Only the start is compared, leaving the text after the minutes open.
        QVERIFY(getLocalizedShortTimeString(when).startsWith(QStringLiteral("3:07")));
        QCOMPARE(getLocalizedShortDateString(when), QStringLiteral("3/5/24"));
        QCOMPARE(getLocalizedMediumDateString(when), QStringLiteral("Mar 5, 2024"));
        QCOMPARE(getLocalizedLongDateString(when), QStringLiteral("March 5, 2024"));
        QCOMPARE(getLocalizedFullDateString(when), QStringLiteral("Tue, Mar 05, 2024"));
        QCOMPARE(getLocalizedFullWeekDataString(when), QStringLiteral("Tuesday"));
        QVERIFY(getLocalizedDateTimeString(when).startsWith(QStringLiteral("Mar 5, 2024")));
        QVERIFY(getLocalizedFullDateTimeString(when).startsWith(QStringLiteral("March 5, 2024")));
        QCOMPARE(getDateFormatStringFromLongLong(when.toSecsSinceEpoch()), getLocalizedDateTimeString(when));
        // This function takes milliseconds, while the ones checked before and after it take
        // seconds. The extra 999 ms stay within the same second, so the text must not change.
        QCOMPARE(getLocallizedDateTimeStringFromLongLong(millis(when) + 999), getLocalizedDateTimeString(when));
        QCOMPARE(getDateFormatStringFromNumber(QVariant(qlonglong(when.toSecsSinceEpoch()))), getLocalizedDateTimeString(when));
    }

    void absentDates()
    {
        // A null string is required here, not merely an empty one.
        QVERIFY(getLocalizedShortDateString(QDateTime()).isNull());
        QVERIFY(getLocalizedFullDateTimeString(QDateTime()).isNull());
        QVERIFY(getLocalizedFullDateString(QDateTime()).isNull());
        QVERIFY(getDateFormatStringFromNumber(QVariant()).isNull());
        QVERIFY(longDateString(QDateTime()).isNull());
    }

    void formatTimeLengthString_data()
    {
        QTest::addColumn<qulonglong>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0ULL << QStringLiteral("0 sec");
        QTest::newRow("45") << 45ULL << QStringLiteral("45 sec");
        QTest::newRow("60") << 60ULL << QStringLiteral("1 min 0 sec");
        QTest::newRow("61") << 61ULL << QStringLiteral("1 min 1 sec");
        QTest::newRow("125") << 125ULL << QStringLiteral("2 mins 5 sec");
        QTest::newRow("3599") << 3599ULL << QStringLiteral("59 mins 59 sec");
        // From one hour on the seconds are dropped and the text ends in a space. Zero takes the
        // singular, "0 min".
        QTest::newRow("3600") << 3600ULL << QStringLiteral("1 hr 0 min ");
        QTest::newRow("7322") << 7322ULL << QStringLiteral("2 hrs 2 mins ");
        // 7199 s is 1 h 59 min 59 s: the seconds are cut off, not rounded up to 2 hrs.
        QTest::newRow("7199") << 7199ULL << QStringLiteral("1 hr 59 mins ");
    }

    void formatTimeLengthString()
    {
        QFETCH(qulonglong, seconds);
        QFETCH(QString, text);
        // The namespace must be spelled out, because inside the class the slot of the same name
        // hides the function.
        QCOMPARE(DateFormatterExtension::formatTimeLengthString(seconds), text);
    }

    void timeSince_data()
    {
        QTest::addColumn<int>("offsetSeconds");  // time stamp relative to "now"
        QTest::addColumn<bool>("simpleShowsTime");
        QTest::addColumn<bool>("sinceShowsTime");
        QTest::newRow("now") << 0 << true << true;
        QTest::newRow("one hour ago") << -3600 << true << true;
        // From noon this is 13:00 the day before: another calendar day, so the simple form gives a
        // date, yet less than 24 hours ago, so the other form still gives a time.
        QTest::newRow("23 hours ago (yesterday)") << -23 * 3600 << false << true;
        QTest::newRow("25 hours ago") << -25 * 3600 << false << false;
        // Still the same day for the simple form, but a stamp in the future gets the full date and
        // time from the other.
        QTest::newRow("one minute ahead") << 60 << true << false;
        QTest::newRow("tomorrow") << 13 * 3600 << false << false;
    }

    void timeSince()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(bool, simpleShowsTime);
        QFETCH(bool, sinceShowsTime);
        // A fixed noon leaves room on both sides of the day, and the result does not depend on
        // when the test runs.
        const QDateTime now = local(2024, 6, 10, 12, 0, 0);
        const QDateTime stamp = now.addSecs(offsetSeconds);
        const uint64_t ms = millis(stamp);
        QCOMPARE(simpleTimeSinceTimestamp(ms, now),
                 simpleShowsTime ? getLocalizedShortTimeString(stamp) : getLocalizedShortDateString(stamp));
        QCOMPARE(timeSinceTimestamp(ms, now),
                 sinceShowsTime ? getLocalizedShortTimeString(stamp) : getLocalizedFullDateTimeString(stamp));
    }

    void tickCountIsSixtieths()
    {
        const double ticks = tickCount();
        const double seconds = double(QDateTime::currentSecsSinceEpoch());
        // The two clock readings are taken one after the other and the second is cut to whole
        // seconds, so two seconds (120 ticks) are allowed either way.
        QVERIFY(ticks >= (seconds - 2) * 60 && ticks <= (seconds + 2) * 60);
    }
};

QTEST_GUILESS_MAIN(tst_DateFormatterExtension)
#include "tst_DateFormatterExtension.moc"
