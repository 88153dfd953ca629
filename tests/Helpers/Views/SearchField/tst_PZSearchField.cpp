// The search field's clear button gets Qt's own picture without loading an
// image plug-in, and the picture put in the cache for Qt is the one Qt would
// load itself under the key it looks for.
#include "Helpers/Views/PZSearchField.h"
#include "Platform/StylePixmaps.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPixmapCache>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr char kClearPicture[] = ":/qt-project.org/styles/commonstyle/images/cleartext-16.png";

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

QImage decoded(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

class tst_PZSearchField : public QObject {
    Q_OBJECT
private slots:
    // First: an image plug-in once loaded stays for the process.
    void clearButtonLoadsNoImagePlugin()
    {
        QVERIFY(!imagePluginLoaded());
        PZSearchField field(nullptr);
        field.setText(QStringLiteral("find"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QVERIFY(!imagePluginLoaded());
        const QImage shown = field.style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, &field).pixmap(16, 16).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), decoded(QString::fromLatin1(kClearPicture)));
        QVERIFY(!imagePluginLoaded());
    }

    // The key is the one QPixmap::load keeps what it loads under, for a
    // resource and for a file on disk.
    void cacheKeyIsQPixmapLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Qt's resource") << QString::fromLatin1(kClearPicture);
        QTest::newRow("Qt's larger resource") << QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-32.png");
        QTest::newRow("a file") << QString();
    }
    void cacheKeyIsQPixmapLoads()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("picture.png"));
            QImage image(7, 5, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path, "png"));
        }
        QPixmapCache::clear();
        QPixmap loaded;
        QVERIFY(loaded.load(path));
        QPixmap cached;
        QVERIFY(QPixmapCache::find(pixmapLoadCacheKey(path), &cached));
        QCOMPARE(cached.cacheKey(), loaded.cacheKey());
    }
};

QTEST_MAIN(tst_PZSearchField)
#include "tst_PZSearchField.moc"
