// Push message to notification content, without a bus: the texts of the code
// table, the invitation alerts, the values the handlers get, and the log form.
#include "Push/PZPushMessage.h"
#include "Push/PZPushMessageCodeTable.h"
#include "Push/PZPushNotificationBuilder.h"
#include "Push/PZPushTextFit.h"
#include "Platform/LocalizedString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtTest>

namespace {

// Feeds hand-made push messages to PZPushNotificationBuilder::build and compares the text, alert,
// button, click handler, session key, board id and to-do sequence of the content that comes back.
// Most tests start from payload(), which wraps a code and its arguments in the JSON shape of a
// push; the slots ending in _data fill the tables that the slots of the same name fetch row by
// row. Later tests turn to PZPushMessage::logDescription, which must keep message words out of the
// log, and to PZPushTextFit, which bounds lengths. No test changes state that another one reads,
// so each can run alone.
QJsonObject payload(const QString& code, const QStringList& arguments, bool withLocKey = true,
                    const QString& body = QString())
{
    QJsonObject alert{{"action-loc-key", code}, {"loc-args", QJsonArray::fromStringList(arguments)}};
    // Leaving the key out altogether, not setting it to an empty text, is what makes the builder
    // fall back to the body in the BIA rows.
    if (withLocKey)
        alert.insert("loc-key", PZPushMessageCodeTable::textKeyForCode(code));
    // Null and empty differ here: the default QString() adds no body, while an empty but non-null
    // text would add one.
    if (!body.isNull())
        alert.insert("body", body);
    // The fixed parts carry values the tests look for later: the session key, the board id, and an
    // id whose part before the underscore, 17, is the expected to-do sequence.
    return QJsonObject{
        {"aps", QJsonObject{{"alert", alert}}},
        {"request", QJsonObject{{"action", QJsonObject{{"session_key", "SK-secret-1"}}}, {"object", QJsonObject{{"board", QJsonObject{{"id", "B-42"}}}}}}},
        {"id", "17_3"},
    };
}

// No entry is contained in another, so finding a word in a text proves which argument index was
// shown. Keep it that way when changing them, and keep four, since TASA needs the fourth.
const QStringList kArgs{"Ann", "Design review", "Tuesday", "Bob"};

// Counts %@ and %d, with or without a position: "%1$@ in %2$@" gives 2. A bare "%2" is not
// counted, as it has neither @ nor d after it.
int placeholderCount(const QString& format)
{
    // Static, so the pattern is compiled once and not again for each row of the code table.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?[@d]"));
    return int(format.count(placeholder));
}

}  // namespace

class tst_PZPushNotificationBuilder : public QObject {
    Q_OBJECT
private slots:
    // Ties three things together for each code: the row in the table, the localized format, and
    // the text that is built. A row whose argument indexes disagree with its format fails here,
    // before a wrong word reaches a notification.
    void everyTextKeyHasAsManyPlaceholdersAsItsRowShows()
    {
        // Pins the size of the table, so adding or removing a code has to be matched here.
        QCOMPARE(PZPushMessageCodeTable::rows().size(), 38);
        for (const PZPushMessageCodeRow& row : PZPushMessageCodeTable::rows()) {
            const QString key = PZPushMessageCodeTable::textKeyForCode(QString::fromLatin1(row.code));
            const QString text = localizedString(key);
            // A text equal to its own key is taken to mean that the key has no entry in the
            // localized strings.
            QVERIFY2(text != key, qPrintable(key));
            QVERIFY2(placeholderCount(text) == row.textArgumentCount, qPrintable(key + ": " + text));
            // Each shown argument appears once: no placeholder repeats or skips one.
            const auto content = PZPushNotificationBuilder::build(payload(QString::fromLatin1(row.code), kArgs));
            QVERIFY(content);
            // Counting to exactly 1 catches a format that uses the same position twice, which the
            // placeholder count alone would let through. The indexes must stay within the four
            // entries of kArgs.
            for (int index : row.textArgumentIndexes())
                QVERIFY2(content->informativeText.count(kArgs.at(index)) == 1, qPrintable(content->informativeText));
        }
    }

    // The key is the code with its last letter turned into M. PAA is the telling row: it gives
    // PAM, so an A earlier in the code must stay, and a plain replacement of every A would fail.
    void textKeyRule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::newRow("MIA") << "MIA"
                             << "MIM";
        QTest::newRow("BFDA") << "BFDA"
                              << "BFDM";
        QTest::newRow("PA") << "PA"
                            << "PM";
        QTest::newRow("PAA") << "PAA"
                             << "PAM";
    }
    void textKeyRule()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QCOMPARE(PZPushMessageCodeTable::textKeyForCode(code), key);
    }

    // All rows but the last three carry the id "17_3", yet the sequence is expected for some codes
    // and not for others: TASA gives "17", MCA gives "". The alert column is filled just for the
    // invitation codes, BIA and MVA.
    void textsAndHandlerValues_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("text");    // "" for empty; otherwise words it must hold, "|"-separated
        QTest::addColumn<QString>("absent");  // words it must not hold
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("sequence");

        // The alert sentences are built from the arguments and are separate from the informative
        // text, so one can be present while the other is empty.
        const QString meetAlert = QStringLiteral("Ann has invited you to a Meet: Design review at Tuesday");
        const QString binderAlert = QStringLiteral("Ann invited you to join the Binder: Design review");
        QTest::newRow("MCA with three uses the second and third")
            << payload("MCA", kArgs.mid(0, 3)) << "Design review|Tuesday"
            << "Ann"
            << ""
            << "";
        QTest::newRow("MUA with three uses the second and third")
            << payload("MUA", kArgs.mid(0, 3)) << "Design review|Tuesday"
            << "Ann"
            << ""
            << "";
        QTest::newRow("MAA uses all three") << payload("MAA", kArgs.mid(0, 3)) << "Ann|Design review|Tuesday"
                                            << ""
                                            << ""
                                            << "";
        // TASA shows the arguments at 0, 2 and 3, so it needs four. With three the text is empty
        // rather than partly filled, but the sequence is still read from the id.
        QTest::newRow("TASA with three is empty") << payload("TASA", kArgs.mid(0, 3)) << ""
                                                  << ""
                                                  << ""
                                                  << "17";
        QTest::newRow("TASA with four") << payload("TASA", kArgs) << "Ann|Tuesday|Bob"
                                        << "Design review"
                                        << ""
                                        << "17";
        // One shown argument out of three: the words at 0 and 2 must stay out, which checks the
        // choice of index and not merely the number of placeholders.
        QTest::newRow("TRMA shows the second only") << payload("TRMA", kArgs.mid(0, 3)) << "Design review"
                                                    << "Ann|Tuesday"
                                                    << ""
                                                    << "17";
        QTest::newRow("TDAA shows the second only") << payload("TDAA", kArgs.mid(0, 3)) << "Design review"
                                                    << "Ann|Tuesday"
                                                    << ""
                                                    << "17";
        // Text and alert take different sources here: the text falls back to the body, while the
        // alert is still made from the two arguments.
        QTest::newRow("BIA without loc-key shows the body")
            << payload("BIA", kArgs.mid(0, 2), false, "Ann wants you in a binder") << "Ann wants you in a binder"
            << "invited" << binderAlert << "";
        QTest::newRow("BIA without loc-key nor body is empty") << payload("BIA", kArgs.mid(0, 2), false) << ""
                                                               << ""
                                                               << binderAlert << "";
        QTest::newRow("BIA with loc-key") << payload("BIA", kArgs.mid(0, 2), true, "Body") << "Ann|Design review"
                                          << "Body" << binderAlert << "";
        // The alert sentence needs two arguments. With one, the body becomes the alert, and it
        // does not also become the text, because a loc-key is present.
        QTest::newRow("BIA with one argument: body as alert")
            << payload("BIA", kArgs.mid(0, 1), true, "Join us") << ""
            << ""
            << "Join us"
            << "";
        QTest::newRow("MVA with three") << payload("MVA", kArgs.mid(0, 3)) << "Ann|Design review|Tuesday"
                                        << ""
                                        << meetAlert << "";
        // The same fallback with a higher threshold: the meet sentence names a person, a topic and
        // a time, so two arguments are too few.
        QTest::newRow("MVA with two and a body") << payload("MVA", kArgs.mid(0, 2), true, "A meet for you") << ""
                                                 << ""
                                                 << "A meet for you"
                                                 << "";
        QTest::newRow("MIA without arguments") << payload("MIA", {}) << ""
                                               << ""
                                               << ""
                                               << "";
        // Arguments must be put in as plain text. If they were substituted one after another into
        // the same string, the "%2" inside the first would be replaced by the second, and this row
        // would fail.
        QTest::newRow("literal placeholders in arguments")
            << payload("BJA", {"%2 and %@", "%1$@ <b>x</b>"}) << "%2 and %@|%1$@ <b>x</b>"
            << "(null)"
            << ""
            << "";
        QTest::newRow("too few stays within the list") << payload("TASA", {"Ann"}) << ""
                                                       << ""
                                                       << ""
                                                       << "17";

        // The sequence is the part of the id before the underscore: "17_3" gives "17". Here that
        // part has no characters, so the result is empty and the 5 is not used in its place.
        QJsonObject underscoreFirst = payload("TCRA", kArgs.mid(0, 3));
        underscoreFirst.insert("id", "_5");
        QTest::newRow("id beginning with _ gives no sequence") << underscoreFirst << "Ann|Tuesday"
                                                               << ""
                                                               << ""
                                                               << "";
        QJsonObject noId = payload("TCRA", kArgs.mid(0, 3));
        noId.remove("id");
        QTest::newRow("no id gives no sequence") << noId << "Ann|Tuesday"
                                                 << ""
                                                 << ""
                                                 << "";
        QJsonObject plainId = payload("TCRA", kArgs.mid(0, 3));
        plainId.insert("id", "205");
        QTest::newRow("id without _ is the sequence") << plainId << "Ann|Tuesday"
                                                      << ""
                                                      << ""
                                                      << "205";
    }
    void textsAndHandlerValues()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, text);
        QFETCH(QString, absent);
        QFETCH(QString, alert);
        QFETCH(QString, sequence);
        const auto content = PZPushNotificationBuilder::build(message);
        QVERIFY(content);
        // An empty column demands an empty text; without this check the loop below would have no
        // words to look for and the row would pass with any text.
        if (text.isEmpty())
            QCOMPARE(content->informativeText, QString());
        for (const QString& word : text.split('|', Qt::SkipEmptyParts))
            QVERIFY2(content->informativeText.contains(word), qPrintable(content->informativeText));
        for (const QString& word : absent.split('|', Qt::SkipEmptyParts))
            QVERIFY2(!content->informativeText.contains(word), qPrintable(content->informativeText));
        QCOMPARE(content->alertMessage, alert);
        QCOMPARE(content->todoSequence, sequence);
    }

    // A meet invitation has to offer joining even when the push lacks the details: the request to
    // join depends on the code, and the session key and board id are then simply empty.
    void meetToJoin()
    {
        const auto content = PZPushNotificationBuilder::build(payload("MIA", {}));
        QVERIFY(content);
        QCOMPARE(content->button, PZPushButtonKind::JoinButton);
        QCOMPARE(content->click, PZPushHandlerKind::JoinMeetOnClick);
        QVERIFY(content->requestsJoinMeet);
        QCOMPARE(content->sessionKey, QStringLiteral("SK-secret-1"));

        QJsonObject withoutKey = payload("MIA", {"Ann"});
        // Removing "request" takes away both the session key and the board id, since both sit
        // beneath it.
        withoutKey.remove("request");
        const auto noKey = PZPushNotificationBuilder::build(withoutKey);
        QVERIFY(noKey && noKey->requestsJoinMeet);
        QCOMPARE(noKey->sessionKey, QString());
        QCOMPARE(noKey->boardId, QString());
    }

    // The code must match a table entry exactly, including case and length, and must be a string.
    // Whatever is missing or of another type on the way to it gives no content at all, not content
    // with empty texts.
    void codesNotInTheTableGiveNothing_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::newRow("lower case") << payload("bca", kArgs);
        QTest::newRow("trailing blank") << payload("BCA ", kArgs);
        QTest::newRow("unknown") << payload("ZZA", kArgs);
        QTest::newRow("empty") << payload("", kArgs);
        QTest::newRow("no aps") << QJsonObject{{"id", "1_1"}};
        QTest::newRow("alert not an object") << QJsonObject{{"aps", QJsonObject{{"alert", "BCA"}}}};
        QTest::newRow("no action-loc-key")
            << QJsonObject{{"aps", QJsonObject{{"alert", QJsonObject{{"loc-args", QJsonArray{"a", "b"}}}}}}};
        QTest::newRow("code a number")
            << QJsonObject{{"aps", QJsonObject{{"alert", QJsonObject{{"action-loc-key", 7}}}}}};
    }
    void codesNotInTheTableGiveNothing()
    {
        QFETCH(QJsonObject, message);
        QVERIFY(!PZPushNotificationBuilder::build(message));
    }

    // Odd argument types must not stop the notification: the number 42 becomes "42", and an object
    // becomes an empty text that keeps its place, so later arguments do not shift to a wrong
    // index.
    void argumentsOfOtherTypes()
    {
        QJsonObject message = payload("BJA", {});
        // toObject() returns a copy, so each changed level has to be written back into the one
        // above it, innermost first.
        QJsonObject aps = message["aps"].toObject();
        QJsonObject alert = aps["alert"].toObject();
        alert["loc-args"] = QJsonArray{42, QJsonObject{{"x", 1}}};
        aps["alert"] = alert;
        message["aps"] = aps;
        auto content = PZPushNotificationBuilder::build(message);
        QVERIFY(content);
        QCOMPARE(content->textArguments, (QStringList{"42", ""}));

        // A text where the list should be counts as no arguments. The informative text is then
        // empty, but the click handler and the board id do not depend on arguments and remain.
        alert["loc-args"] = "Ann";
        aps["alert"] = alert;
        message["aps"] = aps;
        content = PZPushNotificationBuilder::build(message);
        QVERIFY(content);
        QVERIFY(content->arguments.isEmpty());
        QCOMPARE(content->informativeText, QString());
        QCOMPARE(content->click, PZPushHandlerKind::OpenConversationOnClick);
        QCOMPARE(content->boardId, QStringLiteral("B-42"));
    }

    // The log may name the code, the board and the number of arguments, which is enough to follow
    // a push, but not the session key, the arguments or the body.
    void logFormHidesSessionKeyAndWords()
    {
        const QJsonObject message = payload("MIA", {"Ann Secretname", "Private words"}, true, "Ann: private body");
        const QString logged = PZPushMessage::logDescription(message);
        QVERIFY(logged.contains("MIA"));
        QVERIFY(logged.contains("B-42"));
        QVERIFY(logged.contains("2 arguments"));
        for (const char* hidden : {"SK-secret-1", "Secretname", "Private words", "private body"})
            QVERIFY2(!logged.contains(QLatin1String(hidden)), qPrintable(logged));

        // The overload that takes text must give the same line as the one that takes an object
        // when the text parses.
        const QString text = QString::fromUtf8(QJsonDocument(message).toJson());
        QCOMPARE(PZPushMessage::logDescription(text), logged);
        // Half of the text leaves the outer brace open, so it cannot be parsed. The log then has
        // to report the length of what came, and still no session key.
        const QString broken = text.left(text.size() / 2);
        const QString brokenLogged = PZPushMessage::logDescription(broken);
        QVERIFY(!brokenLogged.contains("SK-secret-1"));
        QVERIFY(brokenLogged.contains(QString::number(broken.size())));
    }

    // Whatever the shape, the log form holds none of the message's words.
    void logFormOfAnyShapeHoldsNoWords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("alert as a plain text") << QByteArray(R"({"aps":{"alert":"WORDS here"}})");
        QTest::newRow("other top-level key") << QByteArray(R"({"aps":{},"note":"WORDS"})");
        // The words stand in a key here, so hiding values alone is not enough; unknown key names
        // must not be copied either.
        QTest::newRow("key named like words") << QByteArray(R"({"WORDS":1})");
        QTest::newRow("other key in alert") << QByteArray(R"({"aps":{"alert":{"title":"WORDS"}}})");
        QTest::newRow("other key in aps") << QByteArray(R"({"aps":{"sound":"WORDS"}})");
        QTest::newRow("body as an object") << QByteArray(R"({"aps":{"alert":{"body":{"t":"WORDS"}}}})");
        QTest::newRow("arguments as an object") << QByteArray(R"({"aps":{"alert":{"loc-args":{"a":"WORDS"}}}})");
        QTest::newRow("arguments nested") << QByteArray(R"({"aps":{"alert":{"loc-args":[["WORDS"]]}}})");
        QTest::newRow("loc-key") << QByteArray(R"({"aps":{"alert":{"loc-key":"WORDS"}}})");
        QTest::newRow("code as an object") << QByteArray(R"({"aps":{"alert":{"action-loc-key":{"x":"WORDS"}}}})");
        // Starts with a real code, so a check of the first letters would let the rest through. A
        // short code such as MIA is logged, which makes length matter.
        QTest::newRow("long code") << QByteArray(R"({"aps":{"alert":{"action-loc-key":"BCA WORDS WORDS WORDS"}}})");
        QTest::newRow("board id as an object") << QByteArray(R"({"request":{"object":{"board":{"id":{"n":"WORDS"}}}}})");
        // The id is 75 characters long with the words at its end. A short id such as B-42 is
        // logged as it is, so being a string is not reason enough to log it.
        QTest::newRow("long board id") << QByteArray(R"({"request":{"object":{"board":{"id":")") + QByteArray(70, 'x') + "WORDS\"}}}}";
        QTest::newRow("other keys in request") << QByteArray(R"({"request":{"object":{"text":"WORDS"},"action":{"session_key":"WORDS"}}})");
        // Has no letters to search for, which is why the test also looks for these digits.
        QTest::newRow("session key as a number") << QByteArray(R"({"request":{"action":{"session_key":12345678}}})");
        QTest::newRow("id as an array") << QByteArray(R"({"id":["WORDS"]})");
    }
    void logFormOfAnyShapeHoldsNoWords()
    {
        QFETCH(QByteArray, json);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // Guards the row itself: a typing error in the JSON would otherwise give an empty object
        // and a test that passes for nothing.
        QVERIFY2(document.isObject(), json.constData());
        const QString logged = PZPushMessage::logDescription(document.object());
        QVERIFY2(!logged.contains("WORDS"), qPrintable(logged));
        QVERIFY2(!logged.contains("12345678"), qPrintable(logged));
        // Hiding parts must leave a well-formed JSON object, whatever shape came in.
        QVERIFY(QJsonDocument::fromJson(logged.toUtf8()).isObject());
    }

    // Covers both limits: a single argument over its own length, and several arguments that
    // together with the format could exceed the length of the whole text.
    void textFitsANotification_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("NUL inside") << QStringList{QStringLiteral("Ann") + QChar(0) + QStringLiteral("hidden tail"), "Plans"};
        QTest::newRow("one huge argument") << QStringList{"Ann", QString(1024 * 1024, u'x')};
        QTest::newRow("both long") << QStringList{QString(300, u'a'), QString(300, u'b')};
        QTest::newRow("controls") << QStringList{QStringLiteral("A\x1b[31mB"), "Plans"};
    }
    void textFitsANotification()
    {
        QFETCH(QStringList, arguments);
        const auto content = PZPushNotificationBuilder::build(payload("BCA", arguments));
        QVERIFY(content);
        QVERIFY(content->informativeText.size() <= PZPushTextFit::kMaxTextLength);
        QVERIFY(!content->informativeText.contains(QChar(0)));
        QVERIFY(!content->informativeText.contains(QChar(0x1b)));
        // The limit applies to the stored arguments too, not just to the finished text, so
        // handlers that read them get the short form.
        for (const QString& argument : content->arguments) {
            QVERIFY(argument.size() <= PZPushTextFit::kMaxArgumentLength);
            QVERIFY(!argument.contains(QChar(0)));
        }
        // The lists are compared by position, so cutting must neither drop nor reorder arguments.
        // An ellipsis is demanded just where the input was over the limit.
        for (int i = 0; i < arguments.size(); ++i) {
            if (arguments.at(i).size() > PZPushTextFit::kMaxArgumentLength)
                QVERIFY(content->arguments.at(i).endsWith(QChar(0x2026)));
        }
        // Nothing after a NUL is lost: it shows as a replacement mark.
        if (arguments.first().contains(QChar(0)))
            QVERIFY(content->informativeText.contains(QStringLiteral("Ann\uFFFDhidden tail")));
    }

    void cutNeverSplitsALetter_data()
    {
        QTest::addColumn<QString>("text");
        // Letters of two UTF-16 units, and a letter with a combining mark, across the cut.
        QTest::newRow("surrogate pairs") << QStringLiteral("\U0001F600").repeated(200);
        QTest::newRow("combining marks") << QStringLiteral("e\u0301").repeated(200);
        // One leading unit moves the pairs to odd positions. A cut after 5 units splits a pair in
        // the first row, where pairs start at 0, 2, 4, but not here, where they start at 1, 3, 5;
        // after 4 units it is the reverse. Together the rows catch a split wherever the limit
        // falls.
        QTest::newRow("odd start") << QStringLiteral("x") + QStringLiteral("\U0001F600").repeated(200);
    }
    void cutNeverSplitsALetter()
    {
        QFETCH(QString, text);
        const QString cut = PZPushTextFit::fitArgument(text);
        // The ellipsis counts towards the limit, so at most one unit less than the limit is left
        // for the original text.
        QVERIFY(cut.size() <= PZPushTextFit::kMaxArgumentLength);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        // Takes off the ellipsis, a single UTF-16 unit, so that the rest can be compared with the
        // start of the input.
        const QString kept = cut.chopped(1);
        QVERIFY(text.startsWith(kept));
        // Grapheme boundaries cover both cases at once: they lie neither between the halves of a
        // surrogate pair nor between a letter and its combining mark.
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
        letters.setPosition(kept.size());
        QVERIFY(letters.isAtBoundary());
    }
};

// Needs no display: the tests create no windows, so a core application is enough.
QTEST_GUILESS_MAIN(tst_PZPushNotificationBuilder)
#include "tst_PZPushNotificationBuilder.moc"
