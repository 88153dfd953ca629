/*
 * Checks how sections and their rows are laid out as one flat list of table rows, without putting
 * a table on screen. Most cases start from three expanded sections, build a layout from row counts
 * and expanded flags, and compare what it answers with positions counted by hand. Changes are
 * written as short text operations that are applied in order; afterwards the header positions, the
 * total and the inner consistency of the list are checked. Clicks and mappings only read a layout,
 * turning flat rows into section and row pairs and back.
 */
#include "Helpers/Views/PZSectionTableLayout.h"

#include <QTest>

namespace {

// Sections given as their row counts and whether they start expanded.
struct Sections {
    // Both lists are indexed by section, so they must have the same length.
    QList<int> rows;
    QList<bool> expanded;
};

// The callbacks refer to the sections by reference, and callers pass temporaries, so the layout
// may use them only during reload and not afterwards.
PZSectionTableLayout makeLayout(const Sections& sections)
{
    PZSectionTableLayout layout;
    layout.reload(
        sections.rows.size(), [&](qint64 s) { return qint64(sections.rows[s]); },
        [&](qint64 s) { return bool(sections.expanded[s]); });
    return layout;
}

// Collects the flat row of each section's header, in section order. For sections of 2 and 3
// expanded rows this is 0 and 3, because the header takes a row of its own.
QList<qint64> headers(const PZSectionTableLayout& layout)
{
    QList<qint64> result;
    for (const auto& section : layout.sectionsArray())
        result << section->index;
    return result;
}

// Each header entry stands at its section's index and every data entry
// belongs to the section whose header precedes it.
bool invariantsHold(const PZSectionTableLayout& layout)
{
    // Starts before the first section, so that a data entry standing ahead of any header is
    // noticed.
    qint64 section = -1;
    for (qint64 row = 0; row < layout.rowCount(); ++row) {
        // The header must be the very object held in the list of sections, not one that merely
        // looks alike, or a change made through one would not show in the other.
        const auto& entry = layout.contentsArray()[size_t(row)];
        if (entry.isHeader()) {
            ++section;
            if (section >= layout.sectionsCount() || layout.sectionsArray()[size_t(section)] != entry.header
                || entry.header->index != row)
                return false;
        } else if (section < 0 || entry.data->sectionEntity != layout.sectionsArray()[size_t(section)]) {
            return false;
        }
    }
    // Catches sections whose header is missing at the end. Without sections it compares -1 with 0
    // - 1 and holds as well.
    return section == layout.sectionsCount() - 1;
}

// Takes the section first, as the test data does, while the factory it calls wants the row first.
IndexPath path(qint64 section, qint64 row)
{
    return IndexPath::indexPathForRowInSection(row, section);
}

// "insert s r", "delete s r n", "expand s n", "collapse s"
void apply(PZSectionTableLayout& layout, const QString& operation)
{
    // The numbers are read by position, so an operation must carry all of its own. The last number
    // of "expand" is the row count that the section gets on opening.
    const QStringList w = operation.split(QLatin1Char(' '));
    if (w[0] == QLatin1String("insert"))
        layout.insertRowAtIndexPath(path(w[1].toLongLong(), w[2].toLongLong()));
    else if (w[0] == QLatin1String("delete"))
        layout.deleteRowsAtIndexPath(path(w[1].toLongLong(), w[2].toLongLong()), w[3].toLongLong());
    else if (w[0] == QLatin1String("expand"))
        layout.expandSection(w[1].toLongLong(), true, w[2].toLongLong());
    else if (w[0] == QLatin1String("collapse"))
        layout.expandSection(w[1].toLongLong(), false, 0);
}

// Flat rows: header 0 with data 1 and 2, header 3 with data 4 to 6, header 7 with data 8, nine
// rows in all. The expected values below are counted from this.
const Sections kThree{{2, 3, 1}, {true, true, true}};

}  // namespace

class tst_PZSectionTableLayout : public QObject {
    Q_OBJECT
private slots:
    void operations_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<bool>>("expanded");
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QList<qint64>>("expectedHeaders");
        // QtTest checks the type of each value against its column at run time, which is why the
        // numbers in the rows are wrapped in qint64.
        QTest::addColumn<qint64>("expectedRowCount");

        QTest::newRow("no sections") << QList<int>{} << QList<bool>{} << QStringList{} << QList<qint64>{}
                                     << qint64(0);
        // A collapsed section keeps its header row, so the row counts 4, 2 and 7 do not matter
        // here.
        QTest::newRow("all collapsed: one row per section")
            << QList<int>{4, 2, 7} << QList<bool>{false, false, false} << QStringList{} << QList<qint64>{0, 1, 2}
            << qint64(3);
        QTest::newRow("2, 3, 1 expanded") << kThree.rows << kThree.expanded << QStringList{}
                                          << QList<qint64>{0, 3, 7} << qint64(9);
        // The three data rows of section 1 go: the header after them moves from 7 to 4 and the
        // total from 9 to 6.
        QTest::newRow("collapse section 1") << kThree.rows << kThree.expanded << QStringList{"collapse 1"}
                                            << QList<qint64>{0, 3, 4} << qint64(6);
        QTest::newRow("collapse and expand again")
            << kThree.rows << kThree.expanded << QStringList{"collapse 1", "expand 1 3"} << QList<qint64>{0, 3, 7}
            << qint64(9);
        // The count given on expanding wins over the 2 from the reload: one header and 5 rows put
        // the next header at 6, and 6 + 1 + 1 = 8.
        QTest::newRow("expand picks up rows added while collapsed")
            << QList<int>{2, 1} << QList<bool>{false, true} << QStringList{"expand 0 5"} << QList<qint64>{0, 6}
            << qint64(8);
        // The 9 must not be taken over, since the section is open already.
        QTest::newRow("expanding an expanded section changes nothing")
            << kThree.rows << kThree.expanded << QStringList{"expand 0 9"} << QList<qint64>{0, 3, 7} << qint64(9);
        QTest::newRow("collapsing a collapsed section changes nothing")
            << QList<int>{2, 1} << QList<bool>{false, true} << QStringList{"collapse 0"} << QList<qint64>{0, 1}
            << qint64(3);
        QTest::newRow("empty expanded section") << QList<int>{0, 2} << QList<bool>{true, true}
                                                << QStringList{"collapse 0", "expand 0 0"} << QList<qint64>{0, 1}
                                                << qint64(4);
        // Section 0 has rows 0 and 1, so row 2 is the place just behind its last one, the furthest
        // at which an insertion is still accepted.
        QTest::newRow("insert [0, 2]") << kThree.rows << kThree.expanded << QStringList{"insert 0 2"}
                                       << QList<qint64>{0, 4, 8} << qint64(10);
        QTest::newRow("insert consecutive rows") << kThree.rows << kThree.expanded
                                                 << QStringList{"insert 1 0", "insert 1 1"}
                                                 << QList<qint64>{0, 3, 9} << qint64(11);
        // Counted blindly, row 5 of section 0 would be flat row 0 + 1 + 5 = 6, in the middle of
        // section 1.
        QTest::newRow("insert into another section's place is ignored")
            << kThree.rows << kThree.expanded << QStringList{"insert 0 5"} << QList<qint64>{0, 3, 7} << qint64(9);
        // 3 is the number of sections and so one past the last index; -1 lies before the first.
        QTest::newRow("insert into a section that is not there")
            << kThree.rows << kThree.expanded << QStringList{"insert 3 0", "insert -1 0"}
            << QList<qint64>{0, 3, 7} << qint64(9);
        QTest::newRow("delete 2 at [0, 0]") << kThree.rows << kThree.expanded << QStringList{"delete 0 0 2"}
                                            << QList<qint64>{0, 1, 5} << qint64(7);
        QTest::newRow("delete the last row") << kThree.rows << kThree.expanded << QStringList{"delete 2 0 1"}
                                             << QList<qint64>{0, 3, 7} << qint64(8);
        // Only one row follows from row 1 on, so one is deleted and not ten, and the headers
        // behind move up by one.
        QTest::newRow("delete more rows than the section has")
            << kThree.rows << kThree.expanded << QStringList{"delete 0 1 10"} << QList<qint64>{0, 2, 6}
            << qint64(8);
        QTest::newRow("delete more rows than the last section has")
            << kThree.rows << kThree.expanded << QStringList{"delete 2 0 5"} << QList<qint64>{0, 3, 7} << qint64(8);
        // Row 2 of section 0 would be flat row 3, the header of section 1, which must not be
        // deleted.
        QTest::newRow("delete past the section's rows") << kThree.rows << kThree.expanded
                                                        << QStringList{"delete 0 2 1"} << QList<qint64>{0, 3, 7}
                                                        << qint64(9);
        QTest::newRow("delete in a missing section") << kThree.rows << kThree.expanded
                                                     << QStringList{"delete 5 0 1", "delete 0 -1 1"}
                                                     << QList<qint64>{0, 3, 7} << qint64(9);
    }
    void operations()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<bool>, expanded);
        QFETCH(QStringList, operations);
        QFETCH(QList<qint64>, expectedHeaders);
        QFETCH(qint64, expectedRowCount);
        PZSectionTableLayout layout = makeLayout({rows, expanded});
        for (const QString& operation : operations)
            apply(layout, operation);
        QCOMPARE(headers(layout), expectedHeaders);
        QCOMPARE(layout.rowCount(), expectedRowCount);
        // Finds damage that the header positions do not show, such as a data row that still
        // belongs to another section.
        QVERIFY(invariantsHold(layout));
    }

    // A click on a data row gives its path. A header stands for row 0 of its section, but only if
    // the section is open and has rows, and never for the header in flat row 0.
    void clicks_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<bool>>("expanded");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("reported");  // "s,r" or "none"

        QTest::newRow("row 0 never") << kThree.rows << kThree.expanded << qint64(0) << "none";
        QTest::newRow("data row of section 0") << kThree.rows << kThree.expanded << qint64(2) << "0,1";
        QTest::newRow("second section's header") << kThree.rows << kThree.expanded << qint64(3) << "1,0";
        QTest::newRow("data row [1, 2]") << kThree.rows << kThree.expanded << qint64(6) << "1,2";
        QTest::newRow("last row") << kThree.rows << kThree.expanded << qint64(8) << "2,0";
        QTest::newRow("past the rows") << kThree.rows << kThree.expanded << qint64(9) << "none";
        QTest::newRow("no row") << kThree.rows << kThree.expanded << qint64(-1) << "none";
        // The open section takes flat rows 0 to 2, so row 3 is the second header. Its rows are
        // hidden, so there is no row 0 to stand for.
        QTest::newRow("header of a collapsed section") << QList<int>{2, 3} << QList<bool>{true, false} << qint64(3)
                                                       << "none";
        QTest::newRow("header of an empty section") << QList<int>{2, 0} << QList<bool>{true, true} << qint64(3)
                                                    << "none";
    }
    void clicks()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<bool>, expanded);
        QFETCH(qint64, row);
        QFETCH(QString, reported);
        const PZSectionTableLayout layout = makeLayout({rows, expanded});
        const std::optional<IndexPath> clicked = layout.clickedPathForRow(row);
        const QString got = clicked ? QStringLiteral("%1,%2").arg(QString::number(clicked->section()), QString::number(clicked->row()))
                                    : QStringLiteral("none");
        QCOMPARE(got, reported);
    }

    void mapping()
    {
        const PZSectionTableLayout layout = makeLayout(kThree);
        // Header at 3, one row for the header itself, then two further: 3 + 1 + 2 = 6.
        QCOMPARE(layout.rowForIndexPath(path(1, 2)), qint64(6));
        QCOMPARE(layout.rowForIndexPath(path(3, 0)), qint64(-1));
        QCOMPARE(layout.sectionForRow(6), qint64(1));
        QCOMPARE(layout.sectionForRow(7), qint64(2));
        QCOMPARE(layout.sectionForRow(9), qint64(-1));
        // 6 - 3 - 1 = 2. For the header the same sum would give -1, but the next check wants 0,
        // the same as for the section's first data row.
        QCOMPARE(layout.relativeRowForRowInSection(6, 1), qint64(2));
        QCOMPARE(layout.relativeRowForRowInSection(3, 1), qint64(0));
        QCOMPARE(layout.relativeRowForRowInSection(3, 3), qint64(-1));
        QCOMPARE(layout.indexPathForRow(3), path(1, 0));  // a header gives [section, 0]
        QVERIFY(!layout.indexPathForRow(9));
        QVERIFY(layout.isExpandForSection(2));
        // A section that does not exist counts as not expanded.
        QVERIFY(!layout.isExpandForSection(3));
    }

    void expandingASectionEqualToTheCountDoesNothing()
    {
        PZSectionTableLayout layout = makeLayout(kThree);
        // The result is empty when nothing changed. The index 3 equals the number of sections, the
        // edge where a check that lets the count itself through would read past the end.
        QVERIFY(layout.expandSection(3, false, 0).isEmpty());
        QVERIFY(layout.expandSection(-1, true, 4).isEmpty());
        QCOMPARE(layout.rowCount(), qint64(9));
    }

    void indexPath()
    {
        // The factory takes the row first and then the section, the reverse of how a path is
        // written in these tests.
        const IndexPath p = IndexPath::indexPathForRowInSection(4, 2);
        QCOMPARE(p.section(), qint64(2));
        QCOMPARE(p.row(), qint64(4));
        QVERIFY(p == path(2, 4));
        QVERIFY(!(p == path(4, 2)));
        // Only the end of the text is fixed; what stands before the section is left open. The row
        // is printed as "item".
        QVERIFY(p.debugDescription().endsWith(QStringLiteral("; section = 2; item = 4>")));
    }
};

QTEST_MAIN(tst_PZSectionTableLayout)
#include "tst_PZSectionTableLayout.moc"
