// The web windows' toolbar search as it crosses the web host's socket: the
// rows read only when they are what they should be and bounded; a result view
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
#include "WebHost/PZWebHostSearchAnswerer.h"
#include "WebHost/PZWebHostSearchForwarder.h"
#include "WebHost/PZWebHostMessage.h"
#include "WebHost/PZWebHostSearchRows.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <memory>

namespace {

struct Sent {
    QString name;
    QVariantList args;
};

QVariant binderRow(const QString& id, const QString& name, qlonglong time = 1)
{
    return QVariantList{id, name, time};
}

// The titles the view lists under its binders' header.
QStringList binderTitles(const PZGlobalSearchResultViewController& view)
{
    QStringList titles;
    for (const PZGlobalSearchResultSectionItemPtr& section : view.sections()) {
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
    QRandomGenerator random(11);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// Where rows with no picture to read look: nowhere.
const QString kNoPictures;

QVariant contactRow(const QString& id, const QVariant& picture = QVariant())
{
    QVariantList row{id, "Ann Meyer", "ann.meyer@ravelo.test", "Sales", "North"};
    if (picture.isValid())
        row.append(picture);
    return row;
}

}  // namespace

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
};

void tst_WebHostSearch::rowsAreReadOnlyWhenWellFormed_data()
{
    QTest::addColumn<QVariant>("rows");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("well formed") << QVariant(QVariantList{binderRow("B1", "Design review")}) << QStringList{"Design review"};
    QTest::newRow("not a list") << QVariant(QStringLiteral("B1")) << QStringList{};
    QTest::newRow("a row not a list") << QVariant(QVariantList{QStringLiteral("B1")}) << QStringList{};
    QTest::newRow("a field short") << QVariant(QVariantList{QVariant(QVariantList{"B1", "Design review"})}) << QStringList{};
    QTest::newRow("a field more") << QVariant(QVariantList{QVariant(QVariantList{"B1", "Design review", 1LL, "/etc/passwd"})})
                                  << QStringList{};
    QTest::newRow("a number for a text") << QVariant(QVariantList{QVariant(QVariantList{"B1", 7LL, 1LL})}) << QStringList{};
    QTest::newRow("a text for a number") << QVariant(QVariantList{QVariant(QVariantList{"B1", "Design review", "1"})})
                                         << QStringList{};
    QTest::newRow("no id") << QVariant(QVariantList{binderRow("", "Design review")}) << QStringList{};
    QTest::newRow("the bad left out, the good kept")
        << QVariant(QVariantList{binderRow("", "none"), binderRow("B2", "Budget"), QVariant(3LL), binderRow("B3", "Roadmap")})
        << QStringList{"Budget", "Roadmap"};
}

void tst_WebHostSearch::rowsAreReadOnlyWhenWellFormed()
{
    QFETCH(QVariant, rows);
    QFETCH(QStringList, read);
    QStringList names;
    for (const PZGlobalSearchResultRules::NamedBinder& binder : PZWebHostSearchRows::readBinders(rows)) {
        names << binder.name;
        // Nothing the peer sent names a file to read.
        QVERIFY(binder.board->getBoardThumbnailPath().isEmpty());
    }
    QCOMPARE(names, read);
}

void tst_WebHostSearch::rowsAreBounded()
{
    QList<PZGlobalSearchResultRules::NamedBinder> many;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows + 50; ++i)
        many.append({std::make_shared<CUserBoard>(QStringLiteral("B%1").arg(i)), QString(2000, QLatin1Char('x'))});
    const QVariantList rows = PZWebHostSearchRows::binders(many, kNoPictures);
    QCOMPARE(rows.size(), PZWebHostSearchRows::kMaxRows);
    QCOMPARE(rows.first().toList().at(1).toString().size(), PZWebHostSearchRows::kMaxText);

    // A peer that sends more is read no further, nor its texts whole.
    QVariantList sent;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows + 50; ++i)
        sent.append(binderRow(QStringLiteral("B%1").arg(i), QString(2000, QLatin1Char('y'))));
    const QList<PZGlobalSearchResultRules::NamedBinder> read = PZWebHostSearchRows::readBinders(sent);
    QCOMPARE(read.size(), PZWebHostSearchRows::kMaxRows);
    QCOMPARE(read.first().name.size(), PZWebHostSearchRows::kMaxText);
}

// Lists of every kind at their longest texts: each answer still fits in one
// message the host reads, with as many rows as fit.
void tst_WebHostSearch::anAnswerAtEveryBoundStillCrosses()
{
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
    const QString boardId = longest(0, 'b');
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i) {
        contacts.append(CUserContact::fromJson(QJsonObject{{"id", longest(i, 'i')},
                                                           {"name", longest(i, 'n')},
                                                           {"email", longest(i, 'e')},
                                                           {"division", longest(i, 'd')},
                                                           {"department", longest(i, 'p')}}));
        groups.append(CUserGroup::fromJson(QJsonObject{{"id", longest(i, 'g')}, {"name", longest(i, 'n')}}));
        binders.append({std::make_shared<CUserBoard>(longest(i, 'b')), longest(i, 'n')});
        pages.append(CBoardPage::fromJson(QJsonObject{{"sequence", i + 1}, {"name", longest(i, 'n')}, {"original_name", longest(i, 'o')}},
                                          boardId));
        indices.append(longest(i, '9'));
        todos.append(CBoardTodo::fromJson(QJsonObject{{"sequence", i + 1}, {"name", longest(i, 't')}}, boardId));
        members.append(CBoardUser::fromJson(QJsonObject{{"id", longest(i, 'u')}, {"name", longest(i, 'n')}, {"email", longest(i, 'e')}},
                                            boardId));
    }
    QVERIFY(contacts.last() && groups.last() && pages.last() && todos.last() && members.last());

    const auto crosses = [](const QString& name, const QVariantList& args) {
        QByteArray frame = PZWebHostMessage::encode(name, args);
        PZWebHostMessage::Message read;
        const PZWebHostMessage::Take taken = PZWebHostMessage::take(frame, &read);
        if (taken != PZWebHostMessage::Take::Message)
            qWarning("%s: a frame of %lld bytes is not read", qPrintable(name), qlonglong(frame.size() - 4));
        return taken == PZWebHostMessage::Take::Message && read.args.size() == args.size();
    };
    const QVariantList matched{1LL, QStringLiteral("n"), PZWebHostSearchRows::contacts(contacts, kNoPictures),
                               PZWebHostSearchRows::groups(groups), PZWebHostSearchRows::binders(binders, kNoPictures)};
    QVERIFY(crosses(QStringLiteral("searchMatched"), matched));
    const QVariantList inside{2LL,
                              QStringLiteral("n"),
                              true,
                              QVariantList(),
                              PZWebHostSearchRows::pages(pages, indices),
                              PZWebHostSearchRows::todos(todos),
                              PZWebHostSearchRows::members(members, kNoPictures)};
    QVERIFY(crosses(QStringLiteral("searchInBinderFound"), inside));
    // Cut only where the texts pass the list's bound: rows of names as long
    // as people give them all go.
    QVERIFY(PZWebHostSearchRows::readContacts(matched.at(2)).size() > 100);
    QVERIFY(PZWebHostSearchRows::readBinders(matched.at(4)).size() > 100);
    QList<PZGlobalSearchResultRules::NamedBinder> named;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        named.append({std::make_shared<CUserBoard>(QStringLiteral("B%1").arg(i)), QString(120, QLatin1Char('n'))});
    QCOMPARE(PZWebHostSearchRows::binders(named, kNoPictures).size(), PZWebHostSearchRows::kMaxRows);
}

void tst_WebHostSearch::contactsAndTeamsCrossWithWhatTheViewDraws()
{
    auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"},
                                                      {"name", "Ann Meyer"},
                                                      {"email", "ann.meyer@ravelo.test"},
                                                      {"division", "Sales"},
                                                      {"department", "North"},
                                                      {"picture", "/home/someone/secret.png"}});
    auto group = CUserGroup::fromJson(QJsonObject{{"id", "G1"}, {"name", "Design team"}, {"members_count", 4}});
    QVERIFY(contact && group);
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
    QCOMPARE(groups.first()->getGroupMembersCount(), 4);
}

void tst_WebHostSearch::picturesCrossIntoTheirRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString face = dir.filePath("face.png");
    const QString cover = dir.filePath("cover.jpg");
    QVERIFY(filled(400, 400, Qt::red).save(face));
    QVERIFY(filled(300, 150, Qt::blue).save(cover));
    auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"}, {"name", "Ann Meyer"}, {"email", "ann.meyer@ravelo.test"}, {"picture", face}});
    auto board = CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"name", "Design review"}, {"thumbnail", cover}});
    QVERIFY(contact && board);
    const QVariantList contacts = PZWebHostSearchRows::contacts({contact}, dir.path());
    const QVariantList binders = PZWebHostSearchRows::binders(QList<CUserBoardPtr>{board}, dir.path());

    // Sent at the size the row draws, never as the file's place.
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().toList().size(), 6);
    QVERIFY(!contacts.first().toList().contains(face));
    const QImage sentFace = PZWebHostSearchRows::readContactPictures(contacts).value("U1");
    QCOMPARE(sentFace.size(), QSize(PZWebHostSearchRows::kPictureSide, PZWebHostSearchRows::kPictureSide));
    const QImage sentCover = PZWebHostSearchRows::readBinderPictures(binders).value("B1");
    QCOMPARE(sentCover.size(), QSize(PZWebHostSearchRows::kPictureSide, PZWebHostSearchRows::kPictureSide / 2));
    QCOMPARE(PZWebHostSearchRows::readBinders(binders).size(), 1);

    // Drawn in the host's rows instead of the defaults.
    QList<Sent> sent;
    PZWebHostSearchForwarder forwarder([&sent](const QString& name, const QVariantList& args) { sent.append({name, args}); });
    PZGlobalSearchResultViewController view(nullptr, nullptr);
    view.setForwarder(&forwarder);
    view.searchContentForKey(QStringLiteral("ann"));
    QVERIFY(forwarder.take({QStringLiteral("searchMatched"), {sent.at(0).args.value(0), QStringLiteral("ann"), contacts, QVariantList(), binders}}));
    QCOMPARE(view.sections().size(), 2);
    // Without a table to take it, the cell is the caller's.
    const std::unique_ptr<QWidget> contactCell(view.tableViewViewForRowInSection(nullptr, 0, 0));
    QVERIFY(contactCell && contactCell->findChild<PZAvatarImageView*>());
    const QImage drawn = contactCell->findChild<PZAvatarImageView*>()->avatorImage();
    QCOMPARE(drawn.size(), sentFace.size());
    QCOMPARE(QColor(drawn.pixel(28, 28)), QColor(Qt::red));
    const std::unique_ptr<QWidget> binderCell(view.tableViewViewForRowInSection(nullptr, 0, 1));
    QVERIFY(binderCell && binderCell->findChild<PZCoverImageView*>());
    const QImage shownCover = binderCell->findChild<PZCoverImageView*>()->coverImage();
    QVERIFY(!shownCover.isNull());
    const QColor middle = shownCover.pixel(shownCover.width() / 2, shownCover.height() / 2);
    QVERIFY2(middle.blue() > 200 && middle.red() < 60, qPrintable(middle.name()));
}

// The service names a row's picture: only a file in the SDK's picture cache is read.
void tst_WebHostSearch::onlyTheCachesPicturesAreRead_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("read");
    QTest::newRow("in the cache") << "cache/face.png" << true;
    QTest::newRow("in a folder of the cache") << "cache/ab/face.png" << true;
    QTest::newRow("as a file URL's path, in the cache") << "file:cache/face.png" << true;
    QTest::newRow("outside") << "elsewhere/face.png" << false;
    QTest::newRow("out through dot-dot") << "cache/../elsewhere/face.png" << false;
    QTest::newRow("out through a link in the cache") << "cache/link.png" << false;
    QTest::newRow("out through a linked folder in the cache") << "cache/linked/face.png" << false;
    QTest::newRow("a folder that starts as the cache's name") << "cache-other/face.png" << false;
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
    for (const char* file : {"cache/face.png", "cache/ab/face.png", "elsewhere/face.png", "cache-other/face.png"})
        QVERIFY(filled(40, 40, Qt::red).save(root.filePath(file)));
    QVERIFY(QFile::link(root.filePath("elsewhere/face.png"), root.filePath("cache/link.png")));
    QVERIFY(QFile::link(root.filePath("elsewhere"), root.filePath("cache/linked")));
    const QString cache = root.filePath("cache");
    const bool asUrl = named.startsWith("file:");
    const QString path = root.filePath(asUrl ? named.mid(5) : named);
    const QString given = asUrl ? QUrl::fromLocalFile(path).toString() : path;

    QCOMPARE(PZWebHostSearchRows::picture(path, cache).isEmpty(), !read);
    // Named in each kind of row the service's answers fill, the row goes either way.
    const auto contact = CUserContact::fromJson(QJsonObject{{"id", "U1"}, {"name", "Ann Meyer"}, {"picture", given}});
    const auto board = CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"name", "Design review"}, {"thumbnail", given}});
    const auto member = CBoardUser::fromJson(QJsonObject{{"id", "U2"}, {"name", "Dana Design"}, {"picture", given}}, "B1");
    QVERIFY(contact && board && member);
    const QVariantList contacts = PZWebHostSearchRows::contacts({contact}, cache);
    const QVariantList binders = PZWebHostSearchRows::binders(QList<CUserBoardPtr>{board}, cache);
    const QVariantList members = PZWebHostSearchRows::members({member}, cache);
    QCOMPARE(PZWebHostSearchRows::readContacts(contacts).size(), 1);
    QCOMPARE(PZWebHostSearchRows::readBinders(binders).size(), 1);
    QCOMPARE(PZWebHostSearchRows::readContactPictures(contacts).contains("U1"), read);
    QCOMPARE(PZWebHostSearchRows::readBinderPictures(binders).contains("B1"), read);
    QCOMPARE(members.size(), 1);
    QCOMPARE(members.first().toList().size(), read ? 5 : 4);
}

void tst_WebHostSearch::aBadPictureIsLeftOutItsRowKept_data()
{
    QTest::addColumn<QVariant>("picture");
    QTest::addColumn<bool>("shown");
    const int side = PZWebHostSearchRows::kPictureSide;
    QTest::newRow("well formed") << QVariant(encoded(filled(side, side, Qt::red))) << true;
    QTest::newRow("not a picture") << QVariant(QByteArray("\x89PNG\r\n\x1a\nnot really a picture at all")) << false;
    QTest::newRow("empty") << QVariant(QByteArray()) << false;
    QTest::newRow("cut short") << QVariant(encoded(noise(side)).left(200)) << false;
    QTest::newRow("larger than a row draws") << QVariant(encoded(filled(side + 1, side, Qt::red))) << false;
    QTest::newRow("claims to be huge") << QVariant(encoded(filled(20000, 1, Qt::red))) << false;
    QTest::newRow("not a PNG") << QVariant(encoded(filled(side, side, Qt::red), "BMP")) << false;
    QByteArray oversized = encoded(filled(side, side, Qt::red));
    oversized.append(QByteArray(PZWebHostSearchRows::kMaxPictureBytes, 'x'));
    QTest::newRow("too many bytes") << QVariant(oversized) << false;
}

void tst_WebHostSearch::aBadPictureIsLeftOutItsRowKept()
{
    QFETCH(QVariant, picture);
    QFETCH(bool, shown);
    const QVariantList rows{contactRow("U1", picture)};
    const QList<CUserContactPtr> contacts = PZWebHostSearchRows::readContacts(rows);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first()->getName(), QStringLiteral("Ann Meyer"));
    QCOMPARE(PZWebHostSearchRows::readContactPictures(rows).contains("U1"), shown);
}

void tst_WebHostSearch::picturesAreBoundedInAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString face = dir.filePath("noise.png");
    QVERIFY(noise(PZWebHostSearchRows::kPictureSide).save(face));
    QList<CUserContactPtr> many;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        many.append(CUserContact::fromJson(QJsonObject{{"id", QStringLiteral("U%1").arg(i)}, {"name", "Ann"}, {"picture", face}}));
    // Every row goes, the pictures only while they fit.
    const QVariantList rows = PZWebHostSearchRows::contacts(many, dir.path());
    QCOMPARE(rows.size(), PZWebHostSearchRows::kMaxRows);
    qsizetype bytes = 0;
    qsizetype pictures = 0;
    for (const QVariant& row : rows) {
        if (row.toList().size() == 6) {
            bytes += row.toList().last().toByteArray().size();
            ++pictures;
        }
    }
    QVERIFY(pictures > 0);
    QVERIFY(pictures < rows.size());
    QVERIFY(bytes <= PZWebHostSearchRows::kMaxAnswerPictureBytes);
    QVERIFY(pictures <= PZWebHostSearchRows::kMaxAnswerPictures);

    // A peer that sends more has only the first within the bound read.
    const QByteArray picture = encoded(noise(PZWebHostSearchRows::kPictureSide));
    QVariantList sent;
    for (int i = 0; i < PZWebHostSearchRows::kMaxRows; ++i)
        sent.append(contactRow(QStringLiteral("U%1").arg(i), picture));
    QCOMPARE(PZWebHostSearchRows::readContacts(sent).size(), PZWebHostSearchRows::kMaxRows);
    QCOMPARE(PZWebHostSearchRows::readContactPictures(sent).size(), PZWebHostSearchRows::kMaxAnswerPictureBytes / picture.size());
}

void tst_WebHostSearch::aNewerKeySupersedesAnOlderAnswer()
{
    QList<Sent> sent;
    PZWebHostSearchForwarder forwarder([&sent](const QString& name, const QVariantList& args) { sent.append({name, args}); });
    PZGlobalSearchResultViewController view(nullptr, nullptr);
    view.setForwarder(&forwarder);

    view.searchContentForKey(QStringLiteral("des"));
    view.searchContentForKey(QStringLiteral("desi"));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).name, QStringLiteral("searchMatch"));
    QCOMPARE(sent.at(1).args.value(1).toString(), QStringLiteral("desi"));
    const qlonglong older = sent.at(0).args.value(0).toLongLong();
    const qlonglong newer = sent.at(1).args.value(0).toLongLong();
    // Busy until the program has answered.
    QVERIFY(view.isSearching());

    auto matched = [](qlonglong id, const QString& key, const QVariantList& binders) {
        return PZWebHostMessage::Message{QStringLiteral("searchMatched"), {id, key, QVariantList(), QVariantList(), binders}};
    };
    // The answer to the key typed over shows nothing, even with the key of now.
    QVERIFY(forwarder.take(matched(older, QStringLiteral("des"), {binderRow("B0", "Desk booking")})));
    QVERIFY(forwarder.take(matched(older, QStringLiteral("desi"), {binderRow("B0", "Desk booking")})));
    QCOMPARE(binderTitles(view), QStringList());
    QVERIFY(forwarder.take(matched(newer, QStringLiteral("desi"), {binderRow("B1", "Design review")})));
    QCOMPARE(binderTitles(view), QStringList{"Design review"});
    // Answered once.
    QVERIFY(forwarder.take(matched(newer, QStringLiteral("desi"), {binderRow("B9", "Twice")})));
    QCOMPARE(binderTitles(view), QStringList{"Design review"});

    // Then the service's first page, asked through the program.
    QTRY_COMPARE(sent.size(), 3);
    QCOMPARE(sent.at(2).name, QStringLiteral("searchBinders"));
    QCOMPARE(sent.at(2).args.value(1).toString(), QStringLiteral("desi"));
    QCOMPARE(sent.at(2).args.value(2).toInt(), 0);
    QVERIFY(view.isSearching());
    const qlonglong page = sent.at(2).args.value(0).toLongLong();
    QVERIFY(forwarder.take({QStringLiteral("searchBindersFound"),
                            {page, QStringLiteral("desi"), true, 0, QVariantList{binderRow("B1", "Design review", 5), binderRow("B2", "Design system", 4)}}}));
    QCOMPARE(binderTitles(view), (QStringList{"Design review", "Design system"}));
    QVERIFY(!view.isSearching());

    // A message of the channel's own is not the search's.
    QVERIFY(!forwarder.take({QStringLiteral("state"), {true, false}}));
}

void tst_WebHostSearch::aBinderOpensIntoWhatMatchesInsideIt()
{
    QList<Sent> sent;
    PZWebHostSearchForwarder forwarder([&sent](const QString& name, const QVariantList& args) { sent.append({name, args}); });
    Routes routes;
    PZGlobalSearchResultViewController view(&routes, nullptr);
    view.setForwarder(&forwarder);
    view.searchContentForKey(QStringLiteral("design"));
    QVERIFY(forwarder.take({QStringLiteral("searchMatched"),
                            {sent.at(0).args.value(0), QStringLiteral("design"), QVariantList(), QVariantList(), QVariantList()}}));
    QTRY_COMPARE(sent.size(), 2);
    QVERIFY(forwarder.take({QStringLiteral("searchBindersFound"),
                            {sent.at(1).args.value(0), QStringLiteral("design"), true, 0, QVariantList{binderRow("B1", "Design review")}}}));
    QCOMPARE(binderTitles(view), QStringList{"Design review"});

    // Opened, the binder is searched into through the program.
    view.moreQuery(IndexPath::indexPathForRowInSection(0, 0));
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(2).name, QStringLiteral("searchInBinder"));
    QCOMPARE(sent.at(2).args.value(1).toString(), QStringLiteral("design"));
    QCOMPARE(sent.at(2).args.value(2).toString(), QStringLiteral("B1"));
    const QVariantList feeds{QVariant(QVariantList{"B1", "Ann", "the design notes", 7LL, 1LL}),
                             // Of another binder than the one asked about: not listed.
                             QVariant(QVariantList{"B2", "Bob", "design elsewhere", 8LL, 0LL})};
    const QVariantList pages{QVariant(QVariantList{"B1", "Design spec", "", "3", 12LL, 0LL})};
    const QVariantList todos{QVariant(QVariantList{"B1", "Review the design", 5LL})};
    // The member's picture with its row.
    const QVariantList members{QVariant(QVariantList{"U2", "Dana Design", "dana@ravelo.test", 0LL,
                                                     encoded(filled(40, 40, Qt::green))})};
    QVERIFY(forwarder.take({QStringLiteral("searchInBinderFound"),
                            {sent.at(2).args.value(0), QStringLiteral("design"), true, feeds, pages, todos, members}}));

    const PZGlobalSearchResultSectionItemPtr section = view.sections().value(0);
    QVERIFY(section);
    QCOMPARE(section->allSubItems.size(), 5);
    auto sub = [&](qsizetype row) { return std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.at(row)); };
    QCOMPARE(sub(0)->state, qint64(PZGlobalSearchResultItem::Expanded));
    const CObjectFeedPtr feed = sub(1)->object<CObjectFeed>();
    QVERIFY(feed && feed->getBoardComment());
    QCOMPARE(feed->getBoardComment()->getText(), QStringLiteral("the design notes"));
    QCOMPARE(sub(2)->object<CBoardPage>()->getName(), QStringLiteral("Design spec"));
    QVERIFY(sub(2)->pageIndexKnown);
    QCOMPARE(sub(2)->pageIndex, std::optional<QString>(QStringLiteral("3")));
    QCOMPARE(sub(3)->object<CBoardTodo>()->getName(), QStringLiteral("Review the design"));
    QCOMPARE(sub(4)->object<CBoardUser>()->getEmail(), QStringLiteral("dana@ravelo.test"));
    // Without a table to take it, the cell is the caller's.
    const std::unique_ptr<QWidget> memberCell(view.tableViewViewForRowInSection(nullptr, 4, 0));
    QVERIFY(memberCell && memberCell->findChild<PZAvatarImageView*>());
    const QImage face = memberCell->findChild<PZAvatarImageView*>()->avatorImage();
    QCOMPARE(face.size(), QSize(40, 40));
    QCOMPARE(QColor(face.pixel(20, 20)), QColor(Qt::green));

    // Each routes as in the program.
    for (qint64 row = 1; row <= 4; ++row)
        view.tableViewDidSelectedAtPath(nullptr, IndexPath::indexPathForRowInSection(row, 0));
    QCOMPARE(routes.taken, (QStringList{"feed B1 7", "page B1 12", "to-do B1 5", "chat dana@ravelo.test"}));
}

void tst_WebHostSearch::answererAnswersNothingOutOfBounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("answer");
    const QString longKey(PZWebHostSearchRows::kMaxKey + 1, QLatin1Char('a'));
    QTest::newRow("match, key too long") << "searchMatch" << QVariantList{1LL, longKey} << "searchMatched";
    QTest::newRow("page, key too long") << "searchBinders" << QVariantList{2LL, longKey, 0, 20} << "searchBindersFound";
    QTest::newRow("page, start before the first") << "searchBinders" << QVariantList{3LL, "design", -1, 20} << "searchBindersFound";
    QTest::newRow("page, larger than a page") << "searchBinders" << QVariantList{4LL, "design", 0, 21} << "searchBindersFound";
    QTest::newRow("page, empty") << "searchBinders" << QVariantList{5LL, "design", 0, 0} << "searchBindersFound";
    QTest::newRow("into, key too long") << "searchInBinder" << QVariantList{6LL, longKey, "B1"} << "searchInBinderFound";
    QTest::newRow("into, no binder") << "searchInBinder" << QVariantList{7LL, "design", ""} << "searchInBinderFound";
    QTest::newRow("into, a binder not the user's") << "searchInBinder" << QVariantList{8LL, "design", "B-not-listed"}
                                                   << "searchInBinderFound";
}

void tst_WebHostSearch::answererAnswersNothingOutOfBounds()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(QString, answer);
    QList<Sent> sent;
    PZWebHostSearchAnswerer answerer([&sent](const QString& n, const QVariantList& a) { sent.append({n, a}); }, {});
    QVERIFY(answerer.take({name, args}));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().name, answer);
    QCOMPARE(sent.first().args.value(0).toLongLong(), args.value(0).toLongLong());
    if (answer == QLatin1String("searchMatched")) {
        for (int i = 2; i <= 4; ++i)
            QVERIFY(sent.first().args.value(i).toList().isEmpty());
    } else {
        QCOMPARE(sent.first().args.value(2).toBool(), false);
        for (int i = 3; i < sent.first().args.size(); ++i)
            QVERIFY(sent.first().args.value(i).toList().isEmpty());
    }
}

QTEST_MAIN(tst_WebHostSearch)
#include "tst_WebHostSearch.moc"
