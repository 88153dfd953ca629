// The locale's name worked out without ICU is ICU's own default locale in a
// program started with the same settings: each case runs this test program
// anew, as ICU reads the settings once a process.
#include "Helpers/Utilities/PZDateFormat.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <unicode/locid.h>

#include <cstdio>

namespace {

// Set for the started copy alone; main looks for it to tell the copy from the test run.
constexpr char kProbe[] = "PZ_LOCALE_NAME_PROBE";

// In the started copy: the name as the program works it out, then ICU's.
int probe(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray ours = PZDateFormat::localeName().toLatin1();
    // Each name ends with a line break, and the parent relies on this form when it splits the
    // output. Anything else printed here would upset its line count.
    std::printf("%s\n%s\n", ours.constData(), icu::Locale::getDefault().getName());
    return 0;
}

}  // namespace

// Runs one child process per row and compares the two names it prints, so no row can see settings
// or cached values of another.
class tst_PZLocaleName : public QObject {
    Q_OBJECT
private slots:
    void sameAsIcu_data()
    {
        // The settings as "NAME=value" (an empty value is set and empty); the rest unset.
        QTest::addColumn<QStringList>("settings");
        // A null string means that the row fixes no name: the two names must still agree, but what
        // they are is left to ICU.
        QTest::addColumn<QString>("expected");
        // With no setting at all the result is the POSIX locale, not an empty name.
        QTest::newRow("nothing set") << QStringList{} << u"en_US_POSIX"_qs;
        QTest::newRow("LANG alone") << QStringList{u"LANG=de_DE.UTF-8"_qs} << u"de_DE"_qs;
        QTest::newRow("LANG without a character set") << QStringList{u"LANG=pt_BR"_qs} << u"pt_BR"_qs;
        QTest::newRow("a language alone") << QStringList{u"LANG=fr"_qs} << u"fr"_qs;
        QTest::newRow("another character set") << QStringList{u"LANG=en_GB.ISO-8859-1"_qs} << u"en_GB"_qs;
        QTest::newRow("LC_ALL over LANG") << QStringList{u"LC_ALL=fr_FR.UTF-8"_qs, u"LANG=de_DE.UTF-8"_qs} << u"fr_FR"_qs;
        QTest::newRow("LC_MESSAGES over LANG") << QStringList{u"LC_MESSAGES=ja_JP.UTF-8"_qs, u"LANG=de_DE.UTF-8"_qs}
                                               << u"ja_JP"_qs;
        // LC_TIME is passed over although the name comes from a date format class: the Japanese
        // setting loses to LANG and gives "de_DE".
        QTest::newRow("LC_TIME is not read") << QStringList{u"LC_TIME=ja_JP.UTF-8"_qs, u"LANG=de_DE.UTF-8"_qs}
                                             << u"de_DE"_qs;
        QTest::newRow("C with a character set") << QStringList{u"LANG=C.UTF-8"_qs} << u"en_US_POSIX"_qs;
        QTest::newRow("POSIX over LANG") << QStringList{u"LC_ALL=POSIX"_qs, u"LANG=de_DE.UTF-8"_qs}
                                         << u"en_US_POSIX"_qs;
        QTest::newRow("C messages over LANG") << QStringList{u"LC_MESSAGES=C.UTF-8"_qs, u"LANG=de_DE.UTF-8"_qs}
                                              << u"en_US_POSIX"_qs;
        // Set but empty is a case of its own, different from a variable that is not there.
        QTest::newRow("an empty LC_ALL") << QStringList{u"LC_ALL="_qs, u"LANG=de_DE.UTF-8"_qs} << QString();
        QTest::newRow("a variant") << QStringList{u"LANG=sr_RS.UTF-8@latin"_qs} << QString();
        QTest::newRow("the euro variant") << QStringList{u"LANG=de_DE@euro"_qs} << QString();
        QTest::newRow("an old language code") << QStringList{u"LANG=iw_IL.UTF-8"_qs} << QString();
        QTest::newRow("an old territory code") << QStringList{u"LANG=en_UK.UTF-8"_qs} << QString();
        QTest::newRow("three letters") << QStringList{u"LANG=ast_ES.UTF-8"_qs} << QString();
        QTest::newRow("a region by digits") << QStringList{u"LANG=es_419.UTF-8"_qs} << QString();
        QTest::newRow("odd case") << QStringList{u"LANG=DE_de.UTF-8"_qs} << QString();
    }

    void sameAsIcu()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, expected);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The developer's own locale settings are removed first, or they would leak into rows such
        // as "nothing set". The keys are a separate list, so removing while looping is fine.
        for (const QString& name : environment.keys()) {
            if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_"))
                environment.remove(name);
        }
        // "LC_ALL=" splits into the name "LC_ALL" and an empty value, which is inserted as such.
        for (const QString& setting : std::as_const(settings))
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        environment.insert(QString::fromLatin1(kProbe), u"1"_qs);
        QProcess copy;
        copy.setProcessEnvironment(environment);
        // Starts this same program; with the probe variable set it prints the names and does not
        // run the tests again.
        copy.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(copy.waitForFinished(60000));
        QCOMPARE(copy.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(copy.readAllStandardOutput()).split(u'\n');
        // Two lines, each with its line break, split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], lines[1]);
        if (!expected.isNull())
            QCOMPARE(lines[0], expected);
    }
};

int main(int argc, char** argv)
{
    // This has to come before the test object and qExec, or the copy would start copies of its own
    // without end.
    if (qEnvironmentVariableIsSet(kProbe))
        return probe(argc, argv);
    QCoreApplication app(argc, argv);
    tst_PZLocaleName test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PZLocaleName.moc"
