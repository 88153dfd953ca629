// The short time and the short date alone, as the timeline's rows show them:
// in the locale and the zone the run is in (de_DE, India, half an hour off
// the hour), in other locales, and in those whose calendar or day period only
// ICU writes right. The texts are ICU's own for each locale; the space before
// a day period may be a plain or a narrow no-break one.
#include "Helpers/Utilities/PZDateFormat.h"

#include <QtTest>

#include <unicode/locid.h>

using PZDateFormat::Style;

namespace {

QString spacesPlain(QString text)
{
    return text.replace(QChar(0x202f), u' ').replace(QChar(0x00a0), u' ');
}

}  // namespace

class tst_PZShortDateForms : public QObject {
    Q_OBJECT
private slots:
    void shortForms_data()
    {
        QTest::addColumn<QString>("locale");  // empty: the run's own
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        // 5 March 2024 15:07 UTC is 20:37 in India; 20:00 UTC is already 6 March there.
        const qint64 evening = 1709651220;
        const qint64 pastMidnight = 1709668800;
        QTest::newRow("the run's, evening") << QString() << evening << u"20:37"_qs << u"05.03.24"_qs;
        QTest::newRow("the run's, next day") << QString() << pastMidnight << u"01:30"_qs << u"06.03.24"_qs;
        QTest::newRow("en_US") << u"en_US"_qs << evening << u"8:37 PM"_qs << u"3/5/24"_qs;
        QTest::newRow("en_US, next day") << u"en_US"_qs << pastMidnight << u"1:30 AM"_qs << u"3/6/24"_qs;
        QTest::newRow("POSIX") << u"en_US_POSIX"_qs << evening << u"8:37 PM"_qs << u"3/5/24"_qs;
        QTest::newRow("ja_JP") << u"ja_JP"_qs << pastMidnight << u"1:30"_qs << u"2024/03/06"_qs;
        QTest::newRow("ko_KR") << u"ko_KR"_qs << evening << u"\uc624\ud6c4 8:37"_qs << u"24. 3. 5."_qs;
        QTest::newRow("ar_EG, its digits") << u"ar_EG"_qs << evening << u"\u0668:\u0663\u0667 \u0645"_qs
                                           << u"\u0665\u200f/\u0663\u200f/\u0662\u0660\u0662\u0664"_qs;
        QTest::newRow("hi_IN, its own case") << u"hi_IN"_qs << evening << u"8:37 pm"_qs << u"5/3/24"_qs;
        QTest::newRow("zh_TW, a day period by the hour") << u"zh_TW"_qs << pastMidnight << u"\u51cc\u66681:30"_qs
                                                         << u"2024/3/6"_qs;
        QTest::newRow("th_TH, the Buddhist year") << u"th_TH"_qs << evening << u"20:37"_qs << u"5/3/67"_qs;
        QTest::newRow("fa_IR, the Persian calendar")
            << u"fa_IR"_qs << pastMidnight << u"\u06f1:\u06f3\u06f0"_qs
            << u"\u06f1\u06f4\u06f0\u06f2/\u06f1\u06f2/\u06f1\u06f6"_qs;
        QTest::newRow("a calendar asked for") << u"de_DE@calendar=buddhist"_qs << evening << u"20:37"_qs
                                              << u"05.03.67 BE"_qs;
    }
    void shortForms()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, seconds);
        QFETCH(QString, time);
        QFETCH(QString, date);
        if (!locale.isEmpty())
            PZDateFormat::setLocaleForTesting(locale);
        const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
        const QString shownTime = PZDateFormat::formatStyles(when, Style::None, Style::Short);
        const QString shownDate = PZDateFormat::formatStyles(when, Style::Short, Style::None);
        PZDateFormat::setLocaleForTesting(QString());
        QCOMPARE(spacesPlain(shownTime), time);
        QCOMPARE(shownDate, date);
    }

    void absentDate()
    {
        QVERIFY(PZDateFormat::formatStyles(QDateTime(), Style::None, Style::Short).isNull());
        QVERIFY(PZDateFormat::formatStyles(QDateTime(), Style::Short, Style::None).isNull());
    }
};

QTEST_GUILESS_MAIN(tst_PZShortDateForms)
#include "tst_PZShortDateForms.moc"
