// The web windows' toolbar search as it crosses the web host's socket: the
// rows read only when they have their ids, and bounded; a result view
// that searches through the host's forwarder shows the answer to its latest
// key and not an older one, takes the service's page of binders after it,
// and opens a binder into what matches inside it, each row routing as in the
// program; the program's side answers nothing it was asked out of bounds.
// A contact's picture and a binder's cover cross as small bounded pictures
// drawn in their rows; one that is not what it should be is left out, its
// row kept.
#include "SDK/CBoardComment.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CUserBoard.h"
#include "Helpers/Views/PZAvatarImageView.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZSearchBoardView.h"
#include "Search/PZSearchMoreChatCell.h"
#include "Search/PZSearchResultSectionCell.h"
#include "WebHost/PZWebHostSearchAnswerer.h"
#include "WebHost/Host/PZWebHostSearchForwarder.h"
#include "WebHost/Protocol/PZWebHostMessage.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"
#include "WebHost/PZWebHostSearchRows.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <memory>

// Lets a whole variant be a column of test data, as the out-of-bounds questions use it. The macro
// has to stand outside every namespace.
Q_DECLARE_METATYPE(PZWebHostProtocol::ToProgram)

namespace {

using namespace PZWebHostProtocol;

// What the host's forwarder sent the program.
using Sent = QList<ToProgram>;

// Throws when the message is of another kind, so a test that receives the wrong question fails at
// that point. The reference points into the message given; take what is needed from it before the
// list that holds it grows.
template <typename T>
const T& as(const ToProgram& message)
{
    return std::get<T>(message);
}

BinderRow binderRow(const QString& id, const QString& name, qint64 time = 1)
{
    return BinderRow{id, name, time, {}};
}

// The titles the view lists under its binders' header.
QStringList binderTitles(const PZGlobalSearchResultViewController& view)
{
    QStringList titles;
    for (const PZGlobalSearchResultSectionItemPtr& section : view.sections()) {
        // Contacts and teams have sections of their own and must not be counted among the binders.
        if (section->type != PZGlobalSearchResultSectionItem::Binders)
            continue;
        for (qsizetype i = 0; i < section->allSubItems.size(); ++i)
            if (const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.at(i)))
                titles << item->title;
    }
    return titles;
}

// The routes a chosen result takes.
struct Routes : PZGlobalSearchResultViewControllerActionDelegate {
    // One line for each route taken, in the order of the calls: the kind, then the id or email,
    // then the sequence if there is one. A test can so compare both where a choice led and in what
    // order.
    QStringList taken;
    void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email) override
    {
        taken << "meet " + email;
    }
    void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email) override
    {
        taken << "chat " + email;
    }
    void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*, const QString& id,
                                                                            qint64 sequence) override
    {
        taken << QStringLiteral("to-do %1 %2").arg(id).arg(sequence);
    }
    void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*, const QString& id,
                                                                            qint64 sequence) override
    {
        taken << QStringLiteral("page %1 %2").arg(id).arg(sequence);
    }
    void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*, const QString& id,
                                                                            qint64 sequence) override
    {
        taken << QStringLiteral("feed %1 %2").arg(id).arg(sequence);
    }
    void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& id) override
    {
        taken << "team " + id;
    }
};

// Encodes in memory. There is no file name to tell the format from, so it is passed on; the PNG
// default is what the rows carry, and another format makes a picture the reader has to refuse.
QByteArray encoded(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A picture no encoder makes small.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // The seed is fixed so that the picture, and with it its encoded size, is the same on each
    // run; the test of the total bound divides by that size.
    QRandomGenerator random(11);
    // The mask sets the alpha byte of each random value, so the pixels are all opaque and only
    // their colours vary.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// Where rows with no picture to read look: nowhere.
const QString kNoPictures;

// A contact whose texts are all good, so that whatever a test sees refused is due to the picture
// it passed.
ContactRow contactRow(const QString& id, const QByteArray& picture = QByteArray())
{
    return ContactRow{id, "Ann Meyer", "ann.meyer@ravelo.test", "Sales", "North", picture};
}

}  // namespace

// The tests share no state: each makes what it needs, and those with a view give it a forwarder
// whose send function only records. The test then plays the program: it reads the recorded
// question, takes the id from it and hands an answer with that id back to the forwarder. No socket
// or second process is involved.
class tst_WebHostSearch : public QObject {
    Q_OBJECT
private slots:
    void rowsAreReadOnlyWhenWellFormed_data();
    void rowsAreReadOnlyWhenWellFormed();
    void rowsAreBounded();
    void anAnswerAtEveryBoundStillCrosses();
    void contactsAndTeamsCrossWithWhatTheViewDraws();
    void picturesCrossIntoTheirRows();
    void onlyTheCachesPicturesAreRead_data();
    void onlyTheCachesPicturesAreRead();
    void aBadPictureIsLeftOutItsRowKept_data();
    void aBadPictureIsLeftOutItsRowKept();
    void picturesAreBoundedInAll();
    void aNewerKeySupersedesAnOlderAnswer();
    void aBinderOpensIntoWhatMatchesInsideIt();
    void answererAnswersNothingOutOfBounds_data();
    void answererAnswersNothingOutOfBounds();
    void aLongAnswerArrivesWhole();
    void aLongKeyIsAnswered_data();
    void aLongKeyIsAnswered();
    void conversationsAndChatsShowTheirPictures();
};

// Rows of the wrong shape do not decode at all (tst_WebHostProtocol).
void tst_WebHostSearch::rowsAreReadOnlyWhenWellFormed_data()
{
    QTest::addColumn<QList<BinderRow>>("rows");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("well formed") << QList<BinderRow>{binderRow("B1", "Design review")} << QStringList{"Design review"};
    // The id is what a row is opened by, so a row without one is dropped even though its name
    // could be shown.
    QTest::newRow("no id") << QList<BinderRow>{binderRow("", "Design review")} << QStringList{};
    QTest::newRow("the bad left out, the good kept")
        << QList<BinderRow>{binderRow("", "none"), binderRow("B2", "Budget"), binderRow("B3", "Roadmap")}
        << QStringList{"Budget", "Roadmap"};
}

void tst_WebHostSearch::rowsAreReadOnlyWhenWellFormed()
{
    QFETCH(QList<BinderRow>, rows);
    QFETCH(QStringList, read);
    QStringList names;
    // The reader turns rows back into the objects the view works with, the same step the host
    // takes with an answer.
    for (const PZGlobalSearchResultRules::NamedBinder& binder : PZWebHostSearchRows::readBinders(rows)) {
        names << binder.name;
        // Nothing the peer sent names a file to read.
        QVERIFY(binder.board->getBoardThumbnailPath().isEmpty());
    }
    // Compared as lists, so the rows kept must also keep their order.
    QCOMPARE(names, read);
}

void tst_WebHostSearch::rowsAreBounded()
{
    QList<PZGlobalSearchResultRules::NamedBinder> many;
    // Both limits are passed at once: 50 rows too many, and names of 2000 characters, more than a
    // row's text may have. The checks below see each cut for itself.
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows + 50; ++i)
        many.append({std::make_shared<CUserBoard>(QStringLiteral("B%1").arg(i)), QString(2000, QLatin1Char('x'))});
    const QList<BinderRow> rows = PZWebHostSearchRows::binders(many, kNoPictures);
    QCOMPARE(rows.size(), PZWebHostSearchRows::kMaxRows);
    QCOMPARE(rows.first().name.size(), PZWebHostSearchRows::kMaxText);

    // A peer that sends more is read no further, nor its texts whole.
    QList<BinderRow> sent;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows + 50; ++i)
        sent.append(binderRow(QStringLiteral("B%1").arg(i), QString(2000, QLatin1Char('y'))));
    // The rows here are built by hand and not by the sender's function, so the cut seen next is
    // the reader's own. It cannot rely on the other side having kept the bounds.
    const QList<PZGlobalSearchResultRules::NamedBinder> read = PZWebHostSearchRows::readBinders(sent);
    QCOMPARE(read.size(), PZWebHostSearchRows::kMaxRows);
    QCOMPARE(read.first().name.size(), PZWebHostSearchRows::kMaxText);
}

// Lists of every kind at their longest texts: each answer still fits in one
// message the host reads, with as many rows as fit.
void tst_WebHostSearch::anAnswerAtEveryBoundStillCrosses()
{
    // The number in front keeps the texts distinct after they are cut: item 3 filled with n starts
    // "3-nnn". With the prefix the text is longer than the bound by at least two characters, so
    // the cut is made on each.
    const auto longest = [](int i, char fill) {
        return QStringLiteral("%1-").arg(i) + QString(PZWebHostSearchRows::kMaxText, QLatin1Char(fill));
    };
    QList<CUserContactPtr> contacts;
    QList<CUserGroupPtr> groups;
    QList<PZGlobalSearchResultRules::NamedBinder> binders;
    QList<CBoardPagePtr> pages;
    QList<std::optional<QString>> indices;
    QList<CBoardTodoPtr> todos;
    QList<CBoardUserPtr> members;
    // The same id as the first binder's below; the pages, to-dos and members are all made as parts
    // of that one binder.
    const QString boardId = longest(0, 'b');
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i) {
        contacts.append(CUserContact::fromJson(QJsonObject{{"id", longest(i, 'i')},
                                                           {"name", longest(i, 'n')},
                                                           {"email", longest(i, 'e')},
                                                           {"division", longest(i, 'd')},
                                                           {"department", longest(i, 'p')}}));
        groups.append(CUserGroup::fromJson(QJsonObject{{"id", longest(i, 'g')}, {"name", longest(i, 'n')}}));
        binders.append({std::make_shared<CUserBoard>(longest(i, 'b')), longest(i, 'n')});
        // Sequences start at 1 here, and both names are at full length, since a page row carries
        // the two of them.
        pages.append(CBoardPage::fromJson(QJsonObject{{"sequence", i + 1}, {"name", longest(i, 'n')}, {"original_name", longest(i, 'o')}},
                                          boardId));
        // Goes beside the pages list: the index at a position belongs to the page at that
        // position, so both must grow together.
        indices.append(longest(i, '9'));
        todos.append(CBoardTodo::fromJson(QJsonObject{{"sequence", i + 1}, {"name", longest(i, 't')}}, boardId));
        members.append(CBoardUser::fromJson(QJsonObject{{"id", longest(i, 'u')}, {"name", longest(i, 'n')}, {"email", longest(i, 'e')}},
                                            boardId));
    }
    // Making an object from JSON can give null. The items of a list are made alike, so looking at
    // the last of each is enough.
    QVERIFY(contacts.last() && groups.last() && pages.last() && todos.last() && members.last());

    // Takes a message through framing, taking and decoding, as the socket's two ends would, and
    // compares the result with what was sent. The warning names the message and its size, since a
    // bare false would not tell an oversized frame from a field that changed.
    const auto crosses = [](const ToHost& message) {
        QByteArray frame = PZWebHostMessage::frame(encode(message));
        QByteArray body;
        const PZWebHostMessage::Take taken = PZWebHostMessage::take(frame, &body);
        if (taken != PZWebHostMessage::Take::Message)
            qWarning("%s: a frame of %lld bytes is not read", nameOf(message), qlonglong(frame.size() - 4));
        const std::optional<ToHost> read = decodeToHost(body);
        // The order matters: the optional is looked into only after it is known to hold a message.
        return taken == PZWebHostMessage::Take::Message && read && *read == message;
    };
    // Contacts, teams and binders share this one message, so the three lists at their longest have
    // to fit in a frame together, not just one by one.
    const SearchMatched matched{1, QStringLiteral("n"), PZWebHostSearchRows::contacts(contacts, kNoPictures),
                                PZWebHostSearchRows::groups(groups), PZWebHostSearchRows::binders(binders, kNoPictures)};
    QVERIFY(crosses(matched));
    // The empty list stands where the feeds go; pages, to-dos and members are the ones filled to
    // their bounds here.
    const SearchInBinderFound inside{2,
                                     QStringLiteral("n"),
                                     true,
                                     {},
                                     PZWebHostSearchRows::pages(pages, indices),
                                     PZWebHostSearchRows::todos(todos),
                                     PZWebHostSearchRows::members(members, kNoPictures)};
    QVERIFY(crosses(inside));
    // Cut only where the texts pass the list's bound: rows of names as long
    // as people give them all go.
    QVERIFY(PZWebHostSearchRows::readContacts(matched.contacts).size() > 100);
    // Whatever had to be cut for size, more than a hundred rows are still expected, so a sender
    // that met the bound by dropping nearly everything would fail.
    QVERIFY(PZWebHostSearchRows::readBinders(matched.binders).size() > 100);
    // With names of 120 characters the row limit is reached before the size limit, so the full
    // number of rows is expected.
    QList<PZGlobalSearchResultRules::NamedBinder> named;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        named.append({std::make_shared<CUserBoard>(QStringLiteral("B%1").arg(i)), QString(120, QLatin1Char('n'))});
    QCOMPARE(PZWebHostSearchRows::binders(named, kNoPictures).size(), PZWebHostSearchRows::kMaxRows);
}

void tst_WebHostSearch::contactsAndTeamsCrossWithWhatTheViewDraws()
{
    // The picture is a path outside any folder the rows may read from, so it gives neither picture
    // bytes nor, on the other side, a path.
    auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"},
                                                      {"name", "Ann Meyer"},
                                                      {"email", "ann.meyer@ravelo.test"},
                                                      {"division", "Sales"},
                                                      {"department", "North"},
                                                      {"picture", "/home/someone/secret.png"}});
    auto group = CUserGroup::fromJson(QJsonObject{{"id", "G1"}, {"name", "Design team"}, {"members_count", 4}});
    QVERIFY(contact && group);
    // The sender's function and the reader's are run back to back, without encoding between them;
    // whether the rows cross as bytes is tested with the protocol.
    const QList<CUserContactPtr> contacts = PZWebHostSearchRows::readContacts(PZWebHostSearchRows::contacts({contact}, kNoPictures));
    const QList<CUserGroupPtr> groups = PZWebHostSearchRows::readGroups(PZWebHostSearchRows::groups({group}));
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first()->getId(), QStringLiteral("U1"));
    QCOMPARE(contacts.first()->getName(), QStringLiteral("Ann Meyer"));
    QCOMPARE(contacts.first()->getEmail(), QStringLiteral("ann.meyer@ravelo.test"));
    QCOMPARE(contacts.first()->getDivision(), QStringLiteral("Sales"));
    QCOMPARE(contacts.first()->getDepartment(), QStringLiteral("North"));
    // The picture's place stays in the program.
    QVERIFY(contacts.first()->getProfilePicture2x().isEmpty());
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first()->getGroupId(), QStringLiteral("G1"));
    QCOMPARE(groups.first()->getGroupName(), QStringLiteral("Design team"));
    // The team's members are not sent, yet their number has to arrive, because the row read back
    // is asked for the count.
    QCOMPARE(groups.first()->getGroupMembersCount(), 4);
}

void tst_WebHostSearch::picturesCrossIntoTheirRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString face = dir.filePath("face.png");
    const QString cover = dir.filePath("cover.jpg");
    // Both pictures are larger than a row draws, one square and one twice as wide as high, so the
    // scaling and the kept proportions show in the sizes below.
    QVERIFY(filled(400, 400, Qt::red).save(face));
    QVERIFY(filled(300, 150, Qt::blue).save(cover));
    auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"}, {"name", "Ann Meyer"}, {"email", "ann.meyer@ravelo.test"}, {"picture", face}});
    auto board = CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"name", "Design review"}, {"thumbnail", cover}});
    QVERIFY(contact && board);
    // The temporary folder plays the picture cache: the second argument is the folder that a
    // picture must lie in to be read.
    const QList<ContactRow> contacts = PZWebHostSearchRows::contacts({contact}, dir.path());
    const QList<BinderRow> binders = PZWebHostSearchRows::binders(QList<CUserBoardPtr>{board}, dir.path());

    // Sent at the size the row draws, never as the file's place.
    QCOMPARE(contacts.size(), 1);
    QVERIFY(!contacts.first().picture.isEmpty());
    // A path sent in place of the picture would pass the check for not being empty; this one rules
    // it out.
    QVERIFY(!contacts.first().picture.contains(face.toUtf8()));
    // Pictures are read apart from the rows and found again by the row's id. A missing id gives a
    // null image, whose size fails the comparison.
    const QImage sentFace = PZWebHostSearchRows::readContactPictures(contacts).value("U1");
    QCOMPARE(sentFace.size(), QSize(PZWebHostSearchRows::kPictureSide, PZWebHostSearchRows::kPictureSide));
    const QImage sentCover = PZWebHostSearchRows::readBinderPictures(binders).value("B1");
    // The cover of 300 by 150 is fitted to the longer side: the width becomes the full side and
    // the height half of it.
    QCOMPARE(sentCover.size(), QSize(PZWebHostSearchRows::kPictureSide, PZWebHostSearchRows::kPictureSide / 2));
    QCOMPARE(PZWebHostSearchRows::readBinders(binders).size(), 1);

    // Drawn in the host's rows instead of the defaults.
    Sent sent;
    PZWebHostSearchForwarder forwarder([&sent](const ToProgram& message) { sent.append(message); });
    // The view asks through the source that the forwarder makes and gets its answers by the same
    // way. With no delegate, this test can look at rows but not follow a choice.
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);
    view.searchContentForKey(QStringLiteral("ann"));
    // The question has been sent by the time the search call returns, so it can be read without
    // waiting. The answer must carry its id to be taken.
    forwarder.answer(SearchMatched{as<SearchMatch>(sent.at(0)).id, QStringLiteral("ann"), contacts, {}, binders});
    // No teams were answered and an empty list gets no section, so contacts are section 0 and
    // binders section 1.
    QCOMPARE(view.sections().size(), 2);
    // Without a table to take it, the cell is the caller's.
    const std::unique_ptr<QWidget> contactCell(view.tableViewViewForRowInSection(nullptr, 0, 0));
    QVERIFY(contactCell && contactCell->findChild<PZAvatarImageView*>());
    // Reads the picture from the widget itself, so the test sees what the row was given to draw
    // and not just what crossed.
    const QImage drawn = contactCell->findChild<PZAvatarImageView*>()->avatorImage();
    QCOMPARE(drawn.size(), sentFace.size());
    QCOMPARE(QColor(drawn.pixel(28, 28)), QColor(Qt::red));
    // The row comes before the section in these arguments: this is the first row of section 1, the
    // binder.
    const std::unique_ptr<QWidget> binderCell(view.tableViewViewForRowInSection(nullptr, 0, 1));
    QVERIFY(binderCell && binderCell->findChild<PZCoverImageView*>());
    const QImage shownCover = binderCell->findChild<PZCoverImageView*>()->coverImage();
    QVERIFY(!shownCover.isNull());
    const QColor middle = shownCover.pixel(shownCover.width() / 2, shownCover.height() / 2);
    // The cover was saved as a JPEG, which does not keep colours exactly, so blue is checked
    // within a range; the face was a PNG and could be compared exactly.
    QVERIFY2(middle.blue() > 200 && middle.red() < 60, qPrintable(middle.name()));
}

// The service names a row's picture: only a file in the SDK's picture cache is read.
void tst_WebHostSearch::onlyTheCachesPicturesAreRead_data()
{
    // Names are relative to a root made for each case. A leading "file:" is a mark for the test,
    // which then hands the full path over as a URL.
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("read");
    QTest::newRow("in the cache") << "cache/face.png" << true;
    QTest::newRow("in a folder of the cache") << "cache/ab/face.png" << true;
    QTest::newRow("as a file URL's path, in the cache") << "file:cache/face.png" << true;
    QTest::newRow("outside") << "elsewhere/face.png" << false;
    // Taken as plain text this path starts with the cache's folder; only once the dot-dot is
    // resolved does it turn out to lie elsewhere.
    QTest::newRow("out through dot-dot") << "cache/../elsewhere/face.png" << false;
    // The name itself lies in the cache, so the place the link leads to has to be what is judged.
    QTest::newRow("out through a link in the cache") << "cache/link.png" << false;
    QTest::newRow("out through a linked folder in the cache") << "cache/linked/face.png" << false;
    // A comparison of prefixes without the separator after "cache" would take this folder for the
    // cache.
    QTest::newRow("a folder that starts as the cache's name") << "cache-other/face.png" << false;
    // A folder is no picture, and a path equal to the cache's own is not inside it.
    QTest::newRow("the cache itself") << "cache" << false;
}

void tst_WebHostSearch::onlyTheCachesPicturesAreRead()
{
    QFETCH(QString, named);
    QFETCH(bool, read);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (const char* folder : {"cache/ab", "elsewhere", "cache-other"})
        QVERIFY(root.mkpath(folder));
    // A real picture stands at each of these places, so a refusal can only come from where it lies
    // and not from a file that is absent or unreadable.
    for (const char* file : {"cache/face.png", "cache/ab/face.png", "elsewhere/face.png", "cache-other/face.png"})
        QVERIFY(filled(40, 40, Qt::red).save(root.filePath(file)));
    // One link to a file and one to a folder: the second hides the way out in the middle of the
    // path, where looking at the last part alone would miss it.
    QVERIFY(QFile::link(root.filePath("elsewhere/face.png"), root.filePath("cache/link.png")));
    QVERIFY(QFile::link(root.filePath("elsewhere"), root.filePath("cache/linked")));
    const QString cache = root.filePath("cache");
    const bool asUrl = named.startsWith("file:");
    const QString path = root.filePath(asUrl ? named.mid(5) : named);
    // For "file:cache/face.png" the mark of five characters is cut off, "cache/face.png" is placed
    // under the root, and the full path becomes a file URL.
    const QString given = asUrl ? QUrl::fromLocalFile(path).toString() : path;

    // This function gets the plain path in all cases; the URL form is tried through the rows
    // below, whose fields the service fills.
    QCOMPARE(PZWebHostSearchRows::picture(path, cache).isEmpty(), !read);
    // Named in each kind of row the service's answers fill, the row goes either way.
    const auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"}, {"name", "Ann Meyer"}, {"picture", given}});
    const auto board = CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"name", "Design review"}, {"thumbnail", given}});
    const auto member = CBoardUser::fromJson(QJsonObject{{"id", "U2"}, {"name", "Dana Design"}, {"picture", given}}, "B1");
    QVERIFY(contact && board && member);
    const QList<ContactRow> contacts = PZWebHostSearchRows::contacts({contact}, cache);
    const QList<BinderRow> binders = PZWebHostSearchRows::binders(QList<CUserBoardPtr>{board}, cache);
    const QList<MemberRow> members = PZWebHostSearchRows::members({member}, cache);
    // A refused picture costs only the picture: the contact and the binder are both still read.
    QCOMPARE(PZWebHostSearchRows::readContacts(contacts).size(), 1);
    QCOMPARE(PZWebHostSearchRows::readBinders(binders).size(), 1);
    QCOMPARE(PZWebHostSearchRows::readContactPictures(contacts).contains("U1"), read);
    QCOMPARE(PZWebHostSearchRows::readBinderPictures(binders).contains("B1"), read);
    QCOMPARE(members.size(), 1);
    // The member's picture is checked as the bytes in its row, empty meaning that nothing was
    // read.
    QCOMPARE(members.first().picture.isEmpty(), !read);
}

void tst_WebHostSearch::aBadPictureIsLeftOutItsRowKept_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("shown");
    const int side = PZWebHostSearchRows::kPictureSide;
    // Exactly the side a row draws is still allowed; one pixel more, as in a case below, is not.
    QTest::newRow("well formed") << encoded(filled(side, side, Qt::red)) << true;
    // The signature at the front is a true PNG one, so looking at the first bytes alone would
    // accept it; the picture has to decode as well.
    QTest::newRow("not a picture") << QByteArray("\x89PNG\r\n\x1a\nnot really a picture at all") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Noise hardly compresses, so 200 bytes hold the picture's header and just a part of its
    // pixels. The size can be read and is allowed, yet the picture is not whole.
    QTest::newRow("cut short") << encoded(noise(side)).left(200) << false;
    QTest::newRow("larger than a row draws") << encoded(filled(side + 1, side, Qt::red)) << false;
    // One colour in a single line encodes to few bytes, so the limit on bytes does not catch it;
    // the width of 20000 must.
    QTest::newRow("claims to be huge") << encoded(filled(20000, 1, Qt::red)) << false;
    // The size in pixels and the picture are the same as in the first case, so only the format can
    // be the reason to refuse it.
    QTest::newRow("not a PNG") << encoded(filled(side, side, Qt::red), "BMP") << false;
    QByteArray oversized = encoded(filled(side, side, Qt::red));
    // The bytes are added behind a complete PNG, which a decoder could still read up to its end.
    // The count of bytes is what must refuse it.
    oversized.append(QByteArray(PZWebHostSearchRows::kMaxPictureBytes, 'x'));
    QTest::newRow("too many bytes") << oversized << false;
}

void tst_WebHostSearch::aBadPictureIsLeftOutItsRowKept()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, shown);
    const QList<ContactRow> rows{contactRow("U1", picture)};
    const QList<CUserContactPtr> contacts = PZWebHostSearchRows::readContacts(rows);
    // The row is there in every case, including the good one; only the picture beside it depends
    // on the data.
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first()->getName(), QStringLiteral("Ann Meyer"));
    QCOMPARE(PZWebHostSearchRows::readContactPictures(rows).contains("U1"), shown);
}

void tst_WebHostSearch::picturesAreBoundedInAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString face = dir.filePath("noise.png");
    // A noisy picture is close to the largest a row can send, so the limit for the whole answer is
    // reached well before the rows run out.
    QVERIFY(noise(PZWebHostSearchRows::kPictureSide).save(face));
    QList<CUserContactPtr> many;
    // All rows name the same file under ids of their own, so each picture costs the same number of
    // bytes and only the total decides where they stop.
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        many.append(CUserContact::fromJson(QJsonObject{{"id", QStringLiteral("U%1").arg(i)}, {"name", "Ann"}, {"picture", face}}));
    // Every row goes, the pictures only while they fit.
    const QList<ContactRow> rows = PZWebHostSearchRows::contacts(many, dir.path());
    QCOMPARE(rows.size(), PZWebHostSearchRows::kMaxRows);
    qsizetype bytes = 0;
    qsizetype pictures = 0;
    for (const ContactRow& row : rows) {
        if (!row.picture.isEmpty()) {
            bytes += row.picture.size();
            ++pictures;
        }
    }
    // Some pictures must go and some must be left out; without both checks, sending none or
    // meeting no limit would pass as well.
    QVERIFY(pictures > 0);
    QVERIFY(pictures < rows.size());
    QVERIFY(bytes <= PZWebHostSearchRows::kMaxAnswerPictureBytes);
    QVERIFY(pictures <= PZWebHostSearchRows::kMaxAnswerPictures);

    // A peer that sends more has only the first within the bound read.
    const QByteArray picture = encoded(noise(PZWebHostSearchRows::kPictureSide));
    QList<ContactRow> sent;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        sent.append(contactRow(QStringLiteral("U%1").arg(i), picture));
    QCOMPARE(PZWebHostSearchRows::readContacts(sent).size(), PZWebHostSearchRows::kMaxRows);
    // Whole division gives the number of pictures that fit: with a limit of 100 bytes and pictures
    // of 30, three are read and the fourth would pass it. The value is exact, so the reader must
    // neither stop early nor take one more.
    QCOMPARE(PZWebHostSearchRows::readContactPictures(sent).size(), PZWebHostSearchRows::kMaxAnswerPictureBytes / picture.size());
}

void tst_WebHostSearch::aNewerKeySupersedesAnOlderAnswer()
{
    Sent sent;
    PZWebHostSearchForwarder forwarder([&sent](const ToProgram& message) { sent.append(message); });
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);

    view.searchContentForKey(QStringLiteral("des"));
    view.searchContentForKey(QStringLiteral("desi"));
    // The second key is asked at once and does not wait for the first one's answer, so two
    // questions are open together.
    QCOMPARE(sent.size(), 2);
    QVERIFY(std::holds_alternative<SearchMatch>(sent.at(0)));
    QCOMPARE(as<SearchMatch>(sent.at(1)).key, QStringLiteral("desi"));
    // Each question has its own id, and the answers below are told apart by it.
    const qint64 older = as<SearchMatch>(sent.at(0)).id;
    const qint64 newer = as<SearchMatch>(sent.at(1)).id;
    // Busy until the program has answered.
    QVERIFY(view.isSearching());

    auto matched = [](qint64 id, const QString& key, const QList<BinderRow>& binders) {
        return SearchMatched{id, key, {}, {}, binders};
    };
    // The answer to the key typed over shows nothing, even with the key of now.
    forwarder.answer(matched(older, QStringLiteral("des"), {binderRow("B0", "Desk booking")}));
    // The right key under the old id: an answer accepted by its key alone would be shown here.
    forwarder.answer(matched(older, QStringLiteral("desi"), {binderRow("B0", "Desk booking")}));
    QCOMPARE(binderTitles(view), QStringList());
    forwarder.answer(matched(newer, QStringLiteral("desi"), {binderRow("B1", "Design review")}));
    QCOMPARE(binderTitles(view), QStringList{"Design review"});
    // Answered once.
    forwarder.answer(matched(newer, QStringLiteral("desi"), {binderRow("B9", "Twice")}));
    // The first answer used up the id, so a second one under it changes nothing.
    QCOMPARE(binderTitles(view), QStringList{"Design review"});

    // Then the service's first page, asked through the program.
    QTRY_COMPARE(sent.size(), 3);
    // The service is asked only after the program's own matches have been shown, for the same key
    // and from the first row on.
    QCOMPARE(as<SearchBinders>(sent.at(2)).key, QStringLiteral("desi"));
    QCOMPARE(as<SearchBinders>(sent.at(2)).start, 0);
    // One search has two stages, and the view stays busy through both.
    QVERIFY(view.isSearching());
    const qint64 page = as<SearchBinders>(sent.at(2)).id;
    // B1 was already listed from the first stage and comes again in this page. It must appear
    // once, so the list ends with two titles and not three.
    forwarder.answer(SearchBindersFound{page, QStringLiteral("desi"), true, 0, {binderRow("B1", "Design review", 5), binderRow("B2", "Design system", 4)}});
    QCOMPARE(binderTitles(view), (QStringList{"Design review", "Design system"}));
    QVERIFY(!view.isSearching());
}

void tst_WebHostSearch::aBinderOpensIntoWhatMatchesInsideIt()
{
    Sent sent;
    PZWebHostSearchForwarder forwarder([&sent](const ToProgram& message) { sent.append(message); });
    // Declared before the view, which keeps a pointer to it, so that it is destroyed after the
    // view.
    Routes routes;
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), &routes, nullptr);
    view.searchContentForKey(QStringLiteral("design"));
    // Even an answer with no matches moves the search on to the service's page, which arrives
    // through the event loop; hence the wait for the second question.
    forwarder.answer(SearchMatched{as<SearchMatch>(sent.at(0)).id, QStringLiteral("design"), {}, {}, {}});
    QTRY_COMPARE(sent.size(), 2);
    forwarder.answer(SearchBindersFound{as<SearchBinders>(sent.at(1)).id, QStringLiteral("design"), true, 0, {binderRow("B1", "Design review")}});
    QCOMPARE(binderTitles(view), QStringList{"Design review"});

    // Opened, the binder is searched into through the program.
    view.moreQuery(IndexPath::indexPathForRowInSection(0, 0));
    // The question inside the binder goes out at once, with the key of the search and the id of
    // the row opened.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(as<SearchInBinder>(sent.at(2)).key, QStringLiteral("design"));
    QCOMPARE(as<SearchInBinder>(sent.at(2)).boardId, QStringLiteral("B1"));
    const QList<FeedRow> feeds{{"B1", "Ann", "the design notes", 7, true},
                               // Of another binder than the one asked about: not listed.
                               {"B2", "Bob", "design elsewhere", 8, false}};
    // The page's index "3" and its sequence 12 differ on purpose: one is shown to the user, the
    // other is what opens the page.
    const QList<PageRow> pages{{"B1", "Design spec", "", "3", 12, 0}};
    const QList<TodoRow> todos{{"B1", "Review the design", 5}};
    // The member's picture with its row.
    const QList<MemberRow> members{{"U2", "Dana Design", "dana@ravelo.test", false, encoded(filled(40, 40, Qt::green))}};
    forwarder.answer(SearchInBinderFound{as<SearchInBinder>(sent.at(2)).id, QStringLiteral("design"), true, feeds, pages, todos, members});

    // Asking for a missing section this way gives null and fails the next check, where indexing
    // would end the program.
    const PZGlobalSearchResultSectionItemPtr section = view.sections().value(0);
    QVERIFY(section);
    // The binder's own row and one each for feed, page, to-do and member make five; the feed of B2
    // would make a sixth.
    QCOMPARE(section->allSubItems.size(), 5);
    // A row of another type gives null here.
    auto sub = [&](qsizetype row) { return std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.at(row)); };
    QCOMPARE(sub(0)->state, qint64(PZGlobalSearchResultItem::Expanded));
    const CObjectFeedPtr feed = sub(1)->object<CObjectFeed>();
    QVERIFY(feed && feed->getBoardComment());
    QCOMPARE(feed->getBoardComment()->getText(), QStringLiteral("the design notes"));
    QCOMPARE(sub(2)->object<CBoardPage>()->getName(), QStringLiteral("Design spec"));
    // Whether the index is known is kept apart from its value, so a page whose index has not been
    // found yet can be told from one that has none.
    QVERIFY(sub(2)->pageIndexKnown);
    QCOMPARE(sub(2)->pageIndex, std::optional<QString>(QStringLiteral("3")));
    QCOMPARE(sub(3)->object<CBoardTodo>()->getName(), QStringLiteral("Review the design"));
    QCOMPARE(sub(4)->object<CBoardUser>()->getEmail(), QStringLiteral("dana@ravelo.test"));
    // Without a table to take it, the cell is the caller's.
    const std::unique_ptr<QWidget> memberCell(view.tableViewViewForRowInSection(nullptr, 4, 0));
    QVERIFY(memberCell && memberCell->findChild<PZAvatarImageView*>());
    const QImage face = memberCell->findChild<PZAvatarImageView*>()->avatorImage();
    // Smaller than the side a row draws, the picture keeps its size and is not scaled up.
    QCOMPARE(face.size(), QSize(40, 40));
    QCOMPARE(QColor(face.pixel(20, 20)), QColor(Qt::green));

    // Each routes as in the program.
    for (qint64 row = 1; row <= 4; ++row)
        view.tableViewDidSelectedAtPath(nullptr, IndexPath::indexPathForRowInSection(row, 0));
    // The numbers are the sequences 7, 12 and 5 of the rows above, in the order of the section. A
    // member has no place of its own to open, so choosing one starts a chat by email. Row 0, the
    // binder itself, is not chosen.
    QCOMPARE(routes.taken, (QStringList{"feed B1 7", "page B1 12", "to-do B1 5", "chat dana@ravelo.test"}));
}

void tst_WebHostSearch::answererAnswersNothingOutOfBounds_data()
{
    QTest::addColumn<ToProgram>("asked");
    // One character past the limit, the smallest key that must be refused.
    const QString longKey(PZWebHostSearchRows::kMaxKey + 1, QLatin1Char('a'));
    QTest::newRow("match, key too long") << ToProgram(SearchMatch{1, longKey});
    QTest::newRow("page, key too long") << ToProgram(SearchBinders{2, longKey, 0, 20});
    // The key is good in these paging cases, so only the start or the count can be the reason for
    // an empty answer.
    QTest::newRow("page, start before the first") << ToProgram(SearchBinders{3, "design", -1, 20});
    // One more than the 20 that the other questions ask for, which is a full page.
    QTest::newRow("page, larger than a page") << ToProgram(SearchBinders{4, "design", 0, 21});
    QTest::newRow("page, empty") << ToProgram(SearchBinders{5, "design", 0, 0});
    QTest::newRow("into, key too long") << ToProgram(SearchInBinder{6, longKey, "B1"});
    QTest::newRow("into, no binder") << ToProgram(SearchInBinder{7, "design", ""});
    // The question is well formed, so the answerer has to look the binder up before it searches in
    // it.
    QTest::newRow("into, a binder not the user's") << ToProgram(SearchInBinder{8, "design", "B-not-listed"});
}

void tst_WebHostSearch::answererAnswersNothingOutOfBounds()
{
    QFETCH(ToProgram, asked);
    QList<ToHost> sent;
    PZWebHostSearchAnswerer answerer([&sent](const ToHost& message) { sent.append(message); }, {});
    qint64 id = 0;
    // Each kind of question has its own overload of the answer function, and a variant cannot
    // choose one by itself, so it is unpacked here and its id noted for the check below.
    if (const auto* m = std::get_if<SearchMatch>(&asked)) {
        id = m->id;
        answerer.answer(*m);
    } else if (const auto* b = std::get_if<SearchBinders>(&asked)) {
        id = b->id;
        answerer.answer(*b);
    } else {
        const SearchInBinder& in = std::get<SearchInBinder>(asked);
        id = in.id;
        answerer.answer(in);
    }
    // A refused question is still answered, once and before the call returns. Silence would leave
    // the view in the host waiting with its spinner on.
    QCOMPARE(sent.size(), 1);
    if (const auto* m = std::get_if<SearchMatched>(&sent.first())) {
        // The answer must also be of the kind that belongs to the question, or the forwarder could
        // not match it with the search that waits.
        QVERIFY(std::holds_alternative<SearchMatch>(asked));
        QCOMPARE(m->id, id);
        QVERIFY(m->contacts.isEmpty() && m->groups.isEmpty() && m->binders.isEmpty());
    } else if (const auto* b = std::get_if<SearchBindersFound>(&sent.first())) {
        QVERIFY(std::holds_alternative<SearchBinders>(asked));
        QCOMPARE(b->id, id);
        // For the service's page and the search in a binder, the answer says outright that the
        // search was not done, which an empty list alone would not tell from no matches.
        QVERIFY(!b->found);
        QVERIFY(b->binders.isEmpty());
    } else {
        QVERIFY(std::holds_alternative<SearchInBinder>(asked));
        const SearchInBinderFound& in = std::get<SearchInBinderFound>(sent.first());
        QCOMPARE(in.id, id);
        QVERIFY(!in.found);
        QVERIFY(in.feeds.isEmpty() && in.pages.isEmpty() && in.todos.isEmpty() && in.members.isEmpty());
    }
}

// More matches than one message holds: the program sends them all, in
// bounded messages, and the view lists every one, its headers counting them.
void tst_WebHostSearch::aLongAnswerArrivesWhole()
{
    QList<CUserContactPtr> contacts;
    // More contacts and binders than one message may list, in uneven numbers, so the two lists do
    // not run out in the same message.
    for (int i = 0; i < 700; ++i)
        contacts.append(CUserContact::fromJson(QJsonObject{{"id", QStringLiteral("U%1").arg(i)}, {"name", QStringLiteral("Design person %1").arg(i)}}));
    QList<PZGlobalSearchResultRules::NamedBinder> binders;
    for (int i = 0; i < 1200; ++i)
        binders.append({std::make_shared<CUserBoard>(QStringLiteral("B%1").arg(i)), QStringLiteral("Design binder %1").arg(i)});

    Sent sent;
    PZWebHostSearchForwarder forwarder([&sent](const ToProgram& message) { sent.append(message); });
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);
    view.searchContentForKey(QStringLiteral("design"));
    // The program's side cuts the lists into messages that all carry the one id and key of the
    // question.
    const QList<SearchMatched> messages
        = PZWebHostSearchRows::matchedMessages(as<SearchMatch>(sent.at(0)).id, QStringLiteral("design"), contacts, {}, binders, kNoPictures);
    QVERIFY(messages.size() >= 3);
    for (const SearchMatched& message : messages) {
        // Each crosses as it is.
        const QByteArray body = encode(ToHost(message));
        // The size is checked apart from the decoding, since the limit is one of the frame and the
        // decoder is given the body alone.
        QVERIFY(body.size() <= qsizetype(PZWebHostMessage::kMaxFrameBytes));
        const std::optional<ToHost> read = decodeToHost(body);
        QVERIFY(read && std::get<SearchMatched>(*read) == message);
        QVERIFY(message.binders.size() <= PZWebHostSearchRows::kMaxRows);
        // Nothing shows before the last.
        QVERIFY(view.sections().isEmpty());
        // The id stays open until the last part has come, unlike after a single answer, where a
        // second message under the same id is ignored. The parts have to be given in the order
        // they were made.
        forwarder.answer(message);
    }
    // A part shown in place of the earlier ones, instead of being added to them, would leave fewer
    // than 1200.
    QCOMPARE(binderTitles(view).size(), 1200);
    // What each header counts.
    QCOMPARE(view.sections().size(), 2);
    QCOMPARE(view.sections().at(0)->type, qint64(PZGlobalSearchResultSectionItem::Contacts));
    QCOMPARE(view.sections().at(0)->allSubItems.size(), 700);
    QCOMPARE(view.sections().at(1)->allSubItems.size(), 1200);
    auto header = [&view](qint64 section) {
        // The header cell is made without a table and belongs to the caller, so it is freed here
        // once its text has been copied. A cell of another type gives an empty text, which fails
        // the comparison.
        const std::unique_ptr<QWidget> cell(view.tableViewViewForSection(nullptr, section));
        auto* header = qobject_cast<PZSearchResultSectionCell*>(cell.get());
        return header ? header->titleTextField()->text() : QString();
    };
    QCOMPARE(header(0), QStringLiteral("Contacts (700)"));
    QCOMPARE(header(1), QStringLiteral("Binders (1200)"));
}

void tst_WebHostSearch::aLongKeyIsAnswered_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("sent");
    QTest::newRow("300 characters") << 300 << true;
    QTest::newRow("past what is sent") << int(PZWebHostSearchRows::kMaxKey + 1) << false;
}

// However long the key, the view is answered: its spinner stops.
void tst_WebHostSearch::aLongKeyIsAnswered()
{
    QFETCH(int, length);
    QFETCH(bool, sent);
    // The prefix has 7 characters, so the key comes to exactly the length asked for: for 300 it is
    // followed by 293 times x.
    const QString key = QStringLiteral("design ") + QString(length - 7, QLatin1Char('x'));
    Sent asked;
    PZWebHostSearchForwarder forwarder([&asked](const ToProgram& message) { asked.append(message); });
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);
    view.searchContentForKey(key);
    // The view is busy in both cases, also when the key is too long to be sent at all.
    QVERIFY(view.isSearching());
    if (sent) {
        // The whole key goes, and the answer to it is taken.
        QCOMPARE(asked.size(), 1);
        // A key cut short on the way would come back in the answer as another key than the view's
        // and be dropped.
        QCOMPARE(as<SearchMatch>(asked.at(0)).key, key);
        forwarder.answer(SearchMatched{as<SearchMatch>(asked.at(0)).id, key, {}, {}, {binderRow("B1", key)}});
        QCOMPARE(binderTitles(view), QStringList{key});
        // The same long key has to pass the second stage too, or the search would stop halfway.
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(as<SearchBinders>(asked.at(1)).key, key);
        forwarder.answer(SearchBindersFound{as<SearchBinders>(asked.at(1)).id, key, true, 0, {}});
    } else {
        // No program answers this key. The forwarder's side has to end the search itself, and it
        // does so later through the event loop, hence the wait.
        QTRY_VERIFY(!view.isSearching());
        QVERIFY(asked.isEmpty());
    }
    QTRY_VERIFY(!view.isSearching());
}

// A private conversation's row shows its other member's picture, and a chat
// listed under a binder its writer's, as the program's own rows draw them.
void tst_WebHostSearch::conversationsAndChatsShowTheirPictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString face = dir.filePath("ann.png");
    const QString writer = dir.filePath("bob.png");
    // Two colours, so that the member's picture and the writer's cannot be taken for each other.
    QVERIFY(filled(40, 40, Qt::green).save(face));
    QVERIFY(filled(40, 40, Qt::blue).save(writer));
    // Two members, one of them the user: what the row should show is the other one. That member
    // has a picture and is online, and both of these must cross.
    const auto conversation = CUserBoard::fromJson(
        QJsonObject{{"id", "P1"},
                    {"name", "Ann Meyer"},
                    {"is_private", true},
                    {"members", QJsonArray{QJsonObject{{"id", "U0"}, {"name", "Demo User"}, {"is_myself", true}}, QJsonObject{{"id", "U1"}, {"name", "Ann Meyer"}, {"picture", face}, {"online", true}}}}});
    QVERIFY(conversation && conversation->isPrivateConversation() && conversation->getBoardMembersCount() == 2);
    // The writer is given by the chat's own actor fields and is no member of the conversation
    // above, so the picture has to come from the feed's row.
    const auto chat = CObjectFeed::fromJson(QJsonObject{{"sequence", 7},
                                                        {"actor_first_name", "Bob"},
                                                        {"actor_picture", writer},
                                                        {"board_comment", QJsonObject{{"text", "about the design"}}}},
                                            "P1");
    QVERIFY(chat);

    Sent sent;
    PZWebHostSearchForwarder forwarder([&sent](const ToProgram& message) { sent.append(message); });
    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);
    view.searchContentForKey(QStringLiteral("ann"));
    // The row is made by the program's own function from a full binder, so this covers what the
    // sender puts in as well as what the view draws.
    forwarder.answer(SearchMatched{as<SearchMatch>(sent.at(0)).id, QStringLiteral("ann"), {}, {}, PZWebHostSearchRows::binders(QList<CUserBoardPtr>{conversation}, dir.path())});
    QCOMPARE(binderTitles(view).size(), 1);
    // Without a table to take it, the cell is the caller's.
    const std::unique_ptr<QWidget> row(view.tableViewViewForRowInSection(nullptr, 0, 0));
    auto* binderCell = qobject_cast<PZSearchBoardView*>(row.get());
    QVERIFY(binderCell && binderCell->groupChatPicView());
    const QList<QImage> members = binderCell->groupChatPicView()->images();
    // One picture for two members: the user's own is left out.
    QCOMPARE(members.size(), 1);
    QCOMPARE(QColor(members.first().pixel(20, 20)), QColor(Qt::green));
    // Presences go beside the pictures, one for each, so there is a single entry and it says
    // online.
    QCOMPARE(binderCell->groupChatPicView()->presences(), QList<bool>{true});

    // Opened, its chat shows its writer's picture.
    QTRY_COMPARE(sent.size(), 2);
    // The service's page names the same conversation again; it stays one row, which is why it can
    // be opened as row 0 below.
    forwarder.answer(SearchBindersFound{as<SearchBinders>(sent.at(1)).id, QStringLiteral("ann"), true, 0,
                                        PZWebHostSearchRows::binders(QList<CUserBoardPtr>{conversation}, dir.path())});
    view.moreQuery(IndexPath::indexPathForRowInSection(0, 0));
    QTRY_COMPARE(sent.size(), 3);
    forwarder.answer(SearchInBinderFound{as<SearchInBinder>(sent.at(2)).id, QStringLiteral("ann"), true, PZWebHostSearchRows::feeds({chat}, dir.path()), {}, {}, {}});
    // Row 0 is the binder itself, so its only chat is row 1.
    const std::unique_ptr<QWidget> chatRow(view.tableViewViewForRowInSection(nullptr, 1, 0));
    auto* chatCell = qobject_cast<PZSearchMoreChatCell*>(chatRow.get());
    QVERIFY(chatCell && chatCell->avatorImageView());
    const QImage drawn = chatCell->avatorImageView()->avatorImage();
    // The middle of the picture is read whatever its size, so the check does not depend on how
    // large the cell keeps it.
    QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, drawn.height() / 2)), QColor(Qt::blue));
}

// The cells are widgets, so unlike the protocol's test this one needs a full widget application.
QTEST_MAIN(tst_WebHostSearch)
#include "tst_WebHostSearch.moc"
