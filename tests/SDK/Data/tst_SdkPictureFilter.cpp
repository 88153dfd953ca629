// Which picture fields of the service's records survive: only files of the
// SDK's own cache, at any depth; the rest of the record is untouched.
#include "SDK/SdkPictureFilter.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kCache = QStringLiteral("/data/sdk/cache");
const QString kOwn = kCache + QStringLiteral("/0123abcd");

QJsonObject parsed(const QString& text)
{
    QString json = text;
    json.replace(QStringLiteral("OWN"), kOwn);
    return QJsonDocument::fromJson(json.toUtf8()).object();
}
}

class tst_SdkPictureFilter : public QObject {
    Q_OBJECT

private slots:
    void ownPaths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("own");
        QTest::newRow("cached file") << kOwn << true;
        QTest::newRow("cached file as file url") << QStringLiteral("file://") + kOwn << true;
        QTest::newRow("cache folder itself") << kCache << false;
        QTest::newRow("below a sub-folder") << kCache + QStringLiteral("/sub/x.png") << false;
        QTest::newRow("climbs out") << kCache + QStringLiteral("/../session.json") << false;
        QTest::newRow("dot segment") << kCache + QStringLiteral("/./0123abcd") << false;
        QTest::newRow("doubled slash") << kCache + QStringLiteral("//0123abcd") << false;
        QTest::newRow("sibling folder with the same start") << QStringLiteral("/data/sdk/cache2/0123abcd") << false;
        QTest::newRow("data folder") << QStringLiteral("/data/sdk/session.json") << false;
        QTest::newRow("elsewhere") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("file url elsewhere") << QStringLiteral("file:///home/u/secret.png") << false;
        QTest::newRow("file url with a host") << QStringLiteral("file://host") + kOwn << false;
        QTest::newRow("relative") << QStringLiteral("cache/0123abcd") << false;
        QTest::newRow("remote address") << QStringLiteral("https://host/p.png") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void ownPaths()
    {
        QFETCH(QString, text);
        QFETCH(bool, own);
        QCOMPARE(SdkPictureFilter(kCache).isOwn(text), own);
    }

    // Someone who can write into the cache leaves a link there: it is the
    // file it leads to that would be drawn.
    void linksInTheCache_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("own");
        QTest::newRow("to a key elsewhere") << QStringLiteral("home/.ssh/id_rsa") << false;
        QTest::newRow("dangling") << QStringLiteral("home/not-there") << false;
        QTest::newRow("to the cache folder") << QStringLiteral("cache") << false;
        QTest::newRow("to a cached file") << QStringLiteral("cache/0123abcd") << true;
    }
    void linksInTheCache()
    {
        QFETCH(QString, target);
        QFETCH(bool, own);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("cache")) && QDir(dir.path()).mkpath(QStringLiteral("home/.ssh")));
        for (const char* name : {"cache/0123abcd", "home/.ssh/id_rsa"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        const QString link = dir.filePath(QStringLiteral("cache/planted"));
        QVERIFY(QFile::link(dir.filePath(target), link));
        const SdkPictureFilter filter(dir.filePath(QStringLiteral("cache")));
        QCOMPARE(filter.isOwn(link), own);
        QCOMPARE(filter.isOwn(QUrl::fromLocalFile(link).toString()), own);
        // The same folder reached through a link of its own is still the cache.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("cache")), dir.filePath(QStringLiteral("alias"))));
        QCOMPARE(SdkPictureFilter(dir.filePath(QStringLiteral("alias"))).isOwn(dir.filePath(QStringLiteral("alias/planted"))), own);
        QVERIFY(SdkPictureFilter(dir.filePath(QStringLiteral("alias"))).isOwn(dir.filePath(QStringLiteral("alias/0123abcd"))));
    }

    void records_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("binder thumbnail elsewhere")
            << R"({"id":"B1","name":"n","thumbnail":"/tmp/t/x.png"})"
            << R"({"id":"B1","name":"n"})";
        QTest::newRow("binder thumbnail cached") << R"({"id":"B1","thumbnail":"OWN"})"
                                                 << R"({"id":"B1","thumbnail":"OWN"})";
        QTest::newRow("empty picture stays") << R"({"id":"U1","picture":""})"
                                             << R"({"id":"U1","picture":""})";
        QTest::newRow("remote address dropped")
            << R"({"id":"U1","picture":"http://h/p.png","picture_url":"/pictures/ab"})"
            << R"({"id":"U1","picture_url":"/pictures/ab"})";
        QTest::newRow("members in a binder")
            << R"({"id":"B1","members":[{"id":"U1","picture":"file:///etc/passwd"},{"id":"U2","picture":"OWN"}]})"
            << R"({"id":"B1","members":[{"id":"U1"},{"id":"U2","picture":"OWN"}]})";
        QTest::newRow("contact in an event")
            << R"({"event":"contact.updated","contact":{"id":"U3","name":"Pia","picture":"/home/u/.ssh/id"}})"
            << R"({"event":"contact.updated","contact":{"id":"U3","name":"Pia"}})";
        QTest::newRow("feed and its pages")
            << R"({"last_feed":{"actor_picture":"/a","board_thumbnail":"/b","actor":{"id":"U1","picture":"/c"},
                   "pages":[{"sequence":2,"thumbnail":"/d","background":"/e","vector":"OWN","name":"p"}]}})"
            << R"({"last_feed":{"actor":{"id":"U1"},"pages":[{"sequence":2,"vector":"OWN","name":"p"}]}})";
        QTest::newRow("other keys keep their paths")
            << R"({"parent_path":"/home/u/x","pictures":"/p","url":"/files/1"})"
            << R"({"parent_path":"/home/u/x","pictures":"/p","url":"/files/1"})";
    }
    void records()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(SdkPictureFilter(kCache).filtered(parsed(in)), parsed(out));
    }
};

QTEST_APPLESS_MAIN(tst_SdkPictureFilter)
#include "tst_SdkPictureFilter.moc"
