/*
 * Checks the filling of printf-like formats, with %@ for objects, from a list of QVariants. Each
 * row of fills_data gives a format, its arguments and the exact text that fills expects; the last
 * case goes through the variadic fill instead.
 */
#include "Platform/StringFormat.h"

#include <QTest>

class tst_StringFormat : public QObject {
    Q_OBJECT
private slots:
    void fills_data();
    void fills();
    void argumentsAreNeverReadAsPlaceholders();
};

void tst_StringFormat::fills_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("object") << "a %@ b" << QVariantList{"x"} << "a x b";
    QTest::newRow("int and string") << "%s [line# %d] : >" << QVariantList{"f()", 12} << "f() [line# 12] : >";
    // The length modifiers are read and skipped; the values here are plain ints.
    QTest::newRow("long modifiers") << "%ld/%lu/%lld" << QVariantList{-3, 4u, 5} << "-3/4/5";
    QTest::newRow("positional") << "%2$@ then %1$@" << QVariantList{"one", "two"} << "two then one";
    QTest::newRow("percent") << "100%% of %d" << QVariantList{7} << "100% of 7";
    // 2.25 is exact in binary and lies midway, so it rounds to the even digit: 2.2, not 2.3.
    QTest::newRow("precision") << "%.1f MB" << QVariantList{2.25} << "2.2 MB";
    QTest::newRow("zero pad") << "%02d:%02d" << QVariantList{3, 45} << "03:45";
    // An argument that is not there gives nothing, while a null one, as in the next row, gives
    // "(null)".
    QTest::newRow("missing argument") << "[%@][%@]" << QVariantList{"a"} << "[a][]";
    QTest::newRow("null object") << "%@" << QVariantList{QVariant()} << "(null)";
    // The unknown %k uses up no argument, so "a" is still there for %@.
    QTest::newRow("unknown conversion kept") << "%k %@" << QVariantList{"a"} << "%k a";
    QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    QTest::newRow("hex") << "%x/%X" << QVariantList{255, 255} << "ff/FF";
}

void tst_StringFormat::fills()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(StringFormat::format(format, args), expected);
}

// Filling one argument after another would fail here: the second would land in the %@ that the
// first brought in.
void tst_StringFormat::argumentsAreNeverReadAsPlaceholders()
{
    // An outside text holding placeholders must come out as it is.
    QCOMPARE(StringFormat::fill(QStringLiteral("%@ commented %@"), QStringLiteral("%2$@ %@"), QStringLiteral("%d")),
             QStringLiteral("%2$@ %@ commented %d"));
}

QTEST_GUILESS_MAIN(tst_StringFormat)
#include "tst_StringFormat.moc"
