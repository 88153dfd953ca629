/*
 * Follows a plug-in configuration from small pieces to the whole: splitting a text at a separator,
 * reading a scrambled record into fixed fields, and parsing the JSON text that carries such a
 * record. The data slots fill rows, and the slot of the same name without "_data" fetches them
 * column by column. Rows state records in plain text and the fixture scrambles them, so expected
 * values stay readable. The parse test also reads the trace log, because several outcomes differ
 * from success only there and in the result code. The scramble key has to be in the environment
 * before the run starts.
 */
#include "Support/PluginPackageFixture.h"
#include "Upgrade/PZPluginConfig.h"
#include "Upgrade/PluginPackageText.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PluginPackageFixture;

namespace {

// Stops at the first zero or at kFieldLength, whichever comes first, so a completely filled field
// is not read past its end. The cast keeps 16 bits of each wchar_t, which is enough for the plain
// ASCII values used here.
QString field(const PluginPackageRecord& record, int index)
{
    const wchar_t* text = record.fields[index];
    QString out;
    for (int i = 0; i < PluginPackageRecord::kFieldLength && text[i]; ++i)
        out += QChar(char16_t(text[i]));
    return out;
}

// Its values belong in fields 3 to 6 in this order: package, folder, version, name. The package
// value carries a folder of its own, "meet/", which must come through unchanged.
const QByteArray kGoodRecord = "application_pkg:meet/PlenzoMeet.zip;application_folder:Plenzo/Meet;application_ver:3.2;application_name:PlenzoMeet.app";

}  // namespace

class tst_PZPluginConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A failure here ends the run before the first row, so a missing key is reported as such
        // and not as a series of mismatched records.
        QVERIFY(!qgetenv("RAVELO_PLUGIN_SCRAMBLE_KEY").isEmpty());
    }

    void splitString_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("empty") << QByteArray("") << QStringList();
        // Three separators enclose only empty pieces, and those are dropped, so the result is an
        // empty list and not four empty strings.
        QTest::newRow("separators only") << QByteArray(";;;") << QStringList();
        QTest::newRow("empty pieces dropped") << QByteArray(";a;;b;") << QStringList{"a", "b"};
        QTest::newRow("no separator") << QByteArray("abc") << QStringList{"abc"};
    }
    void splitString()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, parts);
        // The call below needs its leading "::", because inside this class the bare name finds the
        // test slot itself.
        std::vector<std::string> out;
        ::splitString(text.constData(), ';', out);
        QStringList got;
        for (const std::string& s : out)
            got << QString::fromStdString(s);
        QCOMPARE(got, parts);
    }

    // The record's fields 3 to 6 after reading a plain record text.
    void packageText_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QStringList>("fields");  // 3, 4, 5, 6
        QTest::newRow("all keys") << kGoodRecord
                                  << QStringList{"meet/PlenzoMeet.zip", "Plenzo/Meet", "3.2", "PlenzoMeet.app"};
        // The keys for fields 4 and 5 are absent, so both stay empty, and neither the doubled nor
        // the closing separator disturbs the name that follows.
        QTest::newRow("package, empty piece, name, closing separator")
            << QByteArray("application_pkg:a.zip;;application_name:A.app;") << QStringList{"a.zip", "", "", "A.app"};
        QTest::newRow("value with a colon keeps its first word")
            << QByteArray("application_pkg:first:second") << QStringList{"first", "", "", ""};
        // 126 characters is the longest value stored. One more and the value is dropped whole, not
        // cut to fit, as the next row shows.
        QTest::newRow("126 characters kept") << "application_pkg:" + QByteArray(126, 'x')
                                             << QStringList{QString(126, u'x'), "", "", ""};
        QTest::newRow("127 characters dropped") << "application_pkg:" + QByteArray(127, 'x') << QStringList{"", "", "", ""};
        QTest::newRow("too long does not erase an earlier value")
            << "application_pkg:a.zip;application_pkg:" + QByteArray(127, 'x') << QStringList{"a.zip", "", "", ""};
        // The second value is shorter on purpose: written over "long-name.zip", "b.zip" and its
        // zero would leave "ame.zip" behind in the field unless the rest is cleared. The loop over
        // trailing zeros in packageText() catches that.
        QTest::newRow("a later key overwrites") << QByteArray("application_pkg:long-name.zip;application_pkg:b.zip")
                                                << QStringList{"b.zip", "", "", ""};
        // The second piece is a known key without a colon, so it has no value to store.
        QTest::newRow("keys are case-sensitive") << QByteArray("Application_pkg:a.zip;application_name") << QStringList{"", "", "", ""};
        QTest::newRow("no known key") << QByteArray("other:1;more:2") << QStringList{"", "", "", ""};
    }
    void packageText()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QStringList, fields);
        PluginPackageRecord record;
        // No row expects a value in field 0, so these characters vanish only if the reader clears
        // the record before filling it.
        std::wmemset(record.fields[0], L'z', 5);  // zeroed before reading
        const QByteArray scrambled = scrambleRecord(plain);
        // 1 means that the text could be unscrambled, not that names were found: the row without a
        // known key expects it too.
        QCOMPARE(parsePluginPackageText(scrambled.constData(), &record), 1);
        QCOMPARE(field(record, 0), QString());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(field(record, 3 + i), fields.at(i));
        // Every stored value is followed by zeros up to the field's end.
        for (int f = 3; f < PluginPackageRecord::kFieldCount; ++f) {
            // The length is where the first zero stands, so the loop below starts on that zero and
            // runs to the last element of the field.
            const qsizetype length = field(record, f).size();
            for (int i = int(length); i < PluginPackageRecord::kFieldLength; ++i)
                QCOMPARE(int(record.fields[f][i]), 0);
        }
    }

    void packageTextRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("header only") << QByteArray("0a00");
        // Reading undoes two passes of scrambling. This text is valid for the first, but what
        // comes out is a bare header that leaves the second nothing to decode.
        QTest::newRow("first pass gives only a header") << scrambleOnce("0a00");
    }
    void packageTextRefused()
    {
        QFETCH(QByteArray, text);
        PluginPackageRecord record;
        QCOMPARE(parsePluginPackageText(text.constData(), &record), 0);
        // Null input and a null record both give 0, whatever the row holds.
        QCOMPARE(parsePluginPackageText(nullptr, &record), 0);
        QCOMPARE(parsePluginPackageText(kGoodRecord.constData(), nullptr), 0);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("logLine");
        QTest::addColumn<QStringList>("values");  // plugin, pkg, folder, install path, name

        // Unreadable records and unsafe names share this log line, so only the result code tells
        // them apart.
        const QByteArray failed = "*** ERROR ****** >failed.< *************";
        const QByteArray missing = "*** ERROR ****** >parse application config failed, application_pkg = nil< *************";
        const auto config = [](const QByteArray& plain, const QString& plugin = QStringLiteral("Plenzo Meet Plugin")) {
            return configText(plugin, scrambleRecord(plain));
        };
        const QString plugin = QStringLiteral("Plenzo Meet Plugin");

        // An empty log line stands for success, where the log must hold no error at all. The
        // install path keeps its "~" unexpanded.
        QTest::newRow("accepted") << config(kGoodRecord) << int(PZPluginConfig::Result::Accepted) << QByteArray()
                                  << QStringList{plugin, "meet/PlenzoMeet.zip", "Plenzo/Meet",
                                                 "~/Library/Application Support/Plenzo/Meet", "PlenzoMeet.app"};
        QTest::newRow("not JSON") << QByteArray("{os_mac") << int(PZPluginConfig::Result::RecordUnreadable) << failed
                                  << QStringList{"", "", "", "", ""};
        // The plug-in name is kept although the record fails, so callers must go by the result and
        // not by a filled name.
        QTest::newRow("record missing") << QByteArray(R"({"os_mac":{"plugin_name":"P"}})")
                                        << int(PZPluginConfig::Result::RecordUnreadable) << failed
                                        << QStringList{"P", "", "", "", ""};
        QTest::newRow("record not a string") << QByteArray(R"({"os_mac":{"plugin_name":"P","application_pkg":12}})")
                                             << int(PZPluginConfig::Result::RecordUnreadable) << failed
                                             << QStringList{"P", "", "", "", ""};
        QTest::newRow("record not ASCII") << configText(plugin, "0a00é1f2e") << int(PZPluginConfig::Result::RecordUnreadable)
                                          << failed << QStringList{plugin, "", "", "", ""};
        QTest::newRow("record only a header") << configText(plugin, "0a00") << int(PZPluginConfig::Result::RecordUnreadable)
                                              << failed << QStringList{plugin, "", "", "", ""};
        // The second pass runs over text that is already plain and yields no known key. The
        // outcome is therefore missing names, not an unreadable record, and the install path is
        // the bare prefix with no folder added.
        QTest::newRow("record scrambled once") << configText(plugin, scrambleOnce(kGoodRecord))
                                               << int(PZPluginConfig::Result::NamesMissing) << missing
                                               << QStringList{plugin, "", "", "~/Library/Application Support/", ""};
        QTest::newRow("no known key") << config("other:1") << int(PZPluginConfig::Result::NamesMissing) << missing
                                      << QStringList{plugin, "", "", "~/Library/Application Support/", ""};
        // A complete record does not make up for an empty plug-in name. The values are still
        // filled in, although the result is a refusal.
        QTest::newRow("empty plug-in name") << config(kGoodRecord, QString()) << int(PZPluginConfig::Result::NamesMissing)
                                            << missing
                                            << QStringList{"", "meet/PlenzoMeet.zip", "Plenzo/Meet",
                                                           "~/Library/Application Support/Plenzo/Meet", "PlenzoMeet.app"};
        // The empty value list tells parse() to skip the comparison of values, so these rows fix
        // just the result and the log line.
        const auto unsafe = [&](const char* row, const QByteArray& plain) {
            QTest::newRow(row) << config(plain) << int(PZPluginConfig::Result::NamesUnsafe) << failed << QStringList();
        };
        unsafe("name of two dots", "application_pkg:a.zip;application_folder:F;application_name:..");
        unsafe("name of one dot", "application_pkg:a.zip;application_folder:F;application_name:.");
        unsafe("name with a slash", "application_pkg:a.zip;application_folder:F;application_name:x/y.app");
        // Here the package is present, which makes the result NamesUnsafe. With no names at all it
        // would be NamesMissing.
        unsafe("name missing", "application_pkg:a.zip;application_folder:F");
        unsafe("package ends in two dots", "application_pkg:meet/..;application_folder:F;application_name:A.app");
        unsafe("package ends in a slash", "application_pkg:meet/;application_folder:F;application_name:A.app");
        unsafe("folder missing", "application_pkg:a.zip;application_name:A.app");
        unsafe("folder climbs out", "application_pkg:a.zip;application_folder:../../.ssh;application_name:A.app");
        // "F/../.." enters F, leaves it again and then climbs one level above the start, so
        // looking at the beginning of the path is not enough.
        unsafe("folder climbs out later", "application_pkg:a.zip;application_folder:F/../..;application_name:A.app");
        unsafe("folder absolute", "application_pkg:a.zip;application_folder:/etc;application_name:A.app");
        unsafe("folder with an empty component", "application_pkg:a.zip;application_folder:F//G;application_name:A.app");
        unsafe("folder of one dot", "application_pkg:a.zip;application_folder:.;application_name:A.app");
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(QByteArray, logLine);
        QFETCH(QStringList, values);
        TracerLog log(m_dir.filePath(QStringLiteral("trace.log")));
        // Rows share one log file, and a line left by an earlier row could satisfy the search
        // below.
        log.clear();

        PZPluginConfig config;
        QCOMPARE(int(config.parse(QString::fromUtf8(text))), result);
        if (!values.isEmpty()) {
            QCOMPARE(config.pluginName, values.at(0));
            QCOMPARE(config.applicationPkg, values.at(1));
            QCOMPARE(config.applicationFolder, values.at(2));
            // For an unreadable record the install path is left unchecked; the other rows with
            // values compare it even when the folder is empty.
            if (result != int(PZPluginConfig::Result::RecordUnreadable))
                QCOMPARE(config.installPath, values.at(3));
            QCOMPARE(config.applicationName, values.at(4));
        }
        if (logLine.isEmpty()) {
            QVERIFY2(!log.contains("ERROR"), log.text().constData());
        } else {
            QVERIFY2(log.contains(logLine), log.text().constData());
            QVERIFY(log.contains("PZPluginConfig::parse"));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_PZPluginConfig)
#include "tst_PZPluginConfig.moc"
