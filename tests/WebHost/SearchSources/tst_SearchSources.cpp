// A result view shows the same whichever search source it takes: the SDK's,
// in the program's signed-in session, or the web host's, whose questions
// cross the host's socket to the program and are answered from that session
// (the program's real client of its host, and this test's own program started
// as the host, with the host's forwarder and a result view searching through
// it). For each key of a table (over a thousand matching binders, a hundred,
// a private conversation, none, a key of 300 characters) both views end with
// the same headers and counts, the same first rows and the same pictures.
#include "Helpers/Views/PZAvatarImageView.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/NotificationCenter.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultMoreItem.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"
#include "Search/PZSearchResultSectionCell.h"
#include "Support/SignedInFixture.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/PZWebHostClient.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"
#include "WebHost/Host/PZWebHostSearchForwarder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace PZWebHostProtocol;

namespace {

const QString kPassword = QStringLiteral("sources pass 3");
// Where the host reads its keys and writes what its view showed.
const char* const kKeysVariable = "SEARCH_SOURCES_KEYS";
const char* const kShownVariable = "SEARCH_SOURCES_SHOWN";
// Rows compared at the top of each section: a screenful and more.
constexpr qsizetype kRowsCompared = 40;

QStringList keys()
{
    return {QStringLiteral("kestrel"), QStringLiteral("kestrel 11"), QStringLiteral("osprey"), QStringLiteral("oona"), QStringLiteral("nothing like it"),
            QStringLiteral("kestrel ") + QString(292, QLatin1Char('k'))};
}

QString pictureHash(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("none");
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(plain.constBits()), plain.sizeInBytes()));
    return QStringLiteral("%1x%2 ").arg(plain.width()).arg(plain.height()) + QString::fromLatin1(hash.result().toHex().left(16));
}

// What the view shows once its search has ended: each section's header and
// number of rows, the first rows' titles, ids and pictures, and the message
// when nothing is listed.
QJsonObject shown(PZGlobalSearchResultViewController& view)
{
    QJsonObject out;
    out.insert("searching", view.isSearching());
    out.insert("message", view.sections().isEmpty() ? view.messageText() : QString());
    out.insert("all binders", double(view.allBinderCount()));
    QJsonArray sections;
    for (qint64 s = 0; s < view.sections().size(); ++s) {
        QJsonObject section;
        // Without a table to take them, the cells are the caller's.
        const std::unique_ptr<QWidget> header(view.tableViewViewForSection(nullptr, s));
        const auto* headerCell = qobject_cast<PZSearchResultSectionCell*>(header.get());
        section.insert("header", headerCell ? headerCell->titleTextField()->text() : QStringLiteral("no header"));
        const qint64 rows = view.tableViewNumberOfRowsInSection(nullptr, s);
        section.insert("rows", double(rows));
        QJsonArray listed;
        for (qint64 row = 0; row < std::min<qint64>(rows, kRowsCompared); ++row) {
            const PZGlobalSearchResultEntryPtr entry = view.sections().at(s)->allSubItems.at(row);
            QJsonObject r;
            if (std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(entry)) {
                r.insert("more", true);
            } else if (const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entry)) {
                r.insert("title", item->title);
                if (const auto board = item->object<CUserBoard>())
                    r.insert("id", board->getBoardId());
                else if (const auto contact = item->object<CUserContact>())
                    r.insert("id", contact->getId());
                else if (const auto group = item->object<CUserGroup>())
                    r.insert("id", group->getGroupId());
            }
            const std::unique_ptr<QWidget> cell(view.tableViewViewForRowInSection(nullptr, row, s));
            QJsonArray pictures;
            if (cell) {
                for (const PZAvatarImageView* avatar : cell->findChildren<PZAvatarImageView*>())
                    if (avatar->isVisibleTo(cell.get()))
                        pictures.append(pictureHash(avatar->avatorImage()));
                for (const PZCoverImageView* cover : cell->findChildren<PZCoverImageView*>())
                    if (cover->isVisibleTo(cell.get()))
                        pictures.append(pictureHash(cover->coverImage()));
                for (const UWGroupChatPicView* group : cell->findChildren<UWGroupChatPicView*>())
                    if (group->isVisibleTo(cell.get()))
                        for (const QImage& image : group->images())
                            pictures.append(pictureHash(image));
            }
            r.insert("pictures", pictures);
            listed.append(r);
        }
        section.insert("first rows", listed);
        sections.append(section);
    }
    out.insert("sections", sections);
    return out;
}

// Searches each key in turn, waiting for each search to end (its page of binders answered).
QJsonArray searchEach(PZGlobalSearchResultViewController& view, const QStringList& keys)
{
    QJsonArray all;
    for (const QString& key : keys) {
        view.searchContentForKey(key);
        QDeadlineTimer deadline(30000);
        while (view.isSearching() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        all.append(shown(view));
    }
    return all;
}

// The host: its channel to the program, its forwarder, and a result view
// searching through a source the forwarder made, as a web window's has.
int runHost(int argc, char** argv)
{
    QApplication app(argc, argv);
    PZWebHostChannel channel(PZWebHostClient::kHostDescriptor);
    PZWebHostSearchForwarder forwarder([&channel](const ToProgram& message) { channel.send(encode(message)); });
    QObject::connect(&channel, &PZWebHostChannel::closed, &app, [] { std::_Exit(4); });
    bool started = false;
    QObject::connect(&channel, &PZWebHostChannel::messageReceived, &app, [&](const QByteArray& body) {
        const std::optional<ToHost> m = decodeToHost(body);
        if (!m)
            std::_Exit(6);
        if (std::holds_alternative<Ping>(*m))
            channel.send(encode(ToProgram{Pong{}}));
        else if (const auto* matched = std::get_if<SearchMatched>(&*m))
            forwarder.answer(*matched);
        else if (const auto* found = std::get_if<SearchBindersFound>(&*m))
            forwarder.answer(*found);
        else if (const auto* inside = std::get_if<SearchInBinderFound>(&*m))
            forwarder.answer(*inside);
        else if (std::holds_alternative<OpenTimeline>(*m) && !started) {
            started = true;
            channel.send(encode(ToProgram{State{true, false}}));
            QMetaObject::invokeMethod(
                &app, [&] {
                    QFile keysFile(qEnvironmentVariable(kKeysVariable));
                    if (!keysFile.open(QIODevice::ReadOnly))
                        std::_Exit(7);
                    QStringList asked;
                    for (const QJsonValue& key : QJsonDocument::fromJson(keysFile.readAll()).array())
                        asked << key.toString();
                    PZGlobalSearchResultViewController view(forwarder.makeSearchSource(), nullptr, nullptr);
                    view.resize(420, 700);
                    const QJsonArray all = searchEach(view, asked);
                    QFile out(qEnvironmentVariable(kShownVariable) + QStringLiteral(".part"));
                    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(all).toJson()) < 0)
                        std::_Exit(8);
                    out.close();
                    out.rename(qEnvironmentVariable(kShownVariable));
                },
                Qt::QueuedConnection);
        } else if (std::holds_alternative<Quit>(*m)) {
            app.quit();
        }
    });
    return app.exec();
}

}  // namespace

class tst_SearchSources : public QObject, public SignedInFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothSourcesShowTheSame();

private:
    QTemporaryDir m_files;
};

void tst_SearchSources::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(startService());
    m_userId = createAccount(QStringLiteral("sources@example.test"), kPassword, QStringLiteral("Ann"), QStringLiteral("Doe"));
    QVERIFY(!m_userId.isEmpty());
    const QJsonObject made = m_driver.result(QStringLiteral("driver.seedBoards"),
                                             QJsonObject{{"user_id", m_userId}, {"count", 1200}, {"name", "Kestrel"}});
    QCOMPARE(made.value("created").toInt(), 1200);
    // A private conversation with two others: its row shows their pictures.
    QStringList others;
    for (const char* first : {"Osric", "Oona"})
        others << createAccount(QStringLiteral("%1@example.test").arg(QLatin1String(first).toString().toLower()), kPassword,
                                QLatin1String(first).toString(), QStringLiteral("Doe"));
    const QJsonObject conversation = m_driver.result(
        QStringLiteral("driver.createBoard"),
        QJsonObject{{"user_id", others.first()}, {"name", "Osprey chat"}, {"is_private", true}, {"member_ids", QJsonArray{m_userId, others.last()}}});
    QVERIFY(!conversation.value("board_id").toString().isEmpty());
    QVERIFY(signIn(QStringLiteral("sources@example.test"), kPassword, 20000));
    // Both search the whole list.
    BoardListViewModel list;
    QTRY_VERIFY_WITH_TIMEOUT(list.getBoards().size() == 1201, 60000);
    list.cleanup();
}

void tst_SearchSources::cleanupTestCase()
{
    endSession();
}

void tst_SearchSources::bothSourcesShowTheSame()
{
    const QString keysPath = m_files.filePath("keys.json");
    const QString shownPath = m_files.filePath("shown.json");
    QFile keysFile(keysPath);
    QVERIFY(keysFile.open(QIODevice::WriteOnly));
    keysFile.write(QJsonDocument(QJsonArray::fromStringList(keys())).toJson());
    keysFile.close();
    qputenv(kKeysVariable, QFile::encodeName(keysPath));
    qputenv(kShownVariable, QFile::encodeName(shownPath));

    // The program's view, searching its own session.
    PZGlobalSearchResultViewController program(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, nullptr);
    program.resize(420, 700);
    const QJsonArray inProgram = searchEach(program, keys());

    // The host's, whose searches the program's client of its host answers.
    NotificationCenter center;
    PZWebHostClient client(QCoreApplication::applicationFilePath(), &center, [this] { return m_sdkData.path(); });
    client.openTimeline();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shownPath), 120000);
    QFile shownFile(shownPath);
    QVERIFY(shownFile.open(QIODevice::ReadOnly));
    const QJsonArray inHost = QJsonDocument::fromJson(shownFile.readAll()).array();

    QCOMPARE(inHost.size(), inProgram.size());
    for (qsizetype i = 0; i < inProgram.size(); ++i) {
        const QJsonObject p = inProgram.at(i).toObject();
        const QJsonObject h = inHost.at(i).toObject();
        if (p != h) {
            qWarning().noquote() << "key" << keys().at(i).left(20) << "\nprogram:" << QJsonDocument(p).toJson(QJsonDocument::Compact)
                                 << "\nhost:   " << QJsonDocument(h).toJson(QJsonDocument::Compact);
        }
        QCOMPARE(h, p);
    }
    // The fixture is what the keys are about: over a thousand matches paged, and an ended search for each.
    const QJsonObject many = inProgram.at(0).toObject();
    QVERIFY(many.value("all binders").toInteger() > 1000);
    for (const QJsonValue& each : inProgram)
        QVERIFY(!each.toObject().value("searching").toBool());
}

int main(int argc, char** argv)
{
    if (argc > 1 && PZWebHostClient::hostArguments().contains(QString::fromLocal8Bit(argv[1])))
        return runHost(argc, argv);
    QApplication app(argc, argv);
    tst_SearchSources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SearchSources.moc"
