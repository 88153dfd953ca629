// The pictures of a binder's chat and page matches: each kind of page its
// named picture from the program's own, a page with a thumbnail that loads
// that thumbnail.
#include "Platform/Bundle.h"
#include "SDK/CBoardPage.h"
#include "SDK/CObjectFeed.h"
#include "Search/PZGlobalSearchResultItem.h"

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class tst_PZGlobalSearchResultItem : public QObject {
    Q_OBJECT
private slots:
    void pictureOfAMatch_data();
    void pictureOfAMatch();
    void aPageShowsItsThumbnail();
};

void tst_PZGlobalSearchResultItem::pictureOfAMatch_data()
{
    QTest::addColumn<QJsonObject>("page");
    QTest::addColumn<QString>("picture");
    // An empty page stands for a chat.
    QTest::newRow("chat") << QJsonObject{} << "search_chat";
    QTest::newRow("web page, type 20") << QJsonObject{{"type", 20}} << "search_webpage";
    QTest::newRow("web page, type 60") << QJsonObject{{"type", 60}} << "search_webpage";
    QTest::newRow("note") << QJsonObject{{"type", 70}} << "search_note";
    QTest::newRow("page without a thumbnail") << QJsonObject{{"type", 10}} << "search_page";
    QTest::newRow("page whose thumbnail is gone")
        << QJsonObject{{"type", 10}, {"thumbnail", "/nonexistent/ravelo-thumbnail.png"}} << "search_page";
}

void tst_PZGlobalSearchResultItem::pictureOfAMatch()
{
    QFETCH(QJsonObject, page);
    QFETCH(QString, picture);
    const std::shared_ptr<SdkObject> object = page.isEmpty() ? std::shared_ptr<SdkObject>(CObjectFeed::fromJson(QJsonObject{{"sequence", 4}}, "B1"))
                                                             : std::shared_ptr<SdkObject>(CBoardPage::fromJson(page, "B1"));
    const PZGlobalSearchResultItemPtr item = PZGlobalSearchResultItem::resultItemWithObject(object);
    // The picture is the program's own, under the name the row asks for.
    QVERIFY2(!Bundle::imageResourcePath(picture).isEmpty(), qPrintable(picture));
    QVERIFY2(!Bundle::imageResourcePath(picture + ".png").isEmpty(), qPrintable(picture));
    const QImage shown = item->image();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, Bundle::image(picture));
    // A picture a small row can show: square, at least as large as the row's.
    QCOMPARE(shown.width(), shown.height());
    QVERIFY(shown.width() >= 24);
}

void tst_PZGlobalSearchResultItem::aPageShowsItsThumbnail()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("thumbnail.png");
    QImage thumbnail(40, 30, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    QVERIFY(thumbnail.save(path));
    const auto page = CBoardPage::fromJson(QJsonObject{{"type", 10}, {"thumbnail", path}}, "B1");
    QCOMPARE(page->getThumbnailPath(), path);
    const QImage shown = PZGlobalSearchResultItem::resultItemWithObject(page)->image();
    QCOMPARE(shown.size(), QSize(40, 30));
    QCOMPARE(shown.pixel(5, 5), QColor(Qt::darkCyan).rgb());
}

QTEST_MAIN(tst_PZGlobalSearchResultItem)
#include "tst_PZGlobalSearchResultItem.moc"
