/*
 * Parses small property list bodies with PropertyList::valueFromXml and compares the returned
 * QVariant and the success flag with a table. The table function supplies the rows and the
 * matching test wraps each body in an XML declaration and a plist element before parsing. A
 * separate case builds its own document to check that extreme nesting is refused.
 */
#include "Platform/PropertyList.h"

#include <QtTest>

class tst_PropertyList : public QObject {
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("dictionary") << QByteArray("<dict><key>WebPluginName</key><string>Meet</string><key>n</key><integer>7</integer>"
                                                  "<key>on</key><true/><key>a</key><array><string>x</string><false/></array></dict>")
                                    << true
                                    << QVariant(QVariantMap{{"WebPluginName", "Meet"}, {"n", 7LL}, {"on", true}, {"a", QVariantList{"x", false}}});
        QTest::newRow("empty dictionary") << QByteArray("<dict/>") << true << QVariant(QVariantMap());
        QTest::newRow("escaped text") << QByteArray("<string>a &amp; b</string>") << true << QVariant(QString("a & b"));
        QTest::newRow("value without key") << QByteArray("<dict><string>x</string></dict>") << false << QVariant();
        QTest::newRow("key without value") << QByteArray("<dict><key>k</key></dict>") << false << QVariant();
        QTest::newRow("unknown element") << QByteArray("<dict><key>k</key><blob/></dict>") << false << QVariant();
        QTest::newRow("bad integer") << QByteArray("<integer>x1</integer>") << false << QVariant();
        QTest::newRow("not closed") << QByteArray("<dict><key>k</key><string>v</string>") << false << QVariant();
    }
    void values()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        // Starts as the opposite of the expected flag, so a parser that never writes it fails: for
        // the empty dictionary it starts false and must come back true.
        bool parsed = !ok;
        const QVariant got = PropertyList::valueFromXml(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>", &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(got, value);
    }

    void nestingIsBounded()
    {
        // Opening and closing tags balance, so the document is well formed and its 10000 levels
        // are the only ground for refusing it.
        const QByteArray deep = "<plist>" + QByteArray("<array>").repeated(10000) + QByteArray("</array>").repeated(10000) + "</plist>";
        bool ok = true;
        QVERIFY(!PropertyList::valueFromXml(deep, &ok).isValid());
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(tst_PropertyList)
#include "tst_PropertyList.moc"
