// Titles, pictures, names and page geometry that the app derives from SDK objects.
#include "Helpers/Categories/CBoardPageExtension.h"
#include "Helpers/Categories/CBoardUserExtension.h"
#include "Helpers/Categories/CEntryExtension.h"
#include "Helpers/Categories/CSessionRosterExtension.h"
#include "Helpers/Categories/CUserAgentExtension.h"
#include "Helpers/Categories/CUserBoardCategoryExtension.h"
#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Categories/CUserContactExtention.h"
#include "Helpers/Categories/DateFormatterExtension.h"
#include "Platform/Bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Turns a literal into an object for the data rows. A typo in a fixture ends the run through
// qFatal; otherwise the row would go on with an empty object, which looks just like a fixture
// whose fields are absent.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", text, qPrintable(error.errorString()));
    return doc.object();
}

// Builds one board member. The e-mail key is left out when email is empty, so the model sees a
// missing field and not an empty one, while first_name is written even when it is "". The rows of
// displayName_data depend on that difference.
QJsonObject member(const QString& id, const QString& first, const QString& email = {}, bool me = false)
{
    QJsonObject m{{"id", id}, {"first_name", first}, {"is_myself", me}};
    if (!email.isEmpty())
        m.insert("email", email);
    return m;
}

// Every board from here carries a name key, even for "", so a board "without name" in the rows
// means an empty name and not a missing one.
CUserBoardPtr board(bool isPrivate, const QString& name, const QJsonArray& members)
{
    return CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"is_private", isPrivate}, {"name", name}, {"members", members}});
}

// Compares pixels, not storage. A PNG read from disk may come back in another format than the
// image it was saved from, so both sides are converted first. A null result fails at once;
// otherwise two null images would count as equal and hide a failed load.
bool sameImage(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class tst_SdkModelExtensions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: it calls displayName_data first and then displayName once for
    // each row added there. Renaming one of a pair without the other breaks the link, and QFETCH
    // then finds no data.
    void displayName_data();
    void displayName();
    void thumbnailImage();
    void canModify_data();
    void canModify();
    void profileImages();
    void displayNames_data();
    void displayNames();
    void nameAndEmail();
    void contactEquality_data();
    void contactEquality();
    void audioStatus_data();
    void audioStatus();
    void pageKinds_data();
    void pageKinds();
    void pageSize_data();
    void pageSize();
    void formatLength_data();
    void formatLength();
    void entryPaths();
    void devicesAndCategories();

private:
    // Scratch folder shared by thumbnailImage and profileImages and deleted with the test object.
    // The two slots use different file names in it; missing.png and none.png must not be created
    // by anyone, since they stand for absent files.
    QTemporaryDir m_dir;
};

// The rows fix the order of choice for a title. A topic (is_private false) uses its name and falls
// back to its members; a private board looks at the member count first, then at the name, then at
// the members.
void tst_SdkModelExtensions::displayName_data()
{
    // Column names and types must match the QFETCH calls in displayName exactly, because the
    // lookup is made by name at run time and a wrong type stops the test.
    QTest::addColumn<CUserBoardPtr>("board");
    QTest::addColumn<QString>("title");

    // The member with is_myself set is left out of the title as long as somebody else is on the
    // board.
    const QJsonObject me = member("U0", "Me", "me@x.test", true);
    QTest::newRow("topic by its name") << board(false, "Plans", {me, member("U1", "Ann")}) << "Plans";
    QTest::newRow("topic keeps its spaces") << board(false, " Plans ", {me}) << " Plans ";
    // The topic has an empty name, so its title is built from the others: "Me" is skipped and
    // "Ann" remains.
    QTest::newRow("topic without name shows members") << board(false, "", {me, member("U1", "Ann")}) << "Ann";
    // At most four others are listed. P, Q and R give their first names, U2 has an empty first
    // name and gives its e-mail, and S is cut without any mark that somebody is missing.
    QTest::newRow("five others, fifth left out")
        << board(true, "Chat",
                 {me, member("U1", "P"), member("U2", "", "two@x.test"), member("U3", "Q"), member("U4", "R"),
                  member("U5", "S")})
        << "P, two@x.test, Q, R";
    // "Lunch" is a real name, yet with only two members the other person's name wins.
    QTest::newRow("two-member chat ignores its name") << board(true, "Lunch", {me, member("U1", "Bo")}) << "Bo";
    // From three members on, the name counts, unless it is a placeholder. "New Chat" is one, so
    // the members are listed.
    QTest::newRow("three members, placeholder name")
        << board(true, "New Chat", {me, member("U1", "Ann"), member("U2", "Bo")}) << "Ann, Bo";
    QTest::newRow("three members, proper name")
        << board(true, "Design", {me, member("U1", "Ann"), member("U2", "Bo")}) << "Design";
    // Lower-case "chat" is taken as a proper name, while "Chat" in the row with five others is a
    // placeholder. Making the comparison ignore case would break this row.
    QTest::newRow("placeholder compared exactly")
        << board(true, "chat", {me, member("U1", "Ann"), member("U2", "Bo")}) << "chat";
    // Written by hand because member() sets first_name, whereas this case needs the name key on
    // the only member.
    QTest::newRow("only me: my name")
        << board(true, "Chat", {QJsonObject{{"id", "U0"}, {"is_myself", true}, {"name", "Me Myself"}}}) << "Me Myself";
    // With no name key either, the e-mail is the next choice for a board that holds only me.
    QTest::newRow("only me without name: my e-mail")
        << board(true, "Chat", {QJsonObject{{"id", "U0"}, {"is_myself", true}, {"email", "me@x.test"}}})
        << "me@x.test";
    QTest::newRow("no members") << board(true, "Chat", {}) << "Unknown";
    // Spaces and tabs go from both ends, but the next row keeps its "\n". QString::trimmed() would
    // strip the line break too, so it can't stand in for the trimming used here.
    QTest::newRow("member name trimmed of blanks")
        << board(true, "", {me, member("U1", " \tAnn ")}) << "Ann";
    QTest::newRow("line breaks are not trimmed") << board(true, "", {me, member("U1", "Ann\n")}) << "Ann\n";
}

void tst_SdkModelExtensions::displayName()
{
    QFETCH(CUserBoardPtr, board);
    QFETCH(QString, title);
    QCOMPARE(CUserBoardExtension::displayName(board), title);
}

// A readable file gives its own picture; an absent file, an empty path and an unreadable file all
// give the bundled default image.
void tst_SdkModelExtensions::thumbnailImage()
{
    QVERIFY(m_dir.isValid());
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath("cover.png");
    // PNG is lossless, so the picture read back can be compared pixel by pixel with the one in
    // memory.
    QVERIFY(picture.save(path));
    const QImage fallback = Bundle::image("ravelo_homedefaultthumbimage");
    // Reports a missing resource here by itself, before it shows up as three puzzling comparison
    // failures below.
    QVERIFY(!fallback.isNull());

    const auto withThumbnail = [](const QString& p) {
        return CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"thumbnail", p}});
    };
    QVERIFY(sameImage(CUserBoardExtension::getThumbnailImage(withThumbnail(path)), picture));
    QVERIFY(sameImage(CUserBoardExtension::getThumbnailImage(withThumbnail(m_dir.filePath("missing.png"))), fallback));
    QVERIFY(sameImage(CUserBoardExtension::getThumbnailImage(withThumbnail("")), fallback));
    // This file exists but can't be decoded, so a check for existence alone would not be enough to
    // pick the fallback.
    const QString garbage = m_dir.filePath("garbage.png");
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closing flushes the text to disk, so the helper reads the garbage and not an empty file.
    file.close();
    QVERIFY(sameImage(CUserBoardExtension::getThumbnailImage(withThumbnail(garbage)), fallback));
}

// 200 and 300 allow changes; 100 and 0 do not. The 0 row shows that a board with no access level
// is treated as read-only.
void tst_SdkModelExtensions::canModify_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("modify");
    QTest::newRow("viewer") << 100 << false;
    QTest::newRow("editor") << 200 << true;
    QTest::newRow("owner") << 300 << true;
    QTest::newRow("none") << 0 << false;
}

void tst_SdkModelExtensions::canModify()
{
    QFETCH(int, access);
    QFETCH(bool, modify);
    QCOMPARE(CUserBoardExtension::canModify(CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"access_type", access}})),
             modify);
}

// Three models share one rule: a local picture is loaded, and anything else gives the default
// avatar. The contact gets its picture as a file URL, the board user and the roster as a plain
// path, so both spellings are covered.
void tst_SdkModelExtensions::profileImages()
{
    QImage picture(5, 5, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QString path = m_dir.filePath("face.png");
    QVERIFY(picture.save(path));
    const QImage avatar = Bundle::image("user_default_avatar");
    QVERIFY(!avatar.isNull());

    const QString url = QUrl::fromLocalFile(path).toString();
    const auto contact = [](const QString& p) { return CUserContact::fromJson(QJsonObject{{"id", "U1"}, {"picture", p}}); };
    QVERIFY(sameImage(CUserContactExtention::getProfileImage(contact(url)), picture));
    // A remote picture is never fetched.
    QVERIFY(sameImage(CUserContactExtention::getProfileImage(contact("https://example.com/face.png")), avatar));
    QVERIFY(sameImage(CUserContactExtention::getProfileImage(contact(m_dir.filePath("none.png"))), avatar));

    const auto user = CBoardUser::fromJson(QJsonObject{{"id", "U1"}, {"picture", path}}, "B1");
    QVERIFY(sameImage(CBoardUserExtension::getProfileImage(user), picture));
    // Here the picture key is missing altogether, unlike the contact above whose path merely leads
    // nowhere.
    QVERIFY(sameImage(CBoardUserExtension::getProfileImage(CBoardUser::fromJson(QJsonObject{{"id", "U2"}}, "B1")), avatar));

    const auto roster = CSessionRoster::fromJson(QJsonObject{{"user_id", "U1"}, {"picture", path}});
    // Stops the slot if the roster could not be built, before the pointer reaches the extension.
    QVERIFY(roster);
    QVERIFY(sameImage(CSessionRosterExtension::getProfileImage(roster), picture));
}

// Each row is fed to a contact, a board user and a roster, so the three must keep the same order:
// name, then e-mail, then "Unknown".
void tst_SdkModelExtensions::displayNames_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << json(R"({"id":"U1","name":"Ann Lee","email":"ann@x.test"})") << "Ann Lee";
    // A name that is present but empty still wins over the e-mail. Only a missing name moves on to
    // the next choice, so a test with isEmpty() in place of isNull() would fail here.
    QTest::newRow("empty name stays") << json(R"({"id":"U1","name":"","email":"ann@x.test"})") << "";
    QTest::newRow("no name: e-mail") << json(R"({"id":"U1","email":"ann@x.test"})") << "ann@x.test";
    QTest::newRow("nothing: Unknown") << json(R"({"id":"U1"})") << "Unknown";
}

void tst_SdkModelExtensions::displayNames()
{
    QFETCH(QJsonObject, object);
    QFETCH(QString, name);
    QCOMPARE(CUserContactExtention::getDisplayName(CUserContact::fromJson(object)), name);
    QCOMPARE(CBoardUserExtension::getDisplayName(CBoardUser::fromJson(object, "B1")), name);
    QJsonObject roster = object;
    // The roster is keyed by user_id, so the id is copied under that name to let one fixture serve
    // all three models.
    roster.insert("user_id", roster.value("id"));
    QCOMPARE(CSessionRosterExtension::getDisplayName(CSessionRoster::fromJson(roster)), name);
}

// The form is name(e-mail). When both are the same text it is shown once. The last check uses "%@"
// and "%2" as input: filling a template step by step could take them for placeholders and garble
// the result.
void tst_SdkModelExtensions::nameAndEmail()
{
    const auto user = [](const char* text) { return CBoardUser::fromJson(json(text), "B1"); };
    QCOMPARE(CBoardUserExtension::getNameAndEmail(user(R"({"id":"U1","name":"Ann","email":"ann@x.test"})")),
             "Ann(ann@x.test)");
    QCOMPARE(CBoardUserExtension::getNameAndEmail(user(R"({"id":"U1","name":"ann@x.test","email":"ann@x.test"})")),
             "ann@x.test");
    // Outside text goes in as it stands.
    QCOMPARE(CUserContactExtention::getNameAndEmail(
                 CUserContact::fromJson(json(R"({"id":"U1","name":"%@ <b>","email":"%2@x.test"})"))),
             "%@ <b>(%2@x.test)");
}

// One match among id, e-mail and facebook_id is enough. The rows take the keys away one after
// another until only facebook_id agrees, and then none does.
void tst_SdkModelExtensions::contactEquality_data()
{
    QTest::addColumn<QJsonObject>("contact");
    QTest::addColumn<QJsonObject>("other");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same id") << json(R"({"id":"U1"})") << json(R"({"id":"U1","email":"b@x"})") << true;
    QTest::newRow("ids differ, same e-mail") << json(R"({"id":"U1","email":"a@x"})") << json(R"({"id":"U2","email":"a@x"})")
                                             << true;
    QTest::newRow("ids and e-mails differ, same facebook")
        << json(R"({"id":"U1","email":"a@x","facebook_id":"F"})") << json(R"({"id":"U2","email":"b@x","facebook_id":"F"})")
        << true;
    QTest::newRow("all differ") << json(R"({"id":"U1","email":"a@x","facebook_id":"F"})")
                                << json(R"({"id":"U2","email":"b@x","facebook_id":"G"})") << false;
    // Both sides lack e-mail and facebook_id. Two missing values must not count as a match, or
    // contacts without these fields would all be equal to each other.
    QTest::newRow("no e-mail or facebook of mine")
        << json(R"({"id":"U1"})") << json(R"({"id":"U2"})") << false;
}

// The same JSON is read once as a contact and once as a board user, so both comparisons must give
// the same answer for a row.
void tst_SdkModelExtensions::contactEquality()
{
    QFETCH(QJsonObject, contact);
    QFETCH(QJsonObject, other);
    QFETCH(bool, equal);
    const CUserContactPtr mine = CUserContact::fromJson(contact);
    QCOMPARE(CUserContactExtention::isEqualToUserContact(mine, CUserContact::fromJson(other)), equal);
    QCOMPARE(CUserContactExtention::isEqualToBoardUser(mine, CBoardUser::fromJson(other, "B1")), equal);
}

// The call is looked at before the mute flag: the first row has muted set and still gives 2.
// Inside a call the flag chooses between 1 and 3.
void tst_SdkModelExtensions::audioStatus_data()
{
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("status");
    QTest::newRow("not in the call") << false << true << 2;
    QTest::newRow("in the call") << true << false << 1;
    QTest::newRow("muted") << true << true << 3;
}

void tst_SdkModelExtensions::audioStatus()
{
    QFETCH(bool, inCall);
    QFETCH(bool, muted);
    QFETCH(int, status);
    const auto roster = CSessionRoster::fromJson(QJsonObject{{"user_id", "U1"}, {"in_voip", inCall}, {"muted", muted}});
    QCOMPARE(CSessionRosterExtension::audioStatus(roster), status);
}

// Readiness depends on the kind. A whiteboard or link is ready with no file, a photo needs its
// background, and the note and media rows without a vector are not ready.
void tst_SdkModelExtensions::pageKinds_data()
{
    QTest::addColumn<QJsonObject>("page");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("drawable");
    QTest::addColumn<bool>("ready");
    QTest::newRow("whiteboard") << json(R"({"type":0})") << false << true << true;
    QTest::newRow("photo without background") << json(R"({"type":10})") << false << true << false;
    QTest::newRow("photo with background") << json(R"({"type":10,"background":"/tmp/b.png"})") << false << true << true;
    QTest::newRow("note without vector") << json(R"({"type":20})") << false << false << false;
    QTest::newRow("video with vector") << json(R"({"type":30,"vector":"/tmp/v.mp4"})") << true << false << true;
    QTest::newRow("audio") << json(R"({"type":40})") << true << false << false;
    QTest::newRow("document") << json(R"({"type":50,"vector":"/tmp/d"})") << false << true << true;
    QTest::newRow("link") << json(R"({"type":60})") << false << false << true;
    QTest::newRow("clip") << json(R"({"type":70})") << true << false << false;
}

// The drawable column is checked against both isDrawnable and isRotatable, so a kind that could be
// drawn on but not turned would need a column of its own.
void tst_SdkModelExtensions::pageKinds()
{
    QFETCH(QJsonObject, page);
    QFETCH(bool, playable);
    QFETCH(bool, drawable);
    QFETCH(bool, ready);
    const CBoardPagePtr p = CBoardPage::fromJson(page, "B1");
    QCOMPARE(CBoardPageExtension::isPlayable(p), playable);
    QCOMPARE(CBoardPageExtension::isDrawnable(p), drawable);
    QCOMPARE(CBoardPageExtension::isRotatable(p), drawable);
    QCOMPARE(CBoardPageExtension::isReady(p), ready);
}

// Two rules meet here: a quarter turn swaps the sides of some kinds, and whiteboards and videos
// have each side raised to at least 280. Photos and documents keep small sizes.
void tst_SdkModelExtensions::pageSize_data()
{
    QTest::addColumn<QJsonObject>("page");
    QTest::addColumn<QSizeF>("size");
    // Only the width is below the minimum: 100 becomes 280 and 500 stays. The sides are raised
    // separately, so proportions are not kept.
    QTest::newRow("small whiteboard raised") << json(R"({"type":0,"width":100,"height":500})") << QSizeF(280, 500);
    // 450 degrees is one full turn plus 90, so 200x100 becomes 100x200, and both sides are then
    // raised to 280.
    QTest::newRow("rotated whiteboard") << json(R"({"type":0,"width":200,"height":100,"rotate":450})") << QSizeF(280, 280);
    // The same turn without a minimum shows the swap itself: 200x100 gives 100x200.
    QTest::newRow("rotated photo swaps") << json(R"({"type":10,"width":200,"height":100,"rotate":450})")
                                         << QSizeF(100, 200);
    QTest::newRow("photo at 180 keeps") << json(R"({"type":10,"width":200,"height":100,"rotate":180})")
                                        << QSizeF(200, 100);
    // The video ignores its 90 degrees: 300 stays the width and 100 is raised to 280. With a swap
    // the result would be 280x300.
    QTest::newRow("video not rotated") << json(R"({"type":30,"width":300,"height":100,"rotate":90})")
                                       << QSizeF(300, 280);
    QTest::newRow("document keeps small size") << json(R"({"type":50,"width":10,"height":20})") << QSizeF(10, 20);
}

void tst_SdkModelExtensions::pageSize()
{
    QFETCH(QJsonObject, page);
    QFETCH(QSizeF, size);
    QCOMPARE(CBoardPageExtension::getPageSize(CBoardPage::fromJson(page, "B1")), size);
}

// Units step by 1000, not 1024, and counts below 1000 are printed whole.
void tst_SdkModelExtensions::formatLength_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // The explicit quint64 matters, as Qt Test checks each value against its column type and a
    // plain int would be refused.
    QTest::newRow("0") << quint64(0) << "0";
    QTest::newRow("999") << quint64(999) << "999";
    QTest::newRow("1000") << quint64(1000) << "1.00K";
    QTest::newRow("1500000") << quint64(1500000) << "1.50M";
    // The unit is chosen before rounding: the count is below 10^9, so it stays in M, and
    // 999.999999 rounds to 1000.00.
    QTest::newRow("999999999") << quint64(999999999) << "1000.00M";
    QTest::newRow("10^9") << quint64(1000000000) << "1.00G";
}

void tst_SdkModelExtensions::formatLength()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(CEntryExtension::getFormatLength(std::make_shared<CEntry>(bytes, 0, QString(), QString())), text);
}

// What counts is whether a path is null, not whether it is empty: QString() means no path, while
// the literal "" further down counts as one.
void tst_SdkModelExtensions::entryPaths()
{
    const auto none = std::make_shared<CEntry>(0, 0, QString(), QString());
    QVERIFY(!CEntryExtension::hasVectorPath(none));
    QVERIFY(!CEntryExtension::hasThumbnailPath(none));
    const auto modified = std::make_shared<CEntry>(0, 1700000000, QString(), QString());
    // The expected text comes from the same formatter, so the check holds in any locale and time
    // zone. The next check is needed because two empty strings would also be equal.
    QCOMPARE(CEntryExtension::getFormatModified(modified),
             DateFormatterExtension::getLocalizedDateTimeString(QDateTime::fromSecsSinceEpoch(1700000000)));
    QVERIFY(!CEntryExtension::getFormatModified(modified).isEmpty());
    const auto empty = std::make_shared<CEntry>(0, 0, QStringLiteral(""), QStringLiteral(""));
    QVERIFY(CEntryExtension::hasVectorPath(empty));
    QVERIFY(CEntryExtension::hasThumbnailPath(empty));
}

// Device types 0, 10, 20 and 30 are Windows and 100 is Mac; 40 shows that the Windows test is not
// simply "anything below 100".
void tst_SdkModelExtensions::devicesAndCategories()
{
    for (qint32 type : {0, 10, 20, 30}) {
        QVERIFY(CUserAgentExtension::isWindows(std::make_shared<CUserAgent>(type)));
        QVERIFY(!CUserAgentExtension::isMac(std::make_shared<CUserAgent>(type)));
    }
    QVERIFY(CUserAgentExtension::isMac(std::make_shared<CUserAgent>(100)));
    QVERIFY(!CUserAgentExtension::isWindows(std::make_shared<CUserAgent>(100)));
    QVERIFY(!CUserAgentExtension::isWindows(std::make_shared<CUserAgent>(40)));

    // The sequence number alone marks the special entry: -1 is the "add category" item, and 0
    // belongs to the default category, so a real category must not use -1.
    QCOMPARE(CUserBoardCategoryExtension::defaultSequence(), 0);
    QCOMPARE(CUserBoardCategoryExtension::addCategorySequence(), -1);
    QVERIFY(CUserBoardCategoryExtension::isAddCategory(std::make_shared<CUserBoardCategory>(-1)));
    QVERIFY(!CUserBoardCategoryExtension::isAddCategory(std::make_shared<CUserBoardCategory>(0)));
}

// Supplies main(). The moc file is included after it because the Q_OBJECT class is defined in a
// source file, and its meta-object code must be compiled where the class is visible.
QTEST_MAIN(tst_SdkModelExtensions)
#include "tst_SdkModelExtensions.moc"
