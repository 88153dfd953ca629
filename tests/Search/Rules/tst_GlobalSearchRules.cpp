// The plain rules of the search results: header titles, contact and team
// lines, page numbers and labels, highlight ranges and the rich text they
// make, binder order, member pictures, row heights and the banner's frame.
#include "Search/PZGlobalSearchResultBannerGeometry.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultSectionItem.h"
#include "Search/PZSearchBinderIndex.h"
#include "SDK/CUserBoard.h"
#include "SDK/SdkObjectRegistry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace Rules = PZGlobalSearchResultRules;

using Ranges = QList<QPair<int, int>>;
using Slots = QList<Rules::PageSlot>;
using Indices = QList<qsizetype>;
using Flags = QList<bool>;
// The test tables store cells by Qt meta type, so a cell type unknown to Qt must be registered
// here, before the first addColumn or QFETCH that names it. The aliases are needed because a comma
// inside a macro argument, as in QPair<int, int>, would split it in two.
Q_DECLARE_METATYPE(Ranges)
Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(Indices)
Q_DECLARE_METATYPE(Flags)
Q_DECLARE_METATYPE(std::optional<QRect>)

class tst_GlobalSearchRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order of declaration. A slot ending in _data fills a
    // table first, and the slot of the same name without the ending then runs once for each row.
    void headerText_data();
    void headerText();
    void contactLine_data();
    void contactLine();
    void teamLine_data();
    void teamLine();
    void pageIndex_data();
    void pageIndex();
    void pageText_data();
    void pageText();
    void highlight_data();
    void highlight();
    void highlightedTextShowsOutsideTextLiterally_data();
    void highlightedTextShowsOutsideTextLiterally();
    void matching_data();
    void matching();
    void binderOrder_data();
    void binderOrder();
    void binderIndexMatchesInListOrder_data();
    void binderIndexMatchesInListOrder();
    void binderIndexFollowsTheRegistry();
    void resultRowsMakeItemsWhenAsked();
    void memberPictures_data();
    void memberPictures();
    void textRowHeights();
    void bannerFrame_data();
    void bannerFrame();
};

// The count follows the title in brackets when it is above zero; a zero leaves the title bare, so
// 0 binders read "Binders" and not "Binders (0)".
void tst_GlobalSearchRules::headerText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("contacts") << "Contacts" << qint64(4) << "Contacts (4)";
    QTest::newRow("binders") << "Binders" << qint64(45) << "Binders (45)";
    QTest::newRow("none") << "Binders" << qint64(0) << "Binders";
    // The title must not be read as a format. If it were put into "%1 (%2)" first and the count
    // filled in afterwards, the "%2" of the title would be replaced too and give "%@ 1 (1)".
    QTest::newRow("format in title") << "%@ %2" << qint64(1) << "%@ %2 (1)";
}

void tst_GlobalSearchRules::headerText()
{
    QFETCH(QString, title);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(Rules::sectionHeaderText(title, count), expected);
}

// The department decides the form. With one, the line is "(division - department)-(email)", or
// "(department)-(email)" when the division is empty. Without one, the division is dropped and the
// address stands alone without brackets.
void tst_GlobalSearchRules::contactLine_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Sales"
                          << "North"
                          << "(Sales - North)-(ann@example.test)";
    QTest::newRow("department only") << ""
                                     << "North"
                                     << "(North)-(ann@example.test)";
    QTest::newRow("division only") << "Sales"
                                   << ""
                                   << "ann@example.test";
    QTest::newRow("neither") << ""
                             << ""
                             << "ann@example.test";
    // Texts that look like placeholders come from outside and must appear as they are, even though
    // other parts are joined on around them.
    QTest::newRow("placeholders kept") << "%@"
                                       << "%1$@"
                                       << "(%@ - %1$@)-(ann@example.test)";
}

void tst_GlobalSearchRules::contactLine()
{
    QFETCH(QString, division);
    QFETCH(QString, department);
    QFETCH(QString, expected);
    QCOMPARE(Rules::contactSecondLine(division, department, QStringLiteral("ann@example.test")), expected);
}

void tst_GlobalSearchRules::teamLine_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Zero takes the singular like one, and the plural starts at two.
    QTest::newRow("none") << 0 << "0 Team Member";
    QTest::newRow("one") << 1 << "1 Team Member";
    QTest::newRow("two") << 2 << "2 Team Members";
}

void tst_GlobalSearchRules::teamLine()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(Rules::teamMembersText(count), expected);
}

// A page's number is the position of its slot counted from 1. A page inside a group slot adds its
// position in the group, also from 1. Sequences are identifiers here and not positions.
void tst_GlobalSearchRules::pageIndex_data()
{
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<Slots>("pages");
    QTest::addColumn<QString>("expected");
    const Slots layout{{11, false, {}}, {12, true, {21, 22}}, {13, true, {31, 32, 33}}, {14, false, {}}};
    QTest::newRow("fourth plain page") << qint64(14) << layout << "4";
    // 32 is the second entry of {31, 32, 33}, and that group is the third slot of the layout,
    // hence "3-2". The plain slot after it still counts as 4, so a group takes one number however
    // many pages it holds.
    QTest::newRow("second of third group") << qint64(32) << layout << "3-2";
    QTest::newRow("first page") << qint64(11) << layout << "1";
    QTest::newRow("unknown") << qint64(99) << layout << "";
    // Sequence 0 means no page: it gets no number even when a slot carrying 0 is in the list.
    QTest::newRow("sequence 0") << qint64(0) << Slots{{0, false, {}}} << "";
    QTest::newRow("no pages") << qint64(5) << Slots{} << "";
}

void tst_GlobalSearchRules::pageIndex()
{
    QFETCH(qint64, sequence);
    QFETCH(Slots, pages);
    QFETCH(QString, expected);
    // A page that is not found has no index at all. The table writes that as an empty string,
    // which is what value_or puts in its place.
    QCOMPARE(Rules::pageIndex(sequence, pages).value_or(QString()), expected);
}

// The page's own name wins, the original file name stands in when the name is empty, and with
// neither the label is left without the " :  " separator.
void tst_GlobalSearchRules::pageText_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named") << "4"
                           << "Plan"
                           << "plan.pdf"
                           << "Page 4 :  Plan";
    QTest::newRow("original name") << "3-2"
                                   << ""
                                   << "plan.pdf"
                                   << "Page 3-2 :  plan.pdf";
    QTest::newRow("label alone") << "1"
                                 << ""
                                 << ""
                                 << "Page 1";
    // Without a number the label is just "Page", with no blank left where the number would be, and
    // the name still follows the separator.
    QTest::newRow("no number") << ""
                               << "Plan"
                               << ""
                               << "Page :  Plan";
    QTest::newRow("placeholder name") << "2"
                                      << "%@ %2"
                                      << ""
                                      << "Page 2 :  %@ %2";
}

void tst_GlobalSearchRules::pageText()
{
    QFETCH(QString, index);
    QFETCH(QString, name);
    QFETCH(QString, original);
    QFETCH(QString, expected);
    // The column holds plain strings, so an empty cell is turned into "no number" here. An
    // optional holding an empty string would be a different input.
    const std::optional<QString> number = index.isEmpty() ? std::nullopt : std::optional<QString>(index);
    QCOMPARE(Rules::pageText(Rules::pageLabel(number), name, original), expected);
}

// Each range is a start and a length in the original text. In "Plan the PLAN" the second word
// begins at index 9, after four letters, a space, three letters and a space, which gives {9, 4}.
void tst_GlobalSearchRules::highlight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("twice, other case") << "Plan the PLAN"
                                       << "plan" << Ranges{{0, 4}, {9, 4}};
    // Read as a pattern, the dot would also match "axb" at index 4 and give a second range.
    QTest::newRow("dot is literal") << "a.b axb"
                                    << "a.b" << Ranges{{0, 3}};
    // Read as a pattern, "[x]" would be a set holding one letter and would match the bare x at 1
    // and at 4 instead of the three characters at 0.
    QTest::newRow("bracket is literal") << "[x] x"
                                        << "[x]" << Ranges{{0, 3}};
    QTest::newRow("no match") << "plan"
                              << "zz" << Ranges{};
    // An empty string is found at each position of a text, so the empty key has to be turned away
    // before the search; a loop that steps on by the key's length would otherwise stand still.
    QTest::newRow("empty key") << "plan"
                               << "" << Ranges{};
    // The search goes on after the end of a match: the one at 0 covers 0 and 1, so the next starts
    // at 2. The match at 1 would overlap and is skipped.
    QTest::newRow("no overlap") << "aaaa"
                                << "aa" << Ranges{{0, 2}, {2, 2}};
}

void tst_GlobalSearchRules::highlight()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(Ranges, expected);
    QCOMPARE(Rules::highlightRanges(text, key), expected);
}

// The table has no expected column, because the rule is the same for each row: what the document
// shows must be the actor, the separator and the text, unchanged.
void tst_GlobalSearchRules::highlightedTextShowsOutsideTextLiterally_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("markup") << "<b>Bob</b>"
                            << "see <i>plan</i> & go"
                            << "plan";
    QTest::newRow("placeholders") << "%@"
                                  << "%2 plan %1$@"
                                  << "plan";
    // The key must be looked for in the raw text and the pieces escaped afterwards. In text
    // already escaped, "<b>" has become "&lt;b&gt;" and would not be found.
    QTest::newRow("key with markup") << "Ann"
                                     << "a <b> tag"
                                     << "<b>";
    // HTML folds a run of spaces into one, so the second space has to be kept in some other form;
    // toPlainText gives non-breaking spaces back as plain ones.
    QTest::newRow("double spaces kept") << "Ann"
                                        << "x  y"
                                        << "y";
}

void tst_GlobalSearchRules::highlightedTextShowsOutsideTextLiterally()
{
    QFETCH(QString, actor);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QTextDocument doc;
    // Loading the markup into a document checks what a reader would see and not how the markup is
    // spelled, so tags may change as long as text and weight stay.
    doc.setHtml(Rules::highlightedHtml(Rules::feedPrefix(actor), text, key));
    QCOMPARE(doc.toPlainText(), actor + " :  " + text);
    // The highlighted run is bold; the rest is not.
    const int at = int(text.indexOf(key, 0, Qt::CaseInsensitive)) + int(actor.size()) + 4;
    // The 4 added above is the length of " :  ". In the "markup" row the key starts at 7 in the
    // text and the actor has 10 characters, so the bold run begins at 21.
    QTextCursor cursor(&doc);
    // charFormat describes the character before the cursor, so one past the start of the run reads
    // the key's first character, and position 1 below reads the first character of the actor.
    cursor.setPosition(at + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(1);
    QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
}

// Case and accents are ignored on both sides, so an accent in the text, in the key or in neither
// gives the same answer.
void tst_GlobalSearchRules::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("matches");
    QTest::newRow("ascii, case") << "Design Review"
                                 << "design" << true;
    QTest::newRow("accent in text") << "Équipe Nord"
                                    << "equipe" << true;
    QTest::newRow("accent in key") << "Equipe Nord"
                                   << "équipe" << true;
    // The accent is a character of its own here, following a plain "e". Folding has to drop such
    // marks too, and not only map ready-made accented letters.
    QTest::newRow("combining mark") << QStringLiteral("Cafe") + QChar(0x301) + QStringLiteral(" plans") << "cafe" << true;
    QTest::newRow("greek") << "Ομάδα"
                           << "ομαδα" << true;
    QTest::newRow("no match") << "Équipe"
                              << "plan" << false;
    // An empty key matches nothing, although a plain substring search would find it in any text.
    QTest::newRow("empty key") << "Plan"
                               << "" << false;
}

void tst_GlobalSearchRules::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, matches);
    // The three ways of asking must agree: a prepared key applied to a text, the one-call form,
    // and a prepared key applied to a text folded beforehand. A caller that keeps folded texts
    // thus finds the same results.
    QCOMPARE(Rules::KeyMatch(key)(text), matches);
    QCOMPARE(Rules::matches(text, key), matches);
    QCOMPARE(Rules::KeyMatch(key).matchesFolded(Rules::KeyMatch::foldText(text)), matches);
}

// The later time comes first, and the name decides only between equal times, in ascending order
// without regard to case.
void tst_GlobalSearchRules::binderOrder_data()
{
    QTest::addColumn<quint64>("leftTime");
    QTest::addColumn<QString>("leftName");
    QTest::addColumn<quint64>("rightTime");
    QTest::addColumn<QString>("rightName");
    QTest::addColumn<bool>("before");
    QTest::newRow("newer first") << quint64(20) << "b" << quint64(10) << "a" << true;
    QTest::newRow("older after") << quint64(10) << "a" << quint64(20) << "b" << false;
    // By character code the capital B would come before the small a, so this row fails if the tie
    // is decided with case.
    QTest::newRow("tie by name") << quint64(10) << "alpha" << quint64(10) << "Beta" << true;
    QTest::newRow("tie ignores case") << quint64(10) << "beta" << quint64(10) << "Alpha" << false;
    // Read as a signed number this time would be negative and sort behind 1, so the comparison has
    // to stay unsigned.
    QTest::newRow("unsigned") << quint64(0x8000000000000000ULL) << "x" << quint64(1) << "a" << true;
}

void tst_GlobalSearchRules::binderOrder()
{
    QFETCH(quint64, leftTime);
    QFETCH(QString, leftName);
    QFETCH(quint64, rightTime);
    QFETCH(QString, rightName);
    QFETCH(bool, before);
    QCOMPARE(Rules::binderComesBefore(leftTime, leftName, rightTime, rightName), before);
}

namespace {

// Binders of these names in a registry, the first one newest.
void addBinders(SdkObjectRegistry& registry, const QStringList& names)
{
    // The ids follow the positions, B0 for the first name, and the tests below address binders by
    // them. The times fall by one at each step, 1000, 999, 998, so the newest-first order equals
    // the order of the names given.
    for (qsizetype i = 0; i < names.size(); ++i)
        registry.updateBoard(QJsonObject{{"id", QStringLiteral("B%1").arg(i)},
                                         {"name", names.at(i)},
                                         {"last_feed_time", double(1000 - i)}});
}

QStringList namesOf(const QList<Rules::NamedBinder>& binders)
{
    QStringList names;
    for (const Rules::NamedBinder& binder : binders)
        names << binder.name;
    return names;
}

}  // namespace

// The expected names stand in the list order of the registry, newest first, and not by how well
// they match: "PLAN" finds the first, second and sixth of the six binders in that order.
void tst_GlobalSearchRules::binderIndexMatchesInListOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ascii, any case") << "PLAN" << QStringList{"Plan A", "Équipe plan", "Old plans"};
    QTest::newRow("accent in text") << "equipe" << QStringList{"Équipe plan", "Équipe Sud"};
    QTest::newRow("accent in key") << "équipe" << QStringList{"Équipe plan", "Équipe Sud"};
    QTest::newRow("greek") << "ομαδα" << QStringList{"Ομάδα"};
    QTest::newRow("nothing") << "heron" << QStringList{};
    QTest::newRow("empty key") << "" << QStringList{};
}

void tst_GlobalSearchRules::binderIndexMatchesInListOrder()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    SdkObjectRegistry registry;
    addBinders(registry, {"Plan A", "Équipe plan", "Ομάδα", "Budget", "Équipe Sud", "Old plans"});
    PZSearchBinderIndex index;
    // The index takes the registry's revision and a function that fetches the binders, so that an
    // unchanged registry need not be read again.
    index.update(registry.boardsRevision(), [&] { return registry.boards(); });
    QCOMPARE(namesOf(index.matching(key)), expected);
    // As the rules find them over the same binders, one by one.
    QCOMPARE(namesOf(index.matching(key)), namesOf(Rules::matchingNamedBinders(registry.boards(), key)));
}

// The counter shows when the index is rebuilt: once for the first two updates at one revision,
// then once for each change of the registry, and once more after clear.
void tst_GlobalSearchRules::binderIndexFollowsTheRegistry()
{
    SdkObjectRegistry registry;
    addBinders(registry, {"Plan A", "Budget"});
    PZSearchBinderIndex index;
    int asked = 0;
    auto boards = [&] {
        ++asked;
        return registry.boards();
    };
    index.update(registry.boardsRevision(), boards);
    index.update(registry.boardsRevision(), boards);
    QCOMPARE(asked, 1);
    QCOMPARE(namesOf(index.matching("plan")), QStringList{"Plan A"});

    // Renamed, added, dropped: each is seen at the next keystroke.
    registry.updateBoard(QJsonObject{{"id", "B0"}, {"name", "Kestrel"}});
    index.update(registry.boardsRevision(), boards);
    QCOMPARE(namesOf(index.matching("plan")), QStringList{});
    QCOMPARE(namesOf(index.matching("kestrel")), QStringList{"Kestrel"});
    registry.updateBoard(QJsonObject{{"id", "B9"}, {"name", "Kestrel two"}, {"last_feed_time", 5000.0}});
    index.update(registry.boardsRevision(), boards);
    // The added binder has time 5000 against 1000 at most for the others, so it leads although it
    // was added last.
    QCOMPARE(namesOf(index.matching("kestrel")), (QStringList{"Kestrel two", "Kestrel"}));
    registry.dropBoard("B9");
    index.update(registry.boardsRevision(), boards);
    QCOMPARE(namesOf(index.matching("kestrel")), QStringList{"Kestrel"});
    // One build at the start and one each for the rename, the addition and the drop make four.
    QCOMPARE(asked, 4);

    index.clear();
    QVERIFY(!index.isMade());
    index.update(registry.boardsRevision(), boards);
    // The revision has not changed since the last update, so this fifth call shows that clear also
    // forgets the revision the index was made for.
    QCOMPARE(asked, 5);
}

// The input says for each member whether it is the user; the result lists the indices to picture,
// walking from the end. The user is left out except as the sole member, since otherwise there
// would be no picture.
void tst_GlobalSearchRules::memberPictures_data()
{
    QTest::addColumn<Flags>("isMyself");
    QTest::addColumn<Indices>("expected");
    QTest::newRow("one member") << Flags{true} << Indices{0};
    QTest::newRow("two, me last") << Flags{false, true} << Indices{0};
    QTest::newRow("two, me first") << Flags{true, false} << Indices{1};
    QTest::newRow("only me twice") << Flags{true, true} << Indices{};
    // From the end come 5, 4 and 3, then 2 is the user and is skipped, then 1 makes four. Index 0
    // is left out because the limit is reached.
    QTest::newRow("six, at most four from the end") << Flags{false, false, true, false, false, false} << Indices{5, 4, 3, 1};
    QTest::newRow("none") << Flags{} << Indices{};
}

void tst_GlobalSearchRules::memberPictures()
{
    QFETCH(Flags, isMyself);
    QFETCH(Indices, expected);
    QCOMPARE(Rules::memberPictureIndices(isMyself), expected);
}

// Heights that depend on the font are checked by bounds only, as the font differs between
// machines; the fixed heights are compared by value.
void tst_GlobalSearchRules::textRowHeights()
{
    const QFont font = QApplication::font();
    const double line = Rules::todoRowHeight(QStringLiteral("x"), 300, font);
    QVERIFY(line > 20);
    // Three lines are taller than one, and the chat text carries its "Name :  " prefix.
    const QString longText = QString(QStringLiteral("word ")).repeated(60);
    // Sixty times five characters cannot fit on one line of 300, so the text wraps and the row
    // must grow by more than one font height.
    QVERIFY(Rules::todoRowHeight(longText, 300, font) > line + QFontMetricsF(font).height());
    QVERIFY(Rules::feedRowHeight(QStringLiteral("Ann"), QStringLiteral("x"), 300, font) >= line);
    QCOMPARE(Rules::kHeaderHeight, 28.0);
    QCOMPARE(Rules::kResultRowHeight, 50.0);
    QCOMPARE(Rules::kSubRowHeight, 35.0);
    QCOMPARE(Rules::kMoreRowHeight, 28.0);
}

// The frame starts two below the field and keeps the field's left edge and width. For a field at y
// 50 with height 24 the first free line is 74, so the top is 76.
void tst_GlobalSearchRules::bannerFrame_data()
{
    QTest::addColumn<QRect>("field");
    QTest::addColumn<int>("height");
    QTest::addColumn<std::optional<QRect>>("expected");
    QTest::newRow("room enough") << QRect(100, 50, 220, 24) << 300 << std::optional<QRect>(QRect(100, 76, 220, 300));
    // Field bottom 300 above the screen bottom, 400 wanted: 198 left above the 100-point margin.
    QTest::newRow("clamped") << QRect(100, 756, 220, 24) << 400 << std::optional<QRect>(QRect(100, 782, 220, 198));
    QTest::newRow("not positive") << QRect(100, 50, 220, 24) << 0 << std::optional<QRect>();
    // The frame would start at 960 + 24 + 2 = 986, past the limit of 980 that the margin leaves on
    // a screen 1080 high, so there is no frame at all.
    QTest::newRow("no room under the field") << QRect(100, 960, 220, 24) << 200 << std::optional<QRect>();
}

void tst_GlobalSearchRules::bannerFrame()
{
    QFETCH(QRect, field);
    QFETCH(int, height);
    QFETCH(std::optional<QRect>, expected);
    QCOMPARE(PZGlobalSearchResultBannerGeometry::bannerFrame(field, height, QRect(0, 0, 1920, 1080)), expected);
}

// A row stands for a binder until it is asked for, and only then gets its item. Looking up rows,
// sizes and unmade runs must leave madeCount alone, or a long list would be built in full.
void tst_GlobalSearchRules::resultRowsMakeItemsWhenAsked()
{
    SdkObjectRegistry registry;
    addBinders(registry, {"Plan A", "Budget", "Plan B", "Plan C", "Old plans"});
    PZSearchBinderIndex index;
    index.update(registry.boardsRevision(), [&] { return registry.boards(); });
    auto section = std::make_shared<PZGlobalSearchResultSectionItem>();
    PZGlobalSearchResultRows& rows = section->allSubItems;
    // The matches are handed over as positions in the index's own list. "Budget" does not match,
    // so the rows are B0, B2, B3 and B4, and B3 stands at row 2.
    rows.appendBinders(index.binders(), index.matchingPositions("plan"), section);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.madeCount(), 0);
    QCOMPARE(rows.unmadeRunFrom(0), 4);
    // Found without making any item.
    QCOMPARE(rows.rowOfBinder("B3"), 2);
    QCOMPARE(rows.rowOfBinder("B1"), -1);
    QCOMPARE(rows.madeCount(), 0);

    // Reading a title goes through at, which makes the item, so each call of this helper can raise
    // madeCount.
    auto titleAt = [&](qsizetype row) { return std::static_pointer_cast<PZGlobalSearchResultItem>(rows.at(row))->title; };
    QCOMPARE(titleAt(1), "Plan B");
    QVERIFY(rows.isMade(1) && !rows.isMade(0));
    // With row 1 made, the unmade run from 0 ends after one row, while the run from 2 covers rows
    // 2 and 3.
    QCOMPARE(rows.unmadeRunFrom(0), 1);
    QCOMPARE(rows.unmadeRunFrom(2), 2);
    // The same item each time it is asked for.
    QCOMPARE(rows.at(1), rows.at(1));
    QCOMPARE(rows.madeCount(), 1);
    // Only the first row names its section.
    const auto first = std::static_pointer_cast<PZGlobalSearchResultItem>(rows.at(0));
    QCOMPARE(first->sectionItem.lock(), section);
    // The link to the section is a weak pointer, so rows held by the section do not keep it alive
    // in a circle. On the other rows it is unset, which expired reports.
    QVERIFY(std::static_pointer_cast<PZGlobalSearchResultItem>(rows.at(1))->sectionItem.expired());

    // A sub-item below a binder is never taken for the binder itself.
    auto sub = PZGlobalSearchResultItem::resultItemWithObject(first->object<CUserBoard>());
    sub->isSubItem = true;
    // The sub-item carries the same binder object as row 0, so the lookup has to pass it over by
    // its flag. It also moves B4 from row 3 to 4, and the removal below moves it back.
    rows.insert(1, sub);
    QCOMPARE(rows.rowOfBinder("B0"), 0);
    QCOMPARE(rows.rowOfBinder("B4"), 4);
    QCOMPARE(titleAt(4), "Old plans");
    rows.remove(1);
    QCOMPARE(rows.rowOfBinder("B4"), 3);
    // Four rows are left, so 4 is just past the end. Outside the range value gives null, which the
    // callers may use as a test.
    QVERIFY(!rows.value(4));
    QVERIFY(!rows.value(-1));

    // Made anew, the index leaves the rows listed from the old one as they were.
    registry.updateBoard(QJsonObject{{"id", "B3"}, {"name", "Kestrel"}});
    index.update(registry.boardsRevision(), [&] { return registry.boards(); });
    // Row 2 had no item until now. It is made here, after the rename, and must still show the name
    // from the list the rows were filled with.
    QCOMPARE(titleAt(2), "Plan C");
}

// The macro creates the application object that fonts and text documents need before the first
// slot runs.
QTEST_MAIN(tst_GlobalSearchRules)
#include "tst_GlobalSearchRules.moc"
