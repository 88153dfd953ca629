/*
 * Stores, reads, replaces and deletes passwords through Keychain, against a keyring started for
 * this run. initTestCase starts it and waits until Keychain finds it usable; if that fails, QtTest
 * runs none of the tests. Items outlive the test that wrote them, and several tests share one
 * service and account, so each test writes what it reads and none depends on the order. The last
 * test searches the keyring's folder on disk for the secret it has just stored.
 */
#include "Platform/Keychain.h"

#include "Support/PrivateKeyring.h"

#include <QDirIterator>
#include <QtTest>

namespace {
const QString kService = QStringLiteral("ravelo");
const QString kAccount = QStringLiteral("agent");
}

class tst_Keychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // libsecret and the keyring both read the bus and the home; they must be
        // set before the first call.
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        // Polled, as the service may need a moment after start() before it answers; QTRY_VERIFY2
        // gives up after five seconds by default.
        QTRY_VERIFY2(Keychain::unavailableReason().isEmpty(), qPrintable(Keychain::unavailableReason()));
    }

    void setThenGetGivesTheValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("digits") << "482913";
        QTest::newRow("unicode") << QStringLiteral("pässwörd-密码");
        // The trailing space would show a value trimmed on its way in or out.
        QTest::newRow("spaces and quotes") << "a \"b\" 'c' ";
    }

    void setThenGetGivesTheValue()
    {
        QFETCH(QString, value);
        QString error;
        QVERIFY2(Keychain::setPassword(kService, kAccount, value, &error), qPrintable(error));
        // An optional is compared, so a missing item could not pass for an empty value.
        QCOMPARE(Keychain::password(kService, kAccount, &error), std::optional<QString>(value));
        QVERIFY(error.isEmpty());
    }

    void setReplacesTheValue()
    {
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("first")));
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("second")));
        QCOMPARE(Keychain::password(kService, kAccount), std::optional<QString>(QStringLiteral("second")));
    }

    void itemsAreKeptApartByServiceAndAccount()
    {
        QVERIFY(Keychain::setPassword(kService, QStringLiteral("a"), QStringLiteral("one")));
        QVERIFY(Keychain::setPassword(kService, QStringLiteral("b"), QStringLiteral("two")));
        // Shares its account with the first item but not its service, so a lookup by account alone
        // would mix them up.
        QVERIFY(Keychain::setPassword(QStringLiteral("other"), QStringLiteral("a"), QStringLiteral("three")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("a")), std::optional<QString>(QStringLiteral("one")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("b")), std::optional<QString>(QStringLiteral("two")));
        QVERIFY(Keychain::deletePassword(kService, QStringLiteral("a")));
        QCOMPARE(Keychain::password(kService, QStringLiteral("a")), std::nullopt);
        QCOMPARE(Keychain::password(QStringLiteral("other"), QStringLiteral("a")),
                 std::optional<QString>(QStringLiteral("three")));
    }

    void deleteRemovesTheItem()
    {
        QVERIFY(Keychain::setPassword(kService, kAccount, QStringLiteral("gone soon")));
        QString error;
        QVERIFY2(Keychain::deletePassword(kService, kAccount, &error), qPrintable(error));
        // No value and no error together mean the item is absent; a failed read would fill the
        // error.
        QCOMPARE(Keychain::password(kService, kAccount, &error), std::nullopt);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Deleting what is not there is no failure.
        QVERIFY(Keychain::deletePassword(kService, kAccount, &error));
    }

    void valueNeverLandsInAFileInTheClear()
    {
        const QByteArray secret = "zq-unmistakable-7731";
        QVERIFY(Keychain::setPassword(kService, kAccount, QString::fromLatin1(secret)));
        QCOMPARE(Keychain::password(kService, kAccount), std::optional<QString>(QString::fromLatin1(secret)));
        int files = 0;
        // Hidden lets the search go down into .local, where the keyring file lies.
        QDirIterator it(m_keyring.folder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains(secret), qPrintable(file.fileName()));
            // Base64 would hide the bytes from the search above: these 20 come out as 28 other
            // characters.
            QVERIFY2(!content.contains(QString::fromLatin1(secret).toUtf8().toBase64()), qPrintable(file.fileName()));
        }
        // The keyring did write its file: the check looked at real data.
        QVERIFY(QFile::exists(m_keyring.folder() + QStringLiteral("/home/.local/share/keyrings/login.keyring")));
        // Without this, a search that opened no file would pass having checked nothing.
        QVERIFY(files > 0);
    }

private:
    PrivateKeyring m_keyring;
};

QTEST_GUILESS_MAIN(tst_Keychain)
#include "tst_Keychain.moc"
