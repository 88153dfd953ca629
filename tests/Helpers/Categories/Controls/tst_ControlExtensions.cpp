/*
 * Checks the sorted insert, the two-line caption helpers and the page texture brush. The insert
 * and caption cases are tables of rows that a data function fills and the test of the same name
 * fetches one at a time. Caption text goes through two steps, first wrapping and then cutting at
 * the tail or in the middle, and the width measure is passed in as a function. Most caption cases
 * use a fixed width per character, while the label case measures with the label's real font.
 */
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Categories/MutableArraySortInsert.h"
#include "Helpers/Categories/TextFieldMultilineTruncate.h"

#include <QSet>
#include <QTest>

using namespace TextFieldMultilineTruncate;

namespace {

// Every character is 10 wide, so the cases read without a font.
const WidthOf kTenEach = [](const QString& text) { return qreal(text.size() * 10); };

// The existing item comes first: a negative result keeps it ahead of the new object, and zero
// means they are equal. Comparing instead of subtracting avoids overflow for values far apart.
int numeric(int existing, int object)
{
    return existing < object ? -1 : existing > object ? 1
                                                      : 0;
}

}  // namespace

class tst_ControlExtensions : public QObject {
    Q_OBJECT
private slots:
    void sortInsert_data()
    {
        QTest::addColumn<QList<int>>("array");
        QTest::addColumn<int>("object");
        // The cells must have exactly the column's type, hence the casts in the rows below; a
        // plain 0 would be an int.
        QTest::addColumn<qsizetype>("index");
        QTest::newRow("empty") << QList<int>{} << 5 << qsizetype(0);
        QTest::newRow("after equal ones") << QList<int>{1, 2, 2, 3} << 2 << qsizetype(3);
        QTest::newRow("first") << QList<int>{1, 2} << 0 << qsizetype(0);
        QTest::newRow("last") << QList<int>{1, 2} << 9 << qsizetype(2);
    }
    void sortInsert()
    {
        QFETCH(QList<int>, array);
        QFETCH(int, object);
        QFETCH(qsizetype, index);
        // The call changes the fetched local copy, so the returned index is checked along with the
        // array: it must still be sorted and hold the object at that index.
        QCOMPARE(MutableArraySortInsert::insertObjectUsingCompare(array, object, numeric), index);
        QVERIFY(std::is_sorted(array.begin(), array.end()));
        QCOMPARE(array.at(index), object);
    }

    void twoLineCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("middle");
        QTest::newRow("fits in two lines") << "abcdefgh" << 45.0 << "abcdefgh"
                                           << "abcdefgh";
        // First line: the longest prefix narrower than the field (4 of 45).
        QTest::newRow("longer") << "abcdefghijklmn" << 45.0 << "abcd\ne..."
                                << "abcd\nefghijklmn";
        // After "abcd" the rest, "efghijk", is 70 wide and exceeds 45. Both cuts leave four
        // characters, 40 wide: the tail cut keeps the "e" before the dots, the middle cut the "k"
        // after them.
        QTest::newRow("middle cut") << "abcdefghijk" << 45.0 << "abcd\ne..."
                                    << "abcd\n...k";
        // Nothing fits on the first line, so it stays empty and the whole text moves uncut to the
        // second.
        QTest::newRow("field of width 0") << "abc" << 0.0 << "\nabc"
                                          << "\nabc";
    }
    void twoLineCaption()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QString, tail);
        QFETCH(QString, middle);
        const std::optional<QString> caption = wrappedCaptionText(text, width, kTenEach);
        // No caption means the text needs no wrapping and is shown as it is, so the cuts run only
        // on a wrapped one.
        QCOMPARE(caption ? tailTruncatedCaption(*caption, width, kTenEach) : text, tail);
        QCOMPARE(caption ? middleTruncatedCaption(*caption, width, kTenEach) : text, middle);
    }

    void longestFirstLine()
    {
        QCOMPARE(getMaximumLengthOfFirstLine(QStringLiteral("abcdefghij"), 45, kTenEach), qsizetype(4));
        QCOMPARE(getMaximumLengthOfFirstLine(QStringLiteral("abcdefghij"), 0, kTenEach), qsizetype(0));
        QCOMPARE(getMaximumLengthOfFirstLine(QString(), 50, kTenEach), qsizetype(0));
    }

    void pageTextureIsAPattern()
    {
        const QBrush brush = ColorPlenzo::plenzoPageTextureColor();
        QCOMPARE(brush.style(), Qt::TexturePattern);
        // The tile is read from the brush's image, or from its pixmap when that image is null.
        const QImage tile = brush.textureImage().isNull() ? brush.texture().toImage() : brush.textureImage();
        QVERIFY(!tile.isNull());
        // A grain, not one flat colour.
        QSet<QRgb> shades;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                shades.insert(tile.pixel(x, y));
        QVERIFY(shades.size() > 1);
    }

    void labelIsWrapped()
    {
        QLabel label(QStringLiteral("A fairly long binder name that will not fit on two lines at all"));
        label.resize(80, 40);
        wrappedToTailMultiline(&label);
        // The line count is checked before the second line is indexed, since a failed comparison
        // leaves the test.
        const QStringList lines = label.text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].endsWith(QStringLiteral("...")));
        const WidthOf widthOf = widthInFont(label.font());
        // The exact letters depend on the font, so only the limits are checked: the first line
        // stays below the label's width of 80, the second may reach it.
        QVERIFY(widthOf(lines[0]) < 80);
        QVERIFY(widthOf(lines[1]) <= 80);
    }
};

// The label is a widget and needs an application object, which this main creates.
QTEST_MAIN(tst_ControlExtensions)
#include "tst_ControlExtensions.moc"
