// The agent's configuration message and the device request object.
#include "SDK/AgentConfig.h"
#include "SDK/QoAgentRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Stands in for the transport and writes each answer down as one line of text instead of sending
// it. Comparing the whole list then checks the kind of answer, its payload, the request id and the
// number of answers in one step.
class RecordingResponder : public QoAgentResponder {
public:
    void sendListing(const QoAgentRequest& request) override { answers.append(QStringLiteral("listing ") + request.requestId()); }
    // The message is not recorded, only the code and the id: code 404 for request r9 would be
    // noted as "error 404 r9".
    void sendError(const QoAgentRequest& request, qint32 code, const QString&) override
    {
        answers.append(QStringLiteral("error %1 ").arg(code) + request.requestId());
    }
    // The last argument is not recorded either, so a test sees the path and the id but not that
    // string.
    void sendFile(const QoAgentRequest& request, const QString& filePath, const QString&) override
    {
        answers.append(QStringLiteral("file ") + filePath + QLatin1Char(' ') + request.requestId());
    }
    void sendUploadProgress(const QoAgentRequest& request) override { answers.append(QStringLiteral("progress ") + request.requestId()); }

    // Kept in call order and never cleared, so a second answer to the same request would show up
    // as a second entry.
    QStringList answers;
};

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name without the suffix, which then
// runs once per row.
class tst_SdkAgentData : public QObject {
    Q_OBJECT

private slots:
    void configEncoding();
    void configRoundTrip();
    void configParse_data();
    void configParse();
    void requestFromJson_data();
    void requestFromJson();
    void entriesInOrder();
    void answeredOnce();
    void noResponderNoAnswer();
};

// Compares raw bytes rather than parsed values, so key names, compact layout and key order are all
// pinned. QJsonObject keeps its keys sorted, which puts "folders" before "passcode".
void tst_SdkAgentData::configEncoding()
{
    const AgentConfig withoutCode = AgentConfig::builder()
                                        .addFolders(AgentFolder::builder().setName(QStringLiteral("Docs")).setPath(QStringLiteral("/home/a/Docs")).build())
                                        .build();
    // With no code set, the passcode key is absent altogether rather than written as an empty
    // string.
    QCOMPARE(withoutCode.data(), QByteArray(R"({"folders":[{"name":"Docs","path":"/home/a/Docs"}]})"));
    QVERIFY(!withoutCode.hasPasscode());

    const AgentConfig withCode = AgentConfig::builder().setPasscode(QStringLiteral("1234")).build();
    // The folder list behaves the other way round: it is written as [] even when nothing was
    // added.
    QCOMPARE(withCode.data(), QByteArray(R"({"folders":[],"passcode":"1234"})"));
    // An empty code is still an offered one.
    QVERIFY(AgentConfig::builder().setPasscode(QString()).build().hasPasscode());
}

// The values are chosen to be awkward: a quote that JSON must escape, and a path with a letter
// outside ASCII that must survive as UTF-8.
void tst_SdkAgentData::configRoundTrip()
{
    const AgentConfig config = AgentConfig::builder()
                                   .setPasscode(QStringLiteral("pa\"ss"))
                                   .addFolders(AgentFolder::builder().setName(QStringLiteral("Bilder")).setPath(QStringLiteral("/home/ä/Bilder")).build())
                                   .addFolders(AgentFolder::builder().setName(QStringLiteral("A")).setPath(QStringLiteral("/a")).build())
                                   .build();
    const auto parsed = AgentConfig::parseFromData(config.data());
    QVERIFY(parsed);
    QVERIFY(parsed->hasPasscode());
    QCOMPARE(parsed->passcode(), QStringLiteral("pa\"ss"));
    // The list comparison covers order too: "Bilder" was added before "A" and must not come back
    // sorted by name.
    QCOMPARE(parsed->foldersList(), config.foldersList());
    QCOMPARE(parsed->foldersList().first().path(), QStringLiteral("/home/ä/Bilder"));
}

// Parsing is all or nothing. Rows with valid set to false expect no config at all, and their
// folder count is a filler that is not compared.
void tst_SdkAgentData::configParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("folders");

    QTest::newRow("empty object") << QByteArray("{}") << true << 0;
    QTest::newRow("folders") << QByteArray(R"({"folders":[{"name":"a","path":"/a"},{"name":"b","path":"/b"}]})") << true << 2;
    // A key the parser does not know is ignored, so a message with extra keys still parses.
    QTest::newRow("unknown key") << QByteArray(R"({"x":1})") << true << 0;
    QTest::newRow("empty bytes") << QByteArray() << false << 0;
    QTest::newRow("not json") << QByteArray("\x08\x01\x12\x04") << false << 0;
    QTest::newRow("array") << QByteArray("[]") << false << 0;
    // A code must be a JSON string. The number 12 is not turned into "12" but fails the whole
    // message.
    QTest::newRow("passcode number") << QByteArray(R"({"passcode":12})") << false << 0;
    QTest::newRow("folders object") << QByteArray(R"({"folders":{}})") << false << 0;
    QTest::newRow("folder not object") << QByteArray(R"({"folders":["a"]})") << false << 0;
    // One malformed folder rejects the whole message instead of being skipped, so a shortened
    // folder list is never taken for the full one.
    QTest::newRow("folder path number") << QByteArray(R"({"folders":[{"name":"a","path":3}]})") << false << 0;
    QTest::newRow("trailing garbage") << QByteArray(R"({"folders":[]}x)") << false << 0;
}

void tst_SdkAgentData::configParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, folders);
    const auto config = AgentConfig::parseFromData(bytes);
    QCOMPARE(config.has_value(), valid);
    // An empty optional must not be dereferenced, so the count is compared only when parsing
    // succeeded.
    if (config)
        QCOMPARE(config->foldersList().size(), folders);
}

// The kind travels as an int and is cast back for the comparison. Rejected rows carry 0 there,
// which says nothing about a kind.
void tst_SdkAgentData::requestFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint64>("width");

    using K = QoAgentRequest::RequestKind;
    QTest::newRow("list") << QByteArray(R"({"request_id":"r1","kind":"list_folder","parent_path":""})") << true << int(K::ListFolder) << "" << quint64(0);
    QTest::newRow("preview") << QByteArray(R"({"request_id":"r2","kind":"preview_file","parent_path":"/a/b.png","width":640,"height":480})") << true << int(K::PreviewFile) << "/a/b.png" << quint64(640);
    QTest::newRow("fetch") << QByteArray(R"({"request_id":"r3","kind":"upload_resource","parent_path":"/a"})") << true << int(K::UploadResource) << "/a" << quint64(0);
    QTest::newRow("progress") << QByteArray(R"({"request_id":"r4","kind":"query_upload_progress"})") << true << int(K::QueryUploadProgress) << "" << quint64(0);
    QTest::newRow("offer") << QByteArray(R"({"request_id":"r5","kind":"download_file"})") << true << int(K::DownloadFile) << "" << quint64(0);
    // A bad size is forgiven: -1 does not fit the unsigned width, so it reads as 0 and the request
    // stays valid. A bad id or kind, as in the rows below, rejects the request.
    QTest::newRow("negative width") << QByteArray(R"({"request_id":"r6","kind":"preview_file","width":-1})") << true << int(K::PreviewFile) << "" << quint64(0);
    QTest::newRow("unknown kind") << QByteArray(R"({"request_id":"r7","kind":"format_disk"})") << false << 0 << "" << quint64(0);
    QTest::newRow("no id") << QByteArray(R"({"kind":"list_folder"})") << false << 0 << "" << quint64(0);
    QTest::newRow("id number") << QByteArray(R"({"request_id":7,"kind":"list_folder"})") << false << 0 << "" << quint64(0);
}

void tst_SdkAgentData::requestFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(quint64, width);
    // Text that fails to parse would give an empty object here, which has no request id and is
    // therefore rejected like the "no id" row.
    const QoAgentRequestPtr request = QoAgentRequest::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(bool(request), valid);
    // A rejected request is a null pointer, so nothing below may touch it.
    if (!request)
        return;
    QCOMPARE(int(request->requestKind()), kind);
    QCOMPARE(request->getParentPath(), path);
    QCOMPARE(request->getWidth(), width);
    // What the service reads back is what it sent.
    const QoAgentRequestPtr again = QoAgentRequest::fromJson(request->toJson());
    QVERIFY(again);
    QCOMPARE(again->toJson(), request->toJson());
}

// The three kinds are added in a mixed order to show that they share one list and keep the order
// of the calls, both in entries() and in the JSON.
void tst_SdkAgentData::entriesInOrder()
{
    QoAgentRequest request(QStringLiteral("r1"), QoAgentRequest::RequestKind::ListFolder);
    request.addDrive(QStringLiteral("Home:/home/a"));
    request.addFile(QStringLiteral("b.txt"), 5000000000LL, 1700000000, true);
    request.addFolder(QStringLiteral("Docs"), 12, 1600000000);
    const QList<QoAgentRequest::Entry> entries = request.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].type, QoAgentRequest::Entry::Type::Drive);
    // 5000000000 is above the 32-bit range, so a length narrowed to 32 bits anywhere on the way
    // would fail here.
    QCOMPARE(entries[1].length, 5000000000LL);
    QCOMPARE(entries[2].count, quint64(12));

    const QJsonArray json = request.listingJson().value(QStringLiteral("entries")).toArray();
    QCOMPARE(json.size(), 3);
    QCOMPARE(json[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("drive"));
    QCOMPARE(json[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Home:/home/a"));
    QCOMPARE(json[1].toObject().value(QStringLiteral("modified")).toInteger(), 1700000000);
    QCOMPARE(json[1].toObject().value(QStringLiteral("previewable")).toBool(), true);
    QCOMPARE(json[2].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Docs"));
}

// The first answer settles the request. Every later attempt, whatever its kind, must return false
// and must not reach the responder.
void tst_SdkAgentData::answeredOnce()
{
    const auto responder = std::make_shared<RecordingResponder>();
    QoAgentRequest request(QStringLiteral("r9"), QoAgentRequest::RequestKind::PreviewFile);
    request.setResponder(responder);
    QVERIFY(!request.isAnswered());
    QVERIFY(request.answerFile(QStringLiteral("/tmp/Preview_x.jpg")));
    QVERIFY(!request.answerError(404, QString()));
    QVERIFY(!request.answerListing());
    QVERIFY(!request.answerUploadProgress());
    QVERIFY(request.isAnswered());
    // Exactly one entry proves that the refused calls sent nothing, which their return values
    // alone would not show.
    QCOMPARE(responder->answers, QStringList{QStringLiteral("file /tmp/Preview_x.jpg r9")});
}

// Covers both ways of having no transport: none was ever set, and one was set but has since been
// destroyed.
void tst_SdkAgentData::noResponderNoAnswer()
{
    QoAgentRequest request(QStringLiteral("r1"), QoAgentRequest::RequestKind::ListFolder);
    QVERIFY(!request.answerListing());
    {
        // The local pointer is the only owner in the test, so the responder dies at the closing
        // brace unless the request holds it strongly. In that case answerError below would succeed
        // and the test would fail.
        const auto responder = std::make_shared<RecordingResponder>();
        request.setResponder(responder);
    }
    // The transport went away: nothing is sent and the request is still unanswered.
    QVERIFY(!request.answerError(500, QString()));
    // A failed attempt must not use up the single answer, or a request could never be answered
    // after a transport was lost.
    QVERIFY(!request.isAnswered());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_SdkAgentData)
#include "tst_SdkAgentData.moc"
