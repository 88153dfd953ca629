// What a signed-in client reads of its own account follows every change of it
// at once, however often it was read before: the profile and the upload limit.
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Encodes a solid 8x8 image as PNG in memory, since the driver takes a picture as base64 text. Two
// colours give two different files and so two different digests, which lets the red and blue rows
// tell a replaced picture from the old one.
QByteArray pngBase64(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

// A missing "result" becomes an empty object, so a refused call reads as empty values further down
// instead of crashing.
QJsonObject result(const QJsonObject& answer)
{
    return answer.value(QLatin1String("result")).toObject();
}
}  // namespace

// One service process, one account and one signed-in client serve all rows. The driver makes each
// change and the client reads it back, so the rows run in order and each starts from what the one
// before left.
class tst_ServiceProfile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsBackEveryChange_data();
    void readsBackEveryChange();

private:
    QTemporaryDir m_home;
    // Declared after m_home and therefore destroyed before it, so the folder outlives the process
    // object that was given a path in it.
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    TestAccount m_ann;
    WireClient m_client;
};

void tst_ServiceProfile::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<ServiceProcess>(m_home.filePath(QStringLiteral("service")));
    QVERIFY(m_service->start());
    QVERIFY(m_driver.connectTo(m_service->port()));
    m_ann = TestAccount::create(m_driver, "ann@profile.test", "pw-ann-1", "Ann", "Lee");
    QVERIFY(m_ann.isValid());
    QVERIFY(m_client.connectTo(m_service->port()));
    QVERIFY(m_client.signIn(m_ann.email, m_ann.password));
}

void tst_ServiceProfile::cleanupTestCase()
{
    m_service.reset();
}

void tst_ServiceProfile::readsBackEveryChange_data()
{
    QTest::addColumn<QString>("change");  // driver operation
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("op");        // what the client reads back
    QTest::addColumn<QString>("path");      // object/key of the result
    QTest::addColumn<QString>("expected");  // "sha": the digest the change answered with
    QTest::newRow("picture set") << "driver.setPicture" << QJsonObject{{"data", QString::fromLatin1(pngBase64(Qt::red))}}
                                 << "user.profile"
                                 << "user/picture_url"
                                 << "sha";
    QTest::newRow("picture replaced") << "driver.setPicture" << QJsonObject{{"data", QString::fromLatin1(pngBase64(Qt::blue))}}
                                      << "user.profile"
                                      << "user/picture_url"
                                      << "sha";
    // Needs a picture left by the rows above: with an empty address already there, the check that
    // expected differs from before would fail.
    QTest::newRow("picture removed") << "driver.setPicture" << QJsonObject{{"data", QString()}} << "user.profile"
                                     << "user/picture_url"
                                     << "";
    QTest::newRow("upload limit") << "driver.setCap" << QJsonObject{{"client_max_body_size", 12345}} << "user.cap"
                                  << "cap/client_max_body_size"
                                  << "12345";
}

void tst_ServiceProfile::readsBackEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QJsonObject, args);
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Asks the service anew on each call. The path splits at its first slash, so
    // "cap/client_max_body_size" reads key client_max_body_size of object cap, and a number
    // becomes text: 12345 compares as "12345".
    auto read = [&] {
        const QJsonValue v = result(m_client.call(op)).value(path.section('/', 0, 0)).toObject().value(path.section('/', 1));
        return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
    };
    // Read before, and more than once, so that whatever is kept of it is kept.
    const QString before = read();
    QCOMPARE(read(), before);

    args.insert("user_id", m_ann.userId);
    const QJsonObject answer = m_driver.call(change, args);
    // The -1 default keeps an answer without a code from passing as success.
    QCOMPARE(answer.value("code").toInt(-1), 0);
    // The digest is known only once the picture is stored, so the row's marker is replaced here by
    // the address built from the answer: "/pictures/" and 64 characters.
    if (expected == "sha") {
        const QString sha = result(answer).value("sha256").toString();
        QCOMPARE(sha.size(), 64);
        expected = QStringLiteral("/pictures/") + sha;
    }
    // Without this, a read that still gave the old value could pass.
    QVERIFY(expected != before);
    QCOMPARE(read(), expected);
    // The new value is what is kept from now on.
    QCOMPARE(read(), expected);
    // The change must leave the rest of the profile as it was.
    QCOMPARE(result(m_client.call("user.profile")).value("user").toObject().value("email").toString(), m_ann.email);
}

QTEST_MAIN(tst_ServiceProfile)
#include "tst_ServiceProfile.moc"
