// The sign-in and sign-up checks made before any request, and the reading of
// the single-sign-on return address.
#include "AppRules/PZUserStoryFormCheck.h"

#include <QtTest>

using Field = PZUserStoryFormCheck::Field;
// Makes the enum known to Qt's meta-type system, so that a test table can have a column of this
// type and QFETCH can read it back.
Q_DECLARE_METATYPE(Field)

class tst_PZUserStoryFormCheck : public QObject {
    Q_OBJECT
private slots:
    void login_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Field>("focus");
        // Only one problem is reported at a time. With both fields empty the e-mail message comes
        // first, and the focus names the field to fill in.
        QTest::newRow("both empty: e-mail first") << ""
                                                  << ""
                                                  << "Email Address can't be empty!" << Field::Email;
        QTest::newRow("empty password") << "a@b.com"
                                        << ""
                                        << "Password can't be empty!" << Field::Password;
        // Both fields are checked for being empty before the address is checked for its form, so
        // "nonsense" is not complained about until a password is there.
        QTest::newRow("empty password before a bad e-mail") << "nonsense"
                                                            << ""
                                                            << "Password can't be empty!" << Field::Password;
        // The input is not trimmed: three blanks pass the empty check, fail as an address and are
        // quoted unchanged in the message. A malformed address asks for no focus change.
        QTest::newRow("spaces are not empty") << "   "
                                              << "pw"
                                              << "Invalid email address (   )" << Field::None;
        QTest::newRow("no at sign") << "someone.example.com"
                                    << "pw"
                                    << "Invalid email address (someone.example.com)" << Field::None;
        // The address must reach the message untouched. Running the finished text through another
        // arg() or printf-style step would replace the marks typed by the user.
        QTest::newRow("placeholder-like text stays text") << "%@%1"
                                                          << "pw"
                                                          << "Invalid email address (%@%1)" << Field::None;
        QTest::newRow("valid") << "Someone@Example.com"
                               << "pw"
                               << "" << Field::None;
    }
    void login()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(Field, focus);
        const PZUserStoryFormCheck check = PZUserStoryFormCheck::login(email, password);
        QCOMPARE(check.message, message);
        QCOMPARE(check.focus, focus);
        // An empty message and passed() must agree in each row, since callers may rely on either.
        QCOMPARE(check.passed(), message.isEmpty());
    }

    void signUp_data()
    {
        QTest::addColumn<QStringList>("fields");  // first, last, e-mail, password
        QTest::addColumn<QString>("message");
        QTest::addColumn<Field>("focus");
        // The fields are checked from first name to password. Each of the first four rows fills in
        // more than the one before, so the next empty field is the one reported.
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << "First name can't be empty!" << Field::FirstName;
        QTest::newRow("last name") << QStringList{"A", "", "", ""} << "Last name can't be empty!" << Field::LastName;
        QTest::newRow("e-mail") << QStringList{"A", "B", "", ""} << "Email Address can't be empty!" << Field::Email;
        QTest::newRow("password") << QStringList{"A", "B", "a@b.com", ""} << "Password can't be empty!" << Field::Password;
        // The address differs from the valid row only in the missing ".com", so a domain without a
        // dot is refused.
        QTest::newRow("bad e-mail") << QStringList{"A", "B", "a@b", "pw"} << "Invalid email address (a@b)" << Field::None;
        QTest::newRow("valid") << QStringList{"A", "B", "a@b.com", "pw"} << "" << Field::None;
    }
    void signUp()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(Field, focus);
        // The indexes need four entries in each row's list; a shorter list would be read out of
        // range.
        const PZUserStoryFormCheck check = PZUserStoryFormCheck::signUp(fields[0], fields[1], fields[2], fields[3]);
        QCOMPARE(check.message, message);
        QCOMPARE(check.focus, focus);
    }

    void parseURLParams_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("cUser");
        QTest::addColumn<QString>("token");
        // The number of pairs kept tells a dropped pair from an empty value, as both read back as
        // an empty string.
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "c_user=u1&token=t1"
                               << "u1"
                               << "t1" << 2;
        QTest::newRow("encoded plus decodes") << "c_user=u1&token=a%2Bb"
                                              << "u1"
                                              << "a+b" << 2;
        // A literal plus is not turned into a blank, as form decoding would do; "a+b" and "a%2Bb"
        // give the same token.
        QTest::newRow("plus stays plus") << "c_user=u1&token=a+b"
                                         << "u1"
                                         << "a+b" << 2;
        QTest::newRow("utf-8") << "c_user=%C3%A9&token=t" << QString::fromUtf8("\xc3\xa9") << "t" << 2;
        // The value ends at the second equals sign: "abc=def" yields "abc" and the rest is lost. A
        // token containing "=" has to arrive percent-encoded.
        QTest::newRow("cut at a further =") << "c_user=u1&token=abc=def"
                                            << "u1"
                                            << "abc" << 2;
        QTest::newRow("piece without =") << "junk&c_user=u1&token=t"
                                         << "u1"
                                         << "t" << 2;
        // A repeated key overwrites the earlier value, so three pieces leave two entries.
        QTest::newRow("last token counts") << "token=first&c_user=u1&token=second"
                                           << "u1"
                                           << "second" << 2;
        // A percent sign without two hex digits after it drops the whole pair. The token is not
        // shortened to "50", and the other pair is still kept.
        QTest::newRow("stray percent skipped") << "c_user=u1&token=50%"
                                               << "u1"
                                               << "" << 1;
        QTest::newRow("bad escape skipped") << "c_user=u1&token=%zz"
                                            << "u1"
                                            << "" << 1;
        // %FF decodes to a byte that is never valid in UTF-8, so c_user is dropped rather than
        // filled with a replacement character.
        QTest::newRow("not utf-8 skipped") << "c_user=%FF&token=t"
                                           << ""
                                           << "t" << 1;
        // A key with nothing after the equals sign is a proper pair, which is why the count is 2
        // here and 1 in the row above.
        QTest::newRow("empty value kept empty") << "c_user=&token=t"
                                                << ""
                                                << "t" << 2;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << 0;
    }
    void parseURLParams()
    {
        QFETCH(QString, query);
        QFETCH(QString, cUser);
        QFETCH(QString, token);
        QFETCH(int, count);
        const QHash<QString, QString> params = PZUserStoryFormCheck::parseURLParams(query);
        QCOMPARE(params.value("c_user"), cUser);
        QCOMPARE(params.value("token"), token);
        // The cast gives both sides of QCOMPARE the same type, since the size type of Qt
        // containers differs between major versions.
        QCOMPARE(int(params.size()), count);
    }
};

// The checks handle strings only, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_PZUserStoryFormCheck)
#include "tst_PZUserStoryFormCheck.moc"
