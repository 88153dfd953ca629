/*
 * Checks the string helpers: URL encoding, JSON parsing, comparing and trimming, shortening, byte
 * counts, conversions between string types, and text measuring. Slots ending in _data fill a
 * table, and the slot of the same name then runs once per row and fetches the columns by name; the
 * remaining slots hold their input inline. The slots share no state, so each can run alone or in
 * any order. The program has its own main, which creates the GUI application first because fonts
 * can't be measured without it.
 */
#include "Helpers/Categories/StringExtension.h"

#include <QFont>
#include <QGuiApplication>
#include <QtTest>

class tst_StringExtension : public QObject {
    Q_OBJECT

private slots:
    void urlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each character becomes a row of its own, so a failure names the one that was not
        // escaped. The percent sign is among them: it must turn into %25, or decoding would not
        // give back the text.
        const char* reserved = "!*'();:@&=+$,/?%#[]\" ";
        for (const char* c = reserved; *c; ++c) {
            const QString one = QString(QLatin1Char(*c));
            // The expected value is the character code in upper-case hex: "/" is 0x2F and gives
            // "%2F". The character is passed as an argument of addRow, not as part of its format,
            // so "%" does no harm in the row name.
            QTest::addRow("reserved %s", qPrintable(one))
                << one << QStringLiteral("%") + QString::number(uchar(*c), 16).toUpper().rightJustified(2, u'0');
        }
        QTest::newRow("space and ampersand") << QStringLiteral("a b&c") << QStringLiteral("a%20b%26c");
        // Escapes are made from UTF-8 bytes, not from characters: U+00E9 is the two bytes C3 A9
        // and so gives two escapes.
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << QStringLiteral("%C3%A9");
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("%F0%9F%98%80");
        QTest::newRow("never allowed in addresses") << QStringLiteral("<>\\^`{|}") << QStringLiteral("%3C%3E%5C%5E%60%7B%7C%7D");
        // Codes below 16 keep their leading zero: a line feed is %0A, not %A.
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << QStringLiteral("a%0Ab%09c");
        QTest::newRow("unreserved stay") << QStringLiteral("Az09-._~") << QStringLiteral("Az09-._~");
        // The plus must be escaped, because form decoders read a bare "+" as a space.
        QTest::newRow("e-mail") << QStringLiteral("jo+1@x.org") << QStringLiteral("jo%2B1%40x.org");
    }

    void urlEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StringExtension::urlEncode(text), expected);
    }

    // Only a complete object or array at the top level gives a value; everything else gives an
    // invalid QVariant. Type 0 stands for that, and count is then ignored.
    void JSONValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");  // QMetaType id, or 0 for none
        QTest::addColumn<int>("count");
        // count covers the top level only: "a" and "b" make 2, and the nested array adds nothing.
        QTest::newRow("object") << QStringLiteral("{\"a\":1,\"b\":{\"c\":[1,2]}}") << int(QMetaType::QVariantMap) << 2;
        QTest::newRow("array of two numbers") << QStringLiteral("[1, 2]") << int(QMetaType::QVariantList) << 2;
        QTest::newRow("lone brace") << QStringLiteral("{") << 0 << 0;
        QTest::newRow("trailing garbage") << QStringLiteral("{\"a\":1} x") << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("bare number") << QStringLiteral("42") << 0 << 0;
        QTest::newRow("bare string") << QStringLiteral("\"text\"") << 0 << 0;
        QTest::newRow("null") << QStringLiteral("null") << 0 << 0;
        // Half of a surrogate pair is not valid Unicode text and has no UTF-8 form, so the input
        // must be refused.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 0 << 0;
        QString many = QStringLiteral("[");
        for (int i = 0; i < 200000; ++i)
            many += QStringLiteral("%1,").arg(i);
        // Every number in the loop leaves a comma behind, so a last 0 closes the list properly.
        // That makes 200000 + 1 = 200001 items.
        many += QStringLiteral("0]");
        QTest::newRow("huge array") << many << int(QMetaType::QVariantList) << 200001;
        // The brackets are balanced, so only the depth is at fault. The parser has to give up
        // cleanly here and not run out of stack.
        QTest::newRow("deep nesting") << QString(100000, u'[') + QString(100000, u']') << 0 << 0;
        // The key holds the letter itself, while the value holds a JSON escape that the parser has
        // to decode.
        QTest::newRow("unicode keys") << QStringLiteral("{\"\u00e9\":\"\\u00e9\"}") << int(QMetaType::QVariantMap) << 1;
    }

    void JSONValue()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, count);
        const QVariant value = StringExtension::JSONValue(text);
        if (type == 0) {
            QVERIFY(!value.isValid());
            return;
        }
        // The type is checked before converting, since toMap() or toList() on another type would
        // just return an empty container and blur the cause.
        QCOMPARE(value.metaType().id(), type);
        if (type == QMetaType::QVariantMap)
            QCOMPARE(value.toMap().size(), count);
        else
            QCOMPARE(value.toList().size(), count);
    }

    // The returned map is an ordinary value: adding a key works and leaves the nested list
    // readable.
    void JSONValueIsMutable()
    {
        QVariantMap map = StringExtension::JSONValue(QStringLiteral("{\"a\":[1]}")).toMap();
        map.insert(QStringLiteral("b"), 2);
        QCOMPARE(map.value(QStringLiteral("a")).toList().value(0).toInt(), 1);
        QCOMPARE(map.size(), 2);
    }

    // One line per rule: a trailing slash does not matter to isSamePath but case does, and trim
    // removes line breaks while keeping the space inside.
    void smallTests()
    {
        QVERIFY(StringExtension::isSamePath(QStringLiteral("/a/b/"), QStringLiteral("/a/b")));
        QVERIFY(!StringExtension::isSamePath(QStringLiteral("/a/b"), QStringLiteral("/A/b")));
        QVERIFY(!StringExtension::isSamePath(QStringLiteral("/a/b"), QString()));
        QCOMPARE(StringExtension::filterNumbers(QStringLiteral("a1b22 c333")), QStringLiteral("122333"));
        QCOMPARE(StringExtension::trim(QStringLiteral(" \n\tab c\r\n")), QStringLiteral("ab c"));
        QVERIFY(StringExtension::containsString(QStringLiteral("Hello"), QStringLiteral("ell")));
        QVERIFY(!StringExtension::containsString(QStringLiteral("Hello"), QStringLiteral("ELL")));
        QVERIFY(StringExtension::containsString(QStringLiteral("Hello"), QStringLiteral("ELL"), Qt::CaseInsensitive));
        // Inserted text is not scanned again. The first argument is itself "%@"; replacing one
        // placeholder after another in the whole string would put the 2 there and give "2-%@".
        QCOMPARE(StringExtension::stringWithFormat(QStringLiteral("%@-%@"), {QStringLiteral("%@"), 2}), QStringLiteral("%@-2"));
        QCOMPARE(StringExtension::safeStringForArrayItem(QVariant()).toString(), QStringLiteral(""));
    }

    // The brief form keeps both ends. The rows fit a head of limit/2 and a tail of limit/2 - 2:
    // for 20 that is 10 and 8 characters around the dots, for 6 it is 3 and 1, and for 3 the tail
    // is gone.
    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("brief");
        QTest::addColumn<QString>("truncated");
        const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        // The truncated form counts the dots within the limit: 17 + 3 = 20. For the limits 3, 1
        // and 0 below, the dots come on top of the kept characters.
        QTest::newRow("30 chars, 20") << thirty << 20 << QStringLiteral("abcdefghij...wxyz0123") << QStringLiteral("abcdefghijklmnopq...");
        // A text exactly as long as the limit is returned unchanged by both functions.
        QTest::newRow("short enough") << QStringLiteral("abc") << 3 << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("10 chars, 6") << QStringLiteral("0123456789") << 6 << QStringLiteral("012...9") << QStringLiteral("012...");
        QTest::newRow("tiny limit") << QStringLiteral("0123456789") << 3 << QStringLiteral("0...") << QStringLiteral("012...");
        QTest::newRow("limit 1") << QStringLiteral("0123456789") << 1 << QStringLiteral("...") << QStringLiteral("0...");
        QTest::newRow("limit 0") << QStringLiteral("0123456789") << 0 << QStringLiteral("...") << QStringLiteral("...");
    }

    void shortening()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, brief);
        QFETCH(QString, truncated);
        QCOMPARE(StringExtension::briefStringWithLength(text, limit), brief);
        QCOMPARE(truncateWithEllipsis(text, limit), truncated);
    }

    void formatByteCount_data()
    {
        QTest::addColumn<qulonglong>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << 999ULL << QStringLiteral("999");
        QTest::newRow("1500") << 1500ULL << QStringLiteral("1.50K");
        QTest::newRow("2.5M") << 2500000ULL << QStringLiteral("2.50M");
        QTest::newRow("3G") << 3000000000ULL << QStringLiteral("3.00G");
    }

    void formatByteCount()
    {
        QFETCH(qulonglong, count);
        QFETCH(QString, text);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::formatByteCount(count), text);
    }

    // The isNull() checks are stricter than isEmpty(): empty wide or UTF-8 input, like a null
    // pointer, must give a null string. A letter outside ASCII makes cStringFromString return
    // null, not a partial result.
    void byteStrings()
    {
        QCOMPARE(cStringFromString(QStringLiteral("abc")), QByteArray("abc"));
        QVERIFY(cStringFromString(QStringLiteral("ab\u00e9")).isNull());
        QVERIFY(stringFromWideString(L"").isNull());
        QVERIFY(stringFromWideString(nullptr).isNull());
        QCOMPARE(stringFromWideString(L"h\u00e9\U0001F600"), QString::fromUtf8("h\xC3\xA9\xF0\x9F\x98\x80"));
        QCOMPARE(utf8CStringFromWideString(L"\u00e9"), QByteArray("\xC3\xA9"));
        QVERIFY(stringFromUTF8CString("").isNull());
        QCOMPARE(utf32CString(QStringLiteral("a")).size(), 8);
    }

    // Compares sizes with each other and not with fixed pixels, so the checks survive a
    // substituted font.
    void measuring()
    {
        const QFont font(QStringLiteral("DejaVu Sans"), 12);
        const QString text = QStringLiteral("one two three four five six seven eight nine ten");
        const double oneLine = StringExtension::caculateHeightWithFontType(text, font);
        const double wrapped = StringExtension::caculateHeightWithFontType(text, font, 60);
        // Without this, two zero heights would satisfy the next check.
        QVERIFY(oneLine > 0);
        QVERIFY(wrapped >= 3 * oneLine);
        // Shows that the unwrapped text is wider than 60, so the limit in the next line really has
        // an effect.
        QVERIFY(StringExtension::caculateSizeWithFontType(text, font).width() > 60);
        QVERIFY(StringExtension::caculateSizeWithFontType(text, font, 60).width() <= 60);
    }
};

int main(int argc, char** argv)
{
    // Takes out the arguments meant for Qt itself, so qExec below sees only what is left.
    QGuiApplication app(argc, argv);
    tst_StringExtension test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_StringExtension.moc"
