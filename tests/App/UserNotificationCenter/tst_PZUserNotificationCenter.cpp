// Push messages shown through a notification server of our own on a private
// bus, and what a click, a button or a reply on them reaches.
#include "Push/PZPushMessageCodeTable.h"
#include "App/PZUserNotificationCenter.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Platform/UserNotificationCenter.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/PrivateBus.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

namespace {

// Four arguments cover the longest minimum in the table, and they are all different, so a body
// shows which positions were used.
const QStringList kArgs{"Ann", "Design review", "Tuesday", "Bob"};

// Builds a push message with all the ids a handler may need, whatever the code. The expected calls
// trace back to it: SK-1 for a meet, B-42 for a board, and 17 for a sequence, the part of the id
// 17_3 before the underscore.
QJsonObject payload(const QString& code, const QStringList& arguments, const QString& body = QString())
{
    QJsonObject alert{{"action-loc-key", code},
                      {"loc-key", PZPushMessageCodeTable::textKeyForCode(code)},
                      {"loc-args", QJsonArray::fromStringList(arguments)}};
    // Only a null body is left out; an empty one that isn't null would be sent.
    if (!body.isNull())
        alert.insert("body", body);
    return QJsonObject{
        {"aps", QJsonObject{{"alert", alert}}},
        {"request", QJsonObject{{"action", QJsonObject{{"session_key", "SK-1"}}}, {"object", QJsonObject{{"board", QJsonObject{{"id", "B-42"}}}}}}},
        {"id", "17_3"},
    };
}

// Writes each delegate call into one list as name:argument. Since all the calls share it, a
// comparison checks their order too, such as requestJoin before join.
struct Calls : PZUserNotificationCenterDelegate {
    QStringList calls;
    void userNotificationCenterOpenConversationWithBoardId(PZUserNotificationCenter*, const QString& id) override
    {
        calls << "open:" + id;
    }
    void userNotificationCenterTypeinTextForBoardId(PZUserNotificationCenter*, const QString& text,
                                                    const QString& id) override
    {
        calls << "typein:" + text + ":" + id;
    }
    void userNotificationCenterOpenConversationWithBoardSquence(PZUserNotificationCenter*, const QString& s) override
    {
        calls << "sequence:" + s;
    }
    void userNotificationCenterRequestJoinMeet(PZUserNotificationCenter*, const QString& key) override
    {
        calls << "requestJoin:" + key;
    }
    void userNotificationCenterJoinMeet(PZUserNotificationCenter*, const QString& key) override
    {
        calls << "join:" + key;
    }
    void userNotificationCenterAcceptBoardWithId(PZUserNotificationCenter*, const QString& id) override
    {
        calls << "accept:" + id;
    }
    void userNotificationCenterDeclineBoardWithId(PZUserNotificationCenter*, const QString& id) override
    {
        calls << "decline:" + id;
    }
};

}  // namespace

// Both ends of the conversation live in this process: PZUserNotificationCenter sends through the
// platform's center over a private bus to the fake server, whose signals come back the same way to
// m_delegate. Every answer therefore needs a turn of the event loop, and the helpers wait for it
// instead of reading results at once.
class tst_PZUserNotificationCenter : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<UserNotificationCenter> m_platform;
    std::unique_ptr<PZUserNotificationCenter> m_center;
    Calls m_delegate;
    QStringList m_alerts;
    QList<QStringList> m_alertButtons;
    // What the alert runner answers: 1000 stands for the first button and 1001 for the second. Any
    // other value chooses neither.
    qint64 m_alertAnswer = 1000;

    // Not part of init, because the capabilities differ between cases. Each case calls it before
    // its first delivery, and by then the client side already exists.
    void start(const QStringList& capabilities = FakeNotificationServer::fullCapabilities())
    {
        m_server = std::make_unique<FakeNotificationServer>(m_bus->connect("server"), capabilities);
        QVERIFY(m_server->start());
    }
    // Delivers, and waits until the server shows it (or shows nothing).
    bool deliver(const QJsonObject& message)
    {
        // Counted before sending, so a notification shown earlier in the case doesn't pass for the
        // new one.
        const int before = int(m_server->shown().size());
        m_center->deliverNotification(message);
        return QTest::qWaitFor([&] { return m_server->shown().size() > before; }, 3000);
    }
    // Plays the server's signal for a click and waits for the application's request to close that
    // notification. The cases read m_delegate straight afterwards, so the handler must have run by
    // the time the close arrives. The key default means a click on the body, any other key a
    // button.
    void click(uint id, const QString& key = QStringLiteral("default"))
    {
        const int closes = int(m_server->closeCalls().size());
        m_server->invokeAction(id, key);
        QVERIFY(QTest::qWaitFor([&] { return m_server->closeCalls().size() > closes; }, 3000));
    }

private slots:
    // Runs before every case and every data row, so no notification, handler or recorded call
    // carries over. The bus must be up before the client connects to it.
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QString error;
        QVERIFY2(m_bus->start(&error), qPrintable(error));
        m_platform = std::make_unique<UserNotificationCenter>(m_bus->connect("client"));
        m_center = std::make_unique<PZUserNotificationCenter>(m_platform.get());
        // Assigning a fresh object empties the list but keeps its address, which the center is
        // given on the next line.
        m_delegate = Calls();
        m_center->setDelegate(&m_delegate);
        m_alerts.clear();
        m_alertButtons.clear();
        m_alertAnswer = 1000;
        // Replaces the modal alert, which would wait for a user. The answer is read when the alert
        // runs, so a case may set m_alertAnswer after init. Each alert is kept as
        // message|informative|style.
        m_center->setAlertRunner([this](const QString& message, const QString& informative, quint64 style,
                                        const QStringList& buttons) {
            m_alerts << message + "|" + informative + "|" + QString::number(style);
            m_alertButtons << buttons;
            return m_alertAnswer;
        });
    }
    void cleanup()
    {
        // Taken down from the top: the center works on a plain pointer to the platform's center,
        // and the bus goes last because the client and the server are both connected to it.
        m_center.reset();
        m_platform.reset();
        m_server.reset();
        m_bus.reset();
    }

    void eachCodeGivesItsBodyButtonAndHandler_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("minimum");
        // Positions in kArgs that the text shows. For TCRA, {0, 2} means that Ann and Tuesday
        // appear and Design review doesn't, although the code needs three arguments.
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");  // after a click, in order
        QTest::addColumn<bool>("enough");

        const QStringList open{"open:B-42"};
        // The sequence number is cut from the message's id, so 17_3 gives 17.
        const QStringList todo{"sequence:17"};
        const QStringList none;
        // Accepting goes through the alert, whose answer is 1000 unless a case changes it.
        const QStringList accept{"accept:B-42"};
        struct Row {
            const char* code;
            int minimum;
            QList<int> shown;
            const char* button;
            QStringList calls;
        };
        const QList<Row> rows{
            {"MIA", 1, {0}, "action-button", {"requestJoin:SK-1", "join:SK-1"}},
            {"MVA", 3, {0, 1, 2}, "", accept},
            {"MCA", 3, {1, 2}, "", none},
            {"MUA", 3, {1, 2}, "", none},
            {"MAA", 3, {0, 1, 2}, "", none},
            {"BIA", 2, {0, 1}, "", accept},
            {"CIA", 1, {0}, "", none},
            {"TIA", 1, {0}, "", none},
            {"BDA", 2, {0, 1}, "", none},
            {"BEA", 2, {0, 1}, "", open},
            {"CDA", 1, {0}, "", none},
            {"TCRA", 3, {0, 2}, "", todo},
            {"TUPA", 3, {0, 2}, "", todo},
            {"TASA", 4, {0, 2, 3}, "", todo},
            {"TDDA", 3, {0, 2}, "", todo},
            {"TCPA", 3, {0, 2}, "", todo},
            {"TCMA", 3, {0, 2}, "", todo},
            {"TATA", 3, {0, 2}, "", todo},
            {"TRMA", 3, {1}, "", todo},
            {"TRPA", 3, {0, 2}, "", todo},
            {"TDAA", 3, {1}, "", todo},
            {"TDLA", 3, {0, 2}, "", todo},
            {"BJA", 2, {0, 1}, "", open},
            {"BLA", 2, {0, 1}, "", open},
            {"CLA", 1, {0}, "", none},
            {"CJA", 1, {0}, "", none},
            {"BCA", 2, {0, 1}, "inline-reply", open},
            {"BAA", 2, {0, 1}, "", open},
            {"BFA", 2, {0, 1}, "", open},
            {"BFDA", 2, {0, 1}, "", open},
            {"BPA", 2, {0, 1}, "", open},
            {"BVA", 2, {0, 1}, "", open},
            {"BMA", 2, {0, 1}, "", open},
            {"BNA", 2, {0, 1}, "", open},
            {"PA", 2, {0, 1}, "", open},
            {"PDA", 2, {0, 1}, "", open},
            {"PCA", 2, {0, 1}, "", open},
            {"PAA", 2, {0, 1}, "", open},
        };
        // Catches a row lost or added by mistake; with two variants for each code the table makes
        // 76 runs.
        QCOMPARE(rows.size(), 38);
        for (const Row& row : rows) {
            // With one argument too few the body stays empty, but the button and the calls after a
            // click are the same.
            for (bool enough : {true, false}) {
                QTest::addRow("%s %s", row.code, enough ? "enough" : "too few")
                    << row.code << row.minimum << row.shown << row.button << row.calls << enough;
            }
        }
    }
    void eachCodeGivesItsBodyButtonAndHandler()
    {
        QFETCH(QString, code);
        QFETCH(int, minimum);
        QFETCH(QList<int>, shown);
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        QFETCH(bool, enough);
        start();
        // The short variant sends one less than the minimum: TASA gets three arguments instead of
        // four, and MIA gets none.
        QVERIFY(deliver(payload(code, kArgs.mid(0, enough ? minimum : minimum - 1))));
        const auto notification = m_server->last();
        QCOMPARE(notification.summary, localizedString("Ravelo"));
        if (enough) {
            QVariantList expected;
            // Only the shown arguments go to the format, in order: for TCRA that is Ann and
            // Tuesday, so the second placeholder takes the third argument.
            for (int index : shown)
                expected << kArgs.at(index);
            // This text comes from the same table and strings as the real one, so a wrong template
            // would pass the comparison. The loop over kArgs below checks the positions on their
            // own.
            const QString text = StringFormat::format(localizedString(PZPushMessageCodeTable::textKeyForCode(code)), expected);
            QCOMPARE(notification.body, text.toHtmlEscaped());
            for (int i = 0; i < kArgs.size(); ++i)
                QCOMPARE(notification.body.contains(kArgs.at(i)), shown.contains(i));
        } else {
            QCOMPARE(notification.body, QString());
        }
        // An empty name in the table means no button at all, not a button with an empty key.
        QCOMPARE(notification.buttonKeys(), button.isEmpty() ? QStringList{} : QStringList{button});
        if (code == QLatin1String("MIA"))
            QCOMPARE(notification.labelOf("action-button"), localizedString("join"));
        if (code == QLatin1String("BCA"))
            QCOMPARE(notification.hints.value("x-kde-reply-placeholder-text").toString(), localizedString("Send message..."));

        click(notification.id);
        QCOMPARE(m_delegate.calls, calls);
        QCOMPARE(m_server->closeCalls(), QList<uint>{notification.id});
        // A click uses up everything stored for the notification, including the reply handler that
        // BCA has besides its click handler.
        QVERIFY(m_center->deliverCompletionBlocks().isEmpty());
        QVERIFY(m_center->replyCompletionBlocks().isEmpty());
        // Only invitations raise an alert. The ending ||1 stands for an empty informative text and
        // style 1.
        if (!m_alerts.isEmpty()) {
            QCOMPARE(m_alerts.size(), 1);
            QVERIFY(m_alerts.first().endsWith("||1"));
            QCOMPARE(m_alertButtons.first(), (QStringList{localizedString("Accept"), localizedString("Decline")}));
        }
    }

    void invitationAlertAnswers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("MVA accept") << "MVA" << qint64(1000) << QStringList{"accept:B-42"};
        QTest::newRow("MVA decline") << "MVA" << qint64(1001) << QStringList{"decline:B-42"};
        QTest::newRow("BIA decline") << "BIA" << qint64(1001) << QStringList{"decline:B-42"};
        // An alert that ends with neither button is no decision, so neither accept nor decline is
        // called.
        QTest::newRow("BIA closed otherwise") << "BIA" << qint64(0) << QStringList{};
    }
    void invitationAlertAnswers()
    {
        QFETCH(QString, code);
        QFETCH(qint64, answer);
        QFETCH(QStringList, calls);
        start();
        // Has to be set before the click, as the alert runs while the click is handled.
        m_alertAnswer = answer;
        // MVA needs three arguments and BIA two; one to spare does no harm.
        QVERIFY(deliver(payload(code, kArgs.mid(0, 3))));
        click(m_server->last().id);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY(m_alerts.first().startsWith("Ann "));
        QCOMPARE(m_delegate.calls, calls);
    }

    void unknownCodesShowNothing_data()
    {
        QTest::addColumn<QJsonObject>("message");
        // Codes match exactly: neither a different case nor a trailing blank is forgiven.
        QTest::newRow("lower case") << payload("bja", kArgs);
        QTest::newRow("trailing blank") << payload("BJA ", kArgs);
        QTest::newRow("not a code") << payload("XXA", kArgs);
        QTest::newRow("no aps") << QJsonObject{{"request", QJsonObject{}}};
    }
    void unknownCodesShowNothing()
    {
        QFETCH(QJsonObject, message);
        start();
        // Sent without the helper, which would wait its full three seconds for something that must
        // not appear.
        m_center->deliverNotification(message);
        QVERIFY(deliver(payload("CIA", kArgs)));  // the next one is shown alone
        QCOMPARE(m_server->shown().size(), 1);
        // CIA has no action on a click, so it stores no handler although it is still on show.
        QVERIFY(m_center->deliverCompletionBlocks().isEmpty());
        QVERIFY(m_center->replyCompletionBlocks().isEmpty());
        QVERIFY(m_delegate.calls.isEmpty());
    }

    void joinButtonJoinsTheMeet()
    {
        start();
        QVERIFY(deliver(payload("MIA", kArgs.mid(0, 1))));
        // The button leads to the same calls as a click on the body.
        click(m_server->last().id, "action-button");
        QCOMPARE(m_delegate.calls, (QStringList{"requestJoin:SK-1", "join:SK-1"}));
    }

    void replyOnAChatMessageIsTypedIn()
    {
        start();
        QVERIFY(deliver(payload("BCA", kArgs.mid(0, 3))));
        const uint id = m_server->last().id;
        // The %@ in the reply would be lost or replaced if the text were ever used as a format.
        m_server->reply(id, "On my way %@");
        QTRY_COMPARE(m_server->closeCalls(), QList<uint>{id});
        QCOMPARE(m_delegate.calls, QStringList{"typein:On my way %@:B-42"});
        // The click handler went with the reply.
        QVERIFY(m_center->deliverCompletionBlocks().isEmpty());
        // The reply has used the notification up, so a late click on it must reach nobody.
        m_server->invokeAction(id, "default");
        QTest::qWait(50);
        QCOMPARE(m_delegate.calls.size(), 1);
    }

    void serverWithoutActionsGetsNoButtonsAndAClickStillOpens()
    {
        // This server offers neither actions nor markup, so buttons, the reply field and escaping
        // all have to go.
        start({"body"});
        QVERIFY(deliver(payload("MIA", kArgs)));
        QVERIFY(m_server->last().buttonKeys().isEmpty());
        QVERIFY(deliver(payload("BCA", kArgs)));
        QVERIFY(m_server->last().buttonKeys().isEmpty());
        QVERIFY(!m_server->last().hints.contains("x-kde-reply-placeholder-text"));
        // Not escaped either: the server shows plain text.
        QVERIFY(deliver(payload("BJA", {"<b>Ann</b>", "Design & co"})));
        QVERIFY(m_server->last().body.contains("<b>Ann</b>"));
        QVERIFY(m_server->last().body.contains("Design & co"));
        click(m_server->last().id);
        // Only the last notification, BJA, was clicked. The requestJoin call comes from the mere
        // delivery of MIA, and its join would follow only on a click.
        QCOMPARE(m_delegate.calls, (QStringList{"requestJoin:SK-1", "open:B-42"}));
    }

    void argumentsShowLiterally()
    {
        start();
        // The first argument looks like placeholders and must not be expanded when the second is
        // filled in. The second carries markup, which is escaped because this server takes it.
        QVERIFY(deliver(payload("BJA", {"%2 %@ %1$@", "<i>Plans</i>"})));
        const QString body = m_server->last().body;
        QVERIFY2(body.contains("%2 %@ %1$@"), qPrintable(body));
        QVERIFY2(body.contains("&lt;i&gt;Plans&lt;/i&gt;"), qPrintable(body));
        QVERIFY(!body.contains("<i>"));
    }

    void silentModeOnlyDropsTheSound()
    {
        start();
        QVERIFY(deliver(payload("BJA", kArgs)));
        const auto loud = m_server->last();
        QVERIFY(!loud.hints.contains("suppress-sound"));
        // The setting is looked at on each delivery, so it changes the next notification and not
        // those already shown.
        m_center->setSlient(true);
        QVERIFY(deliver(payload("BJA", kArgs)));
        const auto quiet = m_server->last();
        QCOMPARE(quiet.hints.value("suppress-sound").toBool(), true);
        QCOMPARE(quiet.summary, loud.summary);
        QCOMPARE(quiet.body, loud.body);
        QCOMPARE(quiet.actions, loud.actions);
        // Neither notification was clicked, so both handlers are still waiting; a silent one keeps
        // its click action.
        QCOMPARE(m_center->deliverCompletionBlocks().size(), 2);
        m_center->setSlient(false);
        QVERIFY(deliver(payload("BJA", kArgs)));
        QVERIFY(!m_server->last().hints.contains("suppress-sound"));
    }

    void aNotificationActsOnce()
    {
        start();
        QVERIFY(deliver(payload("BJA", kArgs)));
        const uint id = m_server->last().id;
        m_server->invokeAction(id, "default");
        // Both signals are sent before the event loop turns, so the second is already on its way
        // when the first is handled. The handler has to be taken out on its first use for the
        // count to stay at one.
        m_server->invokeAction(id, "default");
        QTRY_COMPARE(m_server->closeCalls().size(), 1);
        QTest::qWait(50);
        QCOMPARE(m_delegate.calls, QStringList{"open:B-42"});
    }

    void clearingRemovesEverything()
    {
        start();
        QVERIFY(deliver(payload("BJA", kArgs)));
        QVERIFY(deliver(payload("BCA", kArgs)));
        QVERIFY(deliver(payload("TCRA", kArgs)));
        const auto shown = m_server->shown();
        QCOMPARE(m_center->deliverCompletionBlocks().size(), 3);
        // Of the three only BCA takes a reply, so there is one reply handler beside three click
        // handlers.
        QCOMPARE(m_center->replyCompletionBlocks().size(), 1);
        m_center->clearNotifications();
        // The handlers are gone as soon as the call returns, while the close requests still have
        // to cross the bus and are waited for.
        QVERIFY(m_center->deliverCompletionBlocks().isEmpty());
        QVERIFY(m_center->replyCompletionBlocks().isEmpty());
        QTRY_COMPARE(m_server->closeCalls().size(), 3);
        for (const auto& notification : shown)
            QVERIFY(m_server->closeCalls().contains(notification.id));
        // Even a click that was under way when the list was cleared finds no handler.
        m_server->invokeAction(shown.first().id, "default");
        QTest::qWait(50);
        QVERIFY(m_delegate.calls.isEmpty());
    }

    void dismissedNotificationKeepsItsHandlerUntilCleared()
    {
        start();
        QVERIFY(deliver(payload("BJA", kArgs)));
        // Reason 2 tells the client that the user dismissed the notification.
        m_server->close(m_server->last().id, 2);
        QTRY_VERIFY(m_platform->deliveredNotifications().isEmpty());
        // The platform's list and the center's handlers are separate: a dismissal empties the
        // first, and the handler stays until clearNotifications.
        QCOMPARE(m_center->deliverCompletionBlocks().size(), 1);
        m_center->clearNotifications();
        QVERIFY(m_center->deliverCompletionBlocks().isEmpty());
    }

    void withoutADelegateNothingBreaks()
    {
        start();
        m_center->setDelegate(nullptr);
        QVERIFY(deliver(payload("MIA", kArgs)));
        click(m_server->last().id);
        QVERIFY(deliver(payload("MVA", kArgs)));
        click(m_server->last().id);
        // The invitation still asks its question without a delegate, and the answer then goes
        // nowhere. MIA raises no alert, so there is just the one.
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY(m_delegate.calls.isEmpty());
    }
};

// No display is needed: the notifications go over the bus, and the alert is replaced in init.
QTEST_GUILESS_MAIN(tst_PZUserNotificationCenter)
#include "tst_PZUserNotificationCenter.moc"
