// The service's store: schema, passwords, tokens.
#include "service/Stores/AccountStore.h"
#include "service/Stores/ServiceDatabase.h"
#include "service/Wire/ServiceLog.h"
#include "service/Stores/TokenStore.h"

#include <QPasswordDigestor>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the account and token stores on a real SQLite file, made anew in a temporary folder
// for each test and each table row. A ServiceDatabase is opened first, which brings the schema up
// to date, and the stores then work through a reference to it, so it has to outlive them. Some
// tests also query the tables directly, to see what was written and not only what the stores
// report. The password table serves both the immediate check and the one that answers later.
class tst_ServiceStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ServiceLog::setQuiet(true); }

    void migratesOnceAndKeepsData()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.sqlite"));
        {
            // The inner scope closes this database before the file is opened a second time, so the
            // account found below must have come from the file.
            ServiceDatabase db;
            QVERIFY(db.open(file));
            QCOMPARE(db.schemaVersion(), ServiceDatabase::latestSchemaVersion());
            AccountStore(db).create(QStringLiteral("a@x.test"), QStringLiteral("p"), {}, {});
        }
        ServiceDatabase db;
        QVERIFY(db.open(file));
        QVERIFY(AccountStore(db).byEmail(QStringLiteral("A@X.test")));
    }

    void refusesANewerSchema()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.sqlite"));
        {
            ServiceDatabase db;
            QVERIFY(db.open(file));
            // Pretends a later program has already upgraded the file. Opening it must then fail,
            // as this code cannot know what such a schema means.
            db.run(QStringLiteral("PRAGMA user_version = 999"));
        }
        ServiceDatabase db;
        QVERIFY(!db.open(file));
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "s3cret"
                               << "s3cret" << true;
        QTest::newRow("wrong") << "s3cret"
                               << "s3creT" << false;
        QTest::newRow("empty given") << "s3cret"
                                     << "" << false;
        // An empty stored password means that none was set. The given one equals it, and the check
        // must still fail, or such an account would open to an empty password.
        QTest::newRow("no password set") << ""
                                         << "" << false;
        QTest::newRow("quote in password") << "it's' OR '1'='1"
                                           << "it's' OR '1'='1" << true;
    }
    void passwords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        ServiceDatabase db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("s.sqlite"))));
        AccountStore accounts(db);
        QVERIFY(accounts.create(QStringLiteral("a@x.test"), stored, {}, {}));
        QCOMPARE(accounts.verify(QStringLiteral("a@x.test"), given).has_value(), accepted);
        ServiceQuery q = db.run(QStringLiteral("SELECT password_hash FROM accounts"));
        QVERIFY(q.next());
        // The hash column must not hold the password's own bytes. The empty row is left out
        // because every byte array contains an empty one.
        QVERIFY(stored.isEmpty() || !q.value(0).toByteArray().contains(stored.toUtf8()));
    }

    // Stored hashes stay readable: the same PBKDF2-SHA256 as before, byte for byte.
    void hashKeepsTheStoredForm_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::newRow("plain") << "s3cret" << QByteArray("0123456789abcdef") << 60000;
        QTest::newRow("one round") << "passwd" << QByteArray("salt") << 1;
        QTest::newRow("not ASCII") << QStringLiteral("Pässwört ☃") << QByteArray(16, '\0') << 1000;
        // The length of 3 is given because the salt has a NUL in the middle, where a plain C
        // string would end. The 300 characters exceed the 64-byte block of SHA-256, so HMAC has to
        // hash the password down first.
        QTest::newRow("long") << QString(300, QLatin1Char('x')) << QByteArray("\xff\x00\x7f", 3) << 10;
    }
    void hashKeepsTheStoredForm()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        // Qt's own derivation serves as the reference, with 32 bytes of output. Changing the
        // algorithm, the text encoding or the length would make passwords already stored fail to
        // verify.
        QCOMPARE(AccountStore::hashPassword(password, salt, iterations).toHex(),
                 QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32).toHex());
    }

    // Checked off the thread: the answer comes on a later turn of this one.
    void verifyLaterAnswersLater_data() { passwords_data(); }
    void verifyLaterAnswersLater()
    {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        ServiceDatabase db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("s.sqlite"))));
        AccountStore accounts(db);
        QVERIFY(accounts.create(QStringLiteral("a@x.test"), stored, {}, {}));
        for (const QString& email : {QStringLiteral("a@x.test"), QStringLiteral("nobody@x.test")}) {
            // The outer optional tells whether the callback has run, the inner one whether it
            // brought an account. With a single optional, a refusal would look like no answer yet.
            std::optional<std::optional<Account>> answer;
            accounts.verifyLater(email, given, [&answer](std::optional<Account> a) { answer = std::move(a); });
            // The callback must not run inside verifyLater itself, even for an unknown email. The
            // wait below turns the event loop until it does.
            QVERIFY(!answer);
            QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
            QCOMPARE(answer->has_value(), accepted && email == QLatin1String("a@x.test"));
            if (answer->has_value())
                QCOMPARE((*answer)->email, email);
        }
    }

    void emailIsDataNotSql()
    {
        QTemporaryDir dir;
        ServiceDatabase db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("s.sqlite"))));
        AccountStore accounts(db);
        const QString odd = QStringLiteral("x' OR '1'='1");
        QVERIFY(accounts.create(QStringLiteral("a@x.test"), QStringLiteral("p"), {}, {}));
        QVERIFY(!accounts.byEmail(odd));
        // The same odd text is accepted as an email, so create() does not check its form. It must
        // come back unchanged, quotes included.
        QVERIFY(accounts.create(odd, QStringLiteral("p"), {}, {}));
        QCOMPARE(accounts.byEmail(odd)->email, odd);
        // Differs from the first account only in case, so it counts as a duplicate and create()
        // returns nothing.
        QVERIFY(!accounts.create(QStringLiteral("A@X.TEST"), QStringLiteral("p"), {}, {}));
    }

    void tokens()
    {
        QTemporaryDir dir;
        ServiceDatabase db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("s.sqlite"))));
        const auto user = AccountStore(db).create(QStringLiteral("a@x.test"), QStringLiteral("p"), {}, {});
        TokenStore tokens(db);
        const QString session = tokens.issueSession(user->id, QStringLiteral("app"));
        QCOMPARE(tokens.sessionUser(session), std::optional<QString>(user->id));
        // Looks for the token as it was handed out in the column that holds hashes. A match would
        // mean it had been stored in readable form.
        ServiceQuery q = db.run(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE token_hash = ?"), {session});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);  // only the digest is kept
        QVERIFY(tokens.revokeSession(session));
        QVERIFY(!tokens.sessionUser(session));

        const QString sso = tokens.issueSingleSignOn(user->id, 60000);
        // A try under the wrong user fails without using the token up: the right user can still
        // redeem it on the next line, and then only once.
        QVERIFY(!tokens.consumeSingleSignOn(QStringLiteral("someone else"), sso));
        QVERIFY(tokens.consumeSingleSignOn(user->id, sso));
        QVERIFY(!tokens.consumeSingleSignOn(user->id, sso));
        // A lifetime of -1 ms puts the expiry in the past at the moment of issue, so no waiting is
        // needed.
        const QString expired = tokens.issueSingleSignOn(user->id, -1);
        QVERIFY(!tokens.consumeSingleSignOn(user->id, expired));
    }
};

QTEST_GUILESS_MAIN(tst_ServiceStore)
#include "tst_ServiceStore.moc"
