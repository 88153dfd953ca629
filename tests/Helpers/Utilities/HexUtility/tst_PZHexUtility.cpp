/*
 * Checks the hex scrambling in both directions. Texts built here with a chosen start index and
 * filler count pin down how the reader treats the header, the key's wrap and the output limit;
 * round trips then check that the writer's output is understood by the reader. Both sides depend
 * on a key taken from the environment, so the run needs that variable set.
 */
#include "Helpers/Utilities/PZHexUtility.h"

#include <QtTest>

#include <cstring>

namespace {

// Read once, before main starts. An unset variable gives an empty key, which initTestCase turns
// into a failure.
const QByteArray kKey = qgetenv("RAVELO_PLUGIN_SCRAMBLE_KEY");

// Builds a scrambled text with a chosen start index and filler count.
QByteArray scramble(const QByteArray& plain, int start, int fillerCount)
{
    // The start index and the next byte make up the four header characters. For scramble("hello",
    // 3, 1) they are "03" and "a5", then one filler pair and five pairs of text follow, 16
    // characters in all.
    QByteArray text = QByteArray::number(start, 16).rightJustified(2, '0');
    // The low two bits of 0xa4 are clear, so a count from 0 to 3 is kept there unchanged; a larger
    // one would spill into the other bits.
    text += QByteArray::number(0xa4 | fillerCount, 16).rightJustified(2, '0');
    for (int i = 0; i < fillerCount; ++i)
        text += "5a";
    // The index may exceed the key's length, as 255 can, so it is reduced before use.
    int position = start % kKey.size();
    for (char c : plain) {
        text += QByteArray::number(uchar(c) ^ uchar(kKey.at(position)), 16).rightJustified(2, '0');
        position = (position + 1) % kKey.size();
    }
    return text;
}

}  // namespace

class tst_PZHexUtility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The rows divide by the key's length, so an empty key has to stop the run before they are
        // built.
        QVERIFY(kKey.size() > 10);
    }

    void unscramble_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("plain text") << scramble("hello", 3, 1) << 64 << 5 << QByteArray("hello");
        QTest::newRow("no filler") << scramble("abc", 0, 0) << 64 << 3 << QByteArray("abc");
        QTest::newRow("header only") << scramble("", 0, 2) << 64 << 0 << QByteArray();
        QTest::newRow("filler count 3, 10 characters") << scramble("", 1, 3) << 64 << 0 << QByteArray();
        QTest::newRow("too short for header") << QByteArray("0a") << 64 << 0 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 64 << 0 << QByteArray();
        // All five pairs count, but the zero byte is left out of the result, since it would end
        // the text after "ab".
        QTest::newRow("zero byte is skipped and counted") << scramble(QByteArray("ab\0cd", 5), 5, 0) << 64 << 5 << QByteArray("abcd");
        QTest::newRow("limit 1") << scramble("hello", 3, 1) << 1 << 0 << QByteArray();
        // A capacity of 4 holds three characters and the closing zero.
        QTest::newRow("limit reached") << scramble("hello world", 3, 1) << 4 << 3 << QByteArray("hel");
        // The first two characters use the last two key bytes and the third starts again at the
        // first.
        QTest::newRow("key wraps from its last byte") << scramble("wrap around", int(kKey.size()) - 2, 0) << 64 << 11 << QByteArray("wrap around");
        QTest::newRow("start index 255") << scramble("far", 255, 0) << 64 << 3 << QByteArray("far");
        QTest::newRow("upper-case digits") << scramble("Up", 2, 1).toUpper() << 64 << 2 << QByteArray("Up");
    }

    void unscramble()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, capacity);
        QFETCH(int, pairs);
        QFETCH(QByteArray, plain);
        char buffer[80];
        // The marker fill makes a write beyond the capacity visible; the largest capacity, 64,
        // still leaves room to look.
        std::memset(buffer, 'X', sizeof buffer);
        QCOMPARE(unscrambleHexString(text.constData(), buffer, capacity), pairs);
        QCOMPARE(QByteArray(buffer), plain);
        // Never past the capacity.
        QVERIFY(std::strlen(buffer) < size_t(capacity));
        QCOMPARE(buffer[capacity], 'X');
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("word") << QByteArray("plugin-package-1.2.3.pkg");
        QTest::newRow("long") << QByteArray(500, 'q');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        char scrambled[2048];
        const int count = scrambleToHexString(plain.constData(), scrambled, sizeof scrambled);
        // The return value is the text's length plus two, not the length itself.
        QCOMPARE(count, int(std::strlen(scrambled)) + 2);
        char back[1024];
        QCOMPARE(unscrambleHexString(scrambled, back, sizeof back), int(plain.size()));
        QCOMPARE(QByteArray(back), plain);
        // The header never leaks the plain text.
        if (!plain.isEmpty())
            QVERIFY(!QByteArray(scrambled).contains(plain.toHex()));
    }

    void scrambleStopsBeforeCapacity()
    {
        char out[16];
        std::memset(out, 'X', sizeof out);
        scrambleToHexString("a long text that cannot fit", out, 12);
        QVERIFY(std::strlen(out) < 12);
        // The byte right after the stated capacity must be untouched, although the array itself is
        // longer.
        QCOMPARE(out[12], 'X');
    }

    void hexHelpers()
    {
        QCOMPARE(QByteArray(hexStringFromByte(0x1f)), QByteArray("1f"));
        QCOMPARE(QByteArray(hexStringFromByte(0)), QByteArray("00"));
        QCOMPARE(intFromHexString("1f"), 31);
        QCOMPARE(intFromHexString("1F"), 31);
        QCOMPARE(intFromHexString("g1"), 0);
        // Reading stops at the first character that is no hex digit; ':' directly follows '9' in
        // ASCII, so it tests the edge of the digit range.
        QCOMPARE(intFromHexString("ff:"), 255);
    }
};

QTEST_GUILESS_MAIN(tst_PZHexUtility)
#include "tst_PZHexUtility.moc"
