/*
 * Tests checking a file against a detached signature, with a key made for the run and handed to
 * the checker through the RAVELO_SIGNING_PUBLIC_KEY environment variable. initTestCase must run
 * first: it shows that the variable is ignored until allowEnvironmentKey() is called, and the
 * later cases rest on that call. Each later case sets the variable itself, so none depends on the
 * value another left behind. The files live in one temporary folder that goes with the test
 * object.
 */
#include "Platform/SignatureCheck.h"
#include "Support/PluginPackageFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using PluginPackageFixture::SigningKey;

class tst_SignatureCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_key.isValid());
        // A program that never allowed it keeps the built-in key, whatever the environment says.
        const QString path = m_dir.filePath(QStringLiteral("signed"));
        QVERIFY(PluginPackageFixture::writeFile(path, "signed bytes"));
        // The variable is set before the first check, so the refusal below shows it being ignored
        // rather than missing.
        qputenv("RAVELO_SIGNING_PUBLIC_KEY", m_key.publicKeyBase64());
        QVERIFY(SignatureCheck::productPublicKey() != QByteArray::fromBase64(m_key.publicKeyBase64()));
        QVERIFY(!SignatureCheck::verifyFile(path, m_key.sign("signed bytes")));
        // The same file and signature that were refused above must pass after this call, so the
        // call alone makes the difference.
        SignatureCheck::allowEnvironmentKey();
        QCOMPARE(SignatureCheck::productPublicKey(), QByteArray::fromBase64(m_key.publicKeyBase64()));
        QVERIFY(SignatureCheck::verifyFile(path, m_key.sign("signed bytes")));
    }

    void verifyFile_data()
    {
        QTest::addColumn<QByteArray>("keySetting");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("signatureOf");  // "content", "other", "short", "other-key"
        QTest::addColumn<bool>("valid");
        const QByteArray key = m_key.publicKeyBase64();
        // 100,003 bytes whose last three differ from the rest.
        const QByteArray content = QByteArray(100000, 'z') + "end";
        QTest::newRow("valid") << key << content << "content" << true;
        QTest::newRow("empty file signed") << key << QByteArray() << "content" << true;
        QTest::newRow("other bytes") << key << content << "other" << false;
        QTest::newRow("another key") << key << content << "other-key" << false;
        QTest::newRow("signature cut") << key << content << "short" << false;
        QTest::newRow("no key setting") << QByteArray() << content << "content" << false;
        QTest::newRow("key not base64") << QByteArray("not*base64!") << content << "content" << false;
        // This is proper base64 that decodes to 31 bytes, so the refusal concerns the decoded key
        // and not its encoding.
        QTest::newRow("key of 31 bytes") << QByteArray(31, 'k').toBase64() << content << "content" << false;
    }
    void verifyFile()
    {
        QFETCH(QByteArray, keySetting);
        QFETCH(QByteArray, content);
        QFETCH(QString, signatureOf);
        QFETCH(bool, valid);
        qputenv("RAVELO_SIGNING_PUBLIC_KEY", keySetting);
        const QString path = m_dir.filePath(QStringLiteral("file"));
        QVERIFY(PluginPackageFixture::writeFile(path, content));
        // The good signature is the starting point; "content" matches none of the branches below
        // and keeps it.
        QByteArray signature = m_key.sign(content);
        if (signatureOf == QLatin1String("other"))
            signature = m_key.sign(content + "!");
        else if (signatureOf == QLatin1String("short"))
            signature.chop(1);
        else if (signatureOf == QLatin1String("other-key"))
            signature = SigningKey().sign(content);
        QString reason;
        QCOMPARE(SignatureCheck::verifyFile(path, signature, &reason), valid);
        // A reason is given exactly when the check fails: an accepted file must leave it empty.
        QCOMPARE(reason.isEmpty(), valid);
    }

    void missingFile()
    {
        qputenv("RAVELO_SIGNING_PUBLIC_KEY", m_key.publicKeyBase64());
        // The signature is a good one for empty content, so a checker that took an unreadable file
        // for an empty one would accept it and fail here.
        QVERIFY(!SignatureCheck::verifyFile(m_dir.filePath(QStringLiteral("absent")), m_key.sign(QByteArray())));
    }

private:
    QTemporaryDir m_dir;
    SigningKey m_key;
};

QTEST_GUILESS_MAIN(tst_SignatureCheck)
#include "tst_SignatureCheck.moc"
