// The calendar's week rules: worked out once and kept in the settings with
// the locale they are for; a kept answer is used only for that locale and
// only when it is sound. In every locale ICU knows, they are its calendar's.
#include "Helpers/Utilities/PZDateFormat.h"
#include "Platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>

// The tests share one settings file, and each opens its own UserDefaults on it. init removes the
// kept rules, so no test sees an answer left by the one before, and cleanup closes the settings
// before the next init opens them again.
class tst_PZWeekRules : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(settingsFile());
        m_defaults->removeObjectForKey(QString::fromLatin1(PZDateFormat::kWeekRulesKey));
    }
    void cleanup() { m_defaults.reset(); }

    void firstAnswerIsKeptForTheLocale()
    {
        // en_US (the test's locale): weeks start on Sunday, the first week has a day of January.
        const PZDateFormat::WeekRules rules = PZDateFormat::currentWeekRules(m_defaults.get());
        // ICU counts weekdays from Sunday as 1, so Monday would be 2.
        QCOMPARE(rules.firstDayOfWeek, 1);
        QCOMPARE(rules.minimalDaysInFirstWeek, 1);
        // Closing the first settings object before a second one reads the file shows that the
        // answer was really written. The order is locale, first day, minimal days, all as strings.
        m_defaults.reset();
        QCOMPARE(UserDefaults(settingsFile()).stringArrayForKey(QString::fromLatin1(PZDateFormat::kWeekRulesKey)),
                 (QStringList{locale(), QStringLiteral("1"), QStringLiteral("1")}));
    }

    void withoutSettingsTheAnswerIsReadEachTime()
    {
        // With null settings there is nowhere to look up or keep an answer, yet the rules must
        // still come out.
        const PZDateFormat::WeekRules rules = PZDateFormat::currentWeekRules(nullptr);
        QCOMPARE(rules.firstDayOfWeek, 1);
        QCOMPARE(rules.minimalDaysInFirstWeek, 1);
    }

    void keptAnswer_data()
    {
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("minimal");
        // 2 and 4 differ from the locale's own 1 and 1, so the result tells whether the kept
        // answer was used.
        QTest::newRow("this locale's") << QStringList{locale(), "2", "4"} << 2 << 4;
        QTest::newRow("another locale's") << QStringList{"de_DE", "2", "4"} << 1 << 1;
        // Weekdays run from 1 to 7. One bad field discards the whole answer: the 4 is sound, but 1
        // is expected.
        QTest::newRow("day out of range") << QStringList{locale(), "0", "4"} << 1 << 1;
        QTest::newRow("not a number") << QStringList{locale(), "2", "x"} << 1 << 1;
        QTest::newRow("short") << QStringList{locale(), "2"} << 1 << 1;
    }
    void keptAnswer()
    {
        QFETCH(QStringList, kept);
        QFETCH(int, first);
        QFETCH(int, minimal);
        m_defaults->setObject(kept, QString::fromLatin1(PZDateFormat::kWeekRulesKey));
        const PZDateFormat::WeekRules rules = PZDateFormat::currentWeekRules(m_defaults.get());
        QCOMPARE(rules.firstDayOfWeek, first);
        QCOMPARE(rules.minimalDaysInFirstWeek, minimal);
    }

    void sameAsIcuCalendarsInEveryLocale()
    {
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        QStringList names;
        for (int32_t i = 0; i < count; ++i)
            names << QString::fromLatin1(locales[i].getName());
        // These add cases such as a calendar keyword, a first weekday set by keyword and a locale
        // that doesn't exist, for which ICU falls back.
        names << "en_US_POSIX"
              << "de_DE@calendar=buddhist"
              << "en_GB@fw=sun"
              << "zh_CN"
              << "xx_YY";
        // Guards against an ICU build with few locales, where the loop would prove little.
        QVERIFY(names.size() > 500);
        QStringList differing;
        for (const QString& name : std::as_const(names)) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale locale(name.toLatin1().constData());
            // Only PZDateFormat gets this override; the ICU calendar is made from the locale
            // directly, so the two answers are reached separately.
            PZDateFormat::setLocaleForTesting(name);
            std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
            QVERIFY(U_SUCCESS(status) && calendar);
            const PZDateFormat::WeekRules rules = PZDateFormat::currentWeekRules(nullptr);
            if (rules.firstDayOfWeek != int(calendar->getFirstDayOfWeek(status))
                || rules.minimalDaysInFirstWeek != calendar->getMinimalDaysInFirstWeek())
                differing << name;
        }
        // Must come before the check, since a failing QVERIFY2 leaves the function and the last
        // locale would stay set for later tests.
        PZDateFormat::setLocaleForTesting(QString());
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    }

private:
    static QString locale() { return QString::fromLatin1(icu::Locale::getDefault().getName()); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("defaults.conf")); }

    // Members are destroyed in reverse order, so the settings close before their directory is
    // removed.
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_GUILESS_MAIN(tst_PZWeekRules)
#include "tst_PZWeekRules.moc"
