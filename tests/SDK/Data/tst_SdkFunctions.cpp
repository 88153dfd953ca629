// createGUID, getFileMimeType and fileMD5.
#include "SDK/SdkFunctions.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot with the matching name, which then runs once per row.
class tst_SdkFunctions : public QObject {
    Q_OBJECT

private slots:
    void mimeType_data();
    void mimeType();
    void md5_data();
    void md5();
    void guidShapeAndUniqueness();
};

void tst_SdkFunctions::mimeType_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper-case extension") << "JPG"
                                          << "image/jpeg";
    QTest::newRow("lower-case extension") << "jpg"
                                          << "image/jpeg";
    QTest::newRow("name with upper-case extension") << "x.PNG"
                                                    << "image/png";
    QTest::newRow("path") << "/a/b.mp4"
                          << "video/mp4";
    QTest::newRow("pdf") << "pdf"
                         << "application/pdf";
    QTest::newRow("office document") << "docx"
                                     << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    QTest::newRow("path with dots in folders") << "/a.b/c.d/report.PDF"
                                               << "application/pdf";
    // Unknown input must give an empty string, as a bare extension and as a file name alike.
    QTest::newRow("unknown extension") << "qqzz"
                                       << "";
    QTest::newRow("unknown name") << "file.qqzz"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    // The trailing slash leaves no file name, so there is no extension to look up.
    QTest::newRow("folder path") << "/a/b/"
                                 << "";
    QTest::newRow("a name without extension") << "/a/noextension"
                                              << "";
}

void tst_SdkFunctions::mimeType()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString type = getFileMimeType(input);
    QCOMPARE(type, expected);
    // QCOMPARE leaves the slot on a mismatch, so this line sees only a type equal to the expected
    // one. It stops a row from passing by listing the generic type as its expected value.
    QVERIFY(type != QLatin1String("application/octet-stream"));
}

void tst_SdkFunctions::md5_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The digest covers the exact bytes of the fixture, so an edit or a line-ending conversion of
    // that file fails this row. The folder macro must expand to a string literal, because it is
    // joined to the file name at compile time.
    QTest::newRow("fixture") << QStringLiteral(RAVELO_TEST_DATA_DIR "/md5-fixture.txt") << "9e107d9d372bb6826bd81d3542a419d6";
    QTest::newRow("missing file") << QStringLiteral(RAVELO_TEST_DATA_DIR "/no-such-file") << "";
    // The path exists but is a folder, so it must give an empty string like a missing file.
    QTest::newRow("folder") << QStringLiteral(RAVELO_TEST_DATA_DIR) << "";
    QTest::newRow("empty path") << ""
                                << "";
}

void tst_SdkFunctions::md5()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(fileMD5(path), expected);
}

void tst_SdkFunctions::guidShapeAndUniqueness()
{
    // Upper-case hex in groups of 8-4-4-4-12, with no braces. The anchors reject extra text around
    // it.
    static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString guid = createGUID();
        QVERIFY2(shape.match(guid).hasMatch(), qPrintable(guid));
        seen.insert(guid);
    }
    // A set drops duplicates, so 1000 entries mean that no two of the 1000 calls returned the same
    // text.
    QCOMPARE(seen.size(), 1000);

    // Usable as a file name.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after the folder, so it is destroyed and closed first, before the folder is
    // removed.
    QFile file(dir.filePath(createGUID()));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QTEST_GUILESS_MAIN(tst_SdkFunctions)
#include "tst_SdkFunctions.moc"
