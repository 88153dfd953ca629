// The bundle's pictures: each read whole in its own format, without loading
// any image plug-in (Qt's format probing loads every one of them, and the
// libraries they bring, at the first picture of the start); a pixmap made of
// one shares the decoded pixels and draws as the file does.
#include "Platform/Bundle.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

namespace {
bool imagePluginMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}
}  // namespace

class tst_BundleImages : public QObject {
    Q_OBJECT
private slots:
    void picturesAreReadWithoutImagePlugins_data();
    void picturesAreReadWithoutImagePlugins();
    void probingTheFormatWouldLoadThePlugins();
    void pixmapsShareTheDecodedPixels_data();
    void pixmapsShareTheDecodedPixels();
};

void tst_BundleImages::picturesAreReadWithoutImagePlugins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asPixmap");
    QTest::newRow("status image") << "status_logo_black" << false;
    QTest::newRow("spinner frame") << "icon_1.png" << false;
    QTest::newRow("reminder dot") << "notification_indicator" << false;
    QTest::newRow("pixmap") << "Ravelo" << true;
}

void tst_BundleImages::picturesAreReadWithoutImagePlugins()
{
    QFETCH(QString, name);
    QFETCH(bool, asPixmap);
    QVERIFY(!Bundle::imageResourcePath(name).isEmpty());
    const QSize size = asPixmap ? Bundle::pixmap(name).size() : Bundle::image(name).size();
    QVERIFY(!size.isEmpty());
    QVERIFY(!imagePluginMapped());
}

void tst_BundleImages::probingTheFormatWouldLoadThePlugins()
{
    // The control: the same picture read the usual way maps them.
    QVERIFY(!QImage(Bundle::imageResourcePath(QStringLiteral("status_logo_black"))).isNull());
    QVERIFY(imagePluginMapped());
}

void tst_BundleImages::pixmapsShareTheDecodedPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("status image") << "status_logo_black";
    QTest::newRow("sign-in logo") << "login_logo";
    QTest::newRow("product picture") << "Ravelo";
}

void tst_BundleImages::pixmapsShareTheDecodedPixels()
{
    QFETCH(QString, name);
    const QImage image = Bundle::image(name);
    const QPixmap pixmap = Bundle::pixmap(name);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.toImage().constBits(), image.constBits());
    // Drawn, it reads as the file read afresh does.
    QImageReader reader(Bundle::imageResourcePath(name), "png");
    const QImage file = reader.read();
    QVERIFY(!file.isNull());
    QImage fromPixmap(file.size(), QImage::Format_ARGB32_Premultiplied);
    QImage fromFile(file.size(), QImage::Format_ARGB32_Premultiplied);
    fromPixmap.fill(Qt::transparent);
    fromFile.fill(Qt::transparent);
    QPainter(&fromPixmap).drawPixmap(0, 0, pixmap);
    QPainter(&fromFile).drawImage(0, 0, file);
    QCOMPARE(fromPixmap, fromFile);
}

QTEST_MAIN(tst_BundleImages)
#include "tst_BundleImages.moc"
