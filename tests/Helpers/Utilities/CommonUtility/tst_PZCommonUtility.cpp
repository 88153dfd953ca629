/*
 * Checks the free helper functions for e-mail texts, tick differences, digests and Base64, random
 * numbers, names and the temporary folder. The e-mail and tick tests are table-driven: Qt Test
 * runs the slot once for each row that its _data partner adds, and the columns are fetched by
 * name. The e-mail check is also compared with a regular expression over a whole range of short
 * texts. Slots that share a name with the function they test must call it with a leading "::", or
 * they would call themselves. The last slot changes the environment of the whole process, so a
 * slot added after it would run with that change.
 */
#include "Helpers/Utilities/PZCommonUtility.h"

#include <QtTest>

class tst_PZCommonUtility : public QObject {
    Q_OBJECT

private slots:
    void isValidEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("plain") << QStringLiteral("a@b.com") << true;
        QTest::newRow("upper case") << QStringLiteral("A@B.COM") << true;
        // The character before the last letters may be anything but a line break: here "b" is the
        // domain, "c" that character and "om" the letters.
        QTest::newRow("any character before the last letters") << QStringLiteral("a@bcom") << true;
        QTest::newRow("one-letter top level") << QStringLiteral("a@b.c") << false;
        QTest::newRow("digits at the end") << QStringLiteral("a@b.c12") << false;
        // Five letters pass because the domain part can take in the dot: "b." is the domain, "a"
        // the free character and "bcde" the four letters.
        QTest::newRow("long top level still matches loosely") << QStringLiteral("a@b.abcde") << true;
        QTest::newRow("no at sign") << QStringLiteral("ab.com") << false;
        QTest::newRow("two at signs") << QStringLiteral("a@b@c.com") << false;
        QTest::newRow("plus and percent") << QStringLiteral("a.b+c%d@x-y.org") << true;
        QTest::newRow("space inside") << QStringLiteral("a b@c.com") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("\u00e9@b.com") << false;
        QTest::newRow("an at sign as the character before the last letters") << QStringLiteral("a@b@cc") << true;
        // As in the pattern, "$" also matches just before one final line break, but not before
        // two.
        QTest::newRow("a line break after the end") << QStringLiteral("a@b.com\n") << true;
        QTest::newRow("two line breaks after the end") << QStringLiteral("a@b.com\n\n") << false;
        QTest::newRow("a line break before the last letters") << QStringLiteral("a@b\ncom") << false;
        // Ignoring case follows Unicode here: the long s folds to "s" and the Kelvin sign to "k",
        // so both count as letters.
        QTest::newRow("long s and Kelvin sign as letters") << QStringLiteral("\u017f@\u212a.c\u017f") << true;
        // A valid pair counts as one character and can stand where the dot would; a lone surrogate
        // is not valid UTF-16 and matches nothing.
        QTest::newRow("a pair of surrogates before the last letters") << QStringLiteral("a@b\U0001F600com") << true;
        QTest::newRow("a lone surrogate before the last letters") << (QStringLiteral("a@b") + QChar(0xd800) + QStringLiteral("com")) << false;
        QTest::newRow("empty local part") << QStringLiteral("@b.com") << false;
        QTest::newRow("empty domain") << QStringLiteral("a@.com") << true;
        // One letter shorter than the row above: "." is the domain and "c" the free character,
        // which leaves only "o" where two letters are needed.
        QTest::newRow("nothing before the last letters") << QStringLiteral("a@.co") << false;
    }

    void isValidEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(::isValidEmail(text), valid);
    }

    // The same answer as the pattern the sign-in window has always matched,
    // on every short text made of the characters that matter to it.
    void isValidEmailAgreesWithThePattern()
    {
        const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+.[A-Z]{2,4}$"),
                                         QRegularExpression::CaseInsensitiveOption);
        // Eleven characters make 1,948,716 texts of one to six characters.
        const QString alphabet = QStringLiteral("aZ9.@-+\n \u00e9\u212a");
        QList<qsizetype> digits;
        // Six is the least that lets a text match at all: one local character, the at sign, one
        // domain character, the free character and two letters. A lower limit would compare
        // refusals only.
        for (int length = 1; length <= 6; ++length) {
            digits.fill(0, length);
            for (;;) {
                QString text;
                for (const qsizetype d : digits)
                    text += alphabet.at(d);
                QCOMPARE(::isValidEmail(text), pattern.match(text).hasMatch());
                qsizetype i = 0;
                // Counts up like an odometer with the first digit running fastest. A digit that
                // reaches the alphabet's size goes back to 0 and carries to the next; a carry past
                // the last digit means that every text of this length has been tried.
                while (i < length && ++digits[i] == alphabet.size())
                    digits[i++] = 0;
                if (i == length)
                    break;
            }
        }
    }

    void elapsedTicks_data()
    {
        QTest::addColumn<uint>("earlier");
        QTest::addColumn<uint>("later");
        QTest::addColumn<uint>("elapsed");
        QTest::newRow("plain") << 10u << 15u << 5u;
        QTest::newRow("same") << 7u << 7u << 0u;
        QTest::newRow("wrap by one") << 0xFFFFFFFFu << 0u << 1u;
        // The difference is taken modulo 2^32: six ticks from 0xFFFFFFFA to the wrap and five
        // after it make 11.
        QTest::newRow("across the wrap") << 0xFFFFFFFAu << 5u << 11u;
        QTest::newRow("a day across the wrap") << 0xFFFFFFFFu - 43199u << 43200u << 86400u;
        QTest::newRow("largest") << 0u << 0xFFFFFFFFu << 0xFFFFFFFFu;
    }

    void elapsedTicks()
    {
        QFETCH(uint, earlier);
        QFETCH(uint, later);
        QFETCH(uint, elapsed);
        QCOMPARE(::elapsedTicks(earlier, later), elapsed);
    }

    void md5()
    {
        // A null string gives null back, while an empty one is hashed as zero bytes.
        QVERIFY(md5HexOfString(QString()).isNull());
        QCOMPARE(md5HexOfString(QStringLiteral("")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(md5HexOfString(QStringLiteral("\u00e9")), md5HexOfData(QByteArray("\xC3\xA9")));
        // Empty data gets this fixed text from the hex form, but the real digest of zero bytes
        // from the Base64 form.
        QCOMPARE(md5HexOfData(QByteArray()), QStringLiteral("1234567890"));
        QCOMPARE(md5Base64OfData(QByteArray()), QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg=="));
        QCOMPARE(stringFromBase64(base64OfString(QStringLiteral("h\u00e9"))), QStringLiteral("h\u00e9"));
        // The bytes FF FE are not valid UTF-8, so decoding answers null instead of a text with
        // replacement characters.
        QVERIFY(stringFromBase64(QString::fromLatin1(QByteArray("\xff\xfe").toBase64())).isNull());
    }

    void randomInRange()
    {
        QCOMPARE(::randomInRange(7, 7), 7u);
        // The upper end is exclusive, and a range that is empty or reversed gives the lower end.
        QCOMPARE(::randomInRange(7, 3), 7u);
        for (int i = 0; i < 100; ++i) {
            const uint32_t r = ::randomInRange(10, 13);
            QVERIFY(r >= 10 && r < 13);
        }
    }

    void names()
    {
        // The largest 64-bit value would show a conversion through a signed type as -1.
        QCOMPARE(stringFromUInt64(18446744073709551615ULL), QStringLiteral("18446744073709551615"));
        // Only the low 32 bits of the address appear, in upper case: 0x12ABCDEFAB becomes
        // ABCDEFAB.
        QCOMPARE(notificationNameForObject(reinterpret_cast<const void*>(uintptr_t(0x12abcdef00ULL | 0xab))),
                 QStringLiteral("NOTIFICATION0xABCDEFAB"));
        // The two clock reads may fall on either side of a full second.
        QVERIFY(qAbs(qint64(currentTimeSeconds()) - QDateTime::currentSecsSinceEpoch()) <= 1);
    }

    void tempFolderIsPrivate()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString folder = tempDirectory();
        QVERIFY(folder.startsWith(runtime.path()));
        QVERIFY(QFileInfo(folder).isDir());
        // The mask 0x0077 covers Qt's group and other permission bits, so none of them may be set.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(tempFilePath(QStringLiteral("x")), folder + QStringLiteral("/x"));
    }
};

QTEST_GUILESS_MAIN(tst_PZCommonUtility)
#include "tst_PZCommonUtility.moc"
