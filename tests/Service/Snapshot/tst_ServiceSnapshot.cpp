// The user's list in pages against ravelo-service running as a process: every
// binder once, each answer far under a client's message bound, the one-answer
// form beside it (refused for a list too long for one), and the page size checked.
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Shared by all accounts made here, so any of them can be signed in with it.
const QString kPassword = QStringLiteral("pages pass 7");

// Lets a call's arguments be written inline as pairs. If a key is repeated, the later value wins.
QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// Size in bytes of the compact JSON text, written again from the parsed object; the envelope of
// the wire is not counted.
qsizetype textSize(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).size();
}
}

// initTestCase fills one account with a known list of 2401 binders, 2400 seeded and one shared by
// another user. The tests then only read that list; the one that needs a longer list makes its own
// account, so the count holds in any order of tests.
class tst_ServiceSnapshot : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    QString m_email = QStringLiteral("many@example.test");
    QString m_user;
    QString m_other;
    // Belongs to the other account with m_user as a member, the one binder in the list that m_user
    // does not own.
    QString m_shared;

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        m_service = std::make_unique<ServiceProcess>(m_data.path());
        QVERIFY(m_service->start());
        QVERIFY(m_driver.connectTo(m_service->port()));
        m_user = m_driver
                     .result(QStringLiteral("driver.createAccount"),
                             args({{"email", m_email}, {"password", kPassword}, {"first_name", QStringLiteral("Many")}, {"last_name", QStringLiteral("Binders")}}))
                     .value("user_id")
                     .toString();
        m_other = m_driver
                      .result(QStringLiteral("driver.createAccount"),
                              args({{"email", QStringLiteral("other@example.test")}, {"password", kPassword}, {"first_name", QStringLiteral("Other")}, {"last_name", QStringLiteral("One")}}))
                      .value("user_id")
                      .toString();
        // A failed creation leaves an empty id, which is caught here before it is used as an
        // argument.
        QVERIFY(!m_user.isEmpty() && !m_other.isEmpty());
        const QJsonObject seeded = m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", m_user}, {"name", QStringLiteral("Seeded")}, {"count", 2400}}));
        QCOMPARE(seeded.value("code").toInt(-1), 0);
        QCOMPARE(seeded.value("result").toObject().value("created").toInt(), 2400);
        // The other's binders and a deleted one stay out of the list.
        m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", m_other}, {"count", 30}}));
        // This one does belong in the user's list and makes the total 2401.
        m_shared = m_driver.result(QStringLiteral("driver.createBoard"), args({{"user_id", m_other}, {"name", QStringLiteral("Shared")}, {"member_ids", QJsonArray{m_user}}}))
                       .value("board_id")
                       .toString();
        const QString gone = m_driver.result(QStringLiteral("driver.createBoard"), args({{"user_id", m_user}, {"name", QStringLiteral("Gone")}}))
                                 .value("board_id")
                                 .toString();
        QCOMPARE(m_driver.call(QStringLiteral("driver.deleteBoard"), args({{"board_id", gone}})).value("code").toInt(-1), 0);
        // The single contact that the first page has to bring along.
        m_driver.call(QStringLiteral("driver.putContact"), args({{"user_id", m_user}, {"id", m_other}, {"name", QStringLiteral("Other One")}, {"email", QStringLiteral("other@example.test")}}));
    }

    void pagesListEveryBinderOnce_data()
    {
        QTest::addColumn<int>("size");
        // 2401 is 7 times 343, so this row also ends on an exactly full page if no page is cut
        // short.
        QTest::newRow("small pages") << 7;
        QTest::newRow("client's pages") << 500;
        QTest::newRow("largest pages") << 1000;
    }
    void pagesListEveryBinderOnce()
    {
        QFETCH(int, size);
        WireClient client;
        QVERIFY(client.connectTo(m_service->port()));
        QVERIFY(client.signIn(m_email, kPassword));

        // Without a size the service answers with the whole list at once. That set is the
        // yardstick for the pages, after its own count has been checked.
        const QJsonObject whole = client.call(QStringLiteral("board.snapshot")).value("result").toObject();
        QSet<QString> expected;
        for (const QJsonValue& b : whole.value("boards").toArray())
            expected.insert(b.toObject().value("id").toString());
        QCOMPARE(expected.size(), 2401);
        QVERIFY(expected.contains(m_shared));

        QSet<QString> seen;
        QString after;
        int pages = 0;
        // The bound stops a "next" that never runs out. It lies well above the 343 pages that the
        // smallest size needs.
        while (pages < 2000) {
            QJsonObject a = args({{"size", size}});
            // The first request has no "after"; each later one passes on the "next" of the page
            // before.
            if (!after.isEmpty())
                a.insert("after", after);
            const QJsonObject answer = client.call(QStringLiteral("board.snapshot"), a);
            QCOMPARE(answer.value("code").toInt(-1), 0);
            ++pages;
            // Far under the 4 MiB a client takes in one message.
            QVERIFY2(textSize(answer) < 768 * 1024, qPrintable(QString::number(textSize(answer))));
            const QJsonObject page = answer.value("result").toObject();
            const QJsonArray boards = page.value("boards").toArray();
            // A page may hold fewer binders than asked for, since it can also end at its size
            // budget.
            QVERIFY(boards.size() <= size);
            for (const QJsonValue& b : boards) {
                const QString id = b.toObject().value("id").toString();
                QVERIFY2(!seen.contains(id), qPrintable(id));
                seen.insert(id);
            }
            // Contacts and teams come once, with the first page.
            QCOMPARE(page.contains("contacts"), after.isEmpty());
            if (after.isEmpty())
                QCOMPARE(page.value("contacts").toArray().size(), 1);
            after = page.value("next").toString();
            if (after.isEmpty())
                break;
            // A page that promises more must itself bring something, otherwise the walk would not
            // advance.
            QVERIFY(!boards.isEmpty());
        }
        // Equal sets mean that nothing is missing and nothing foreign slipped in; duplicates were
        // caught on the way.
        QCOMPARE(seen, expected);
        // The division rounds up: size 500 gives 2900 / 500 = 5 pages at least. More are allowed,
        // because the budget may shorten pages.
        QVERIFY(pages >= (2401 + size - 1) / size);
    }

    void aPageEndsAtItsSizeBudget()
    {
        WireClient client;
        QVERIFY(client.connectTo(m_service->port()));
        QVERIFY(client.signIn(m_email, kPassword));
        const QJsonObject page = client.call(QStringLiteral("board.snapshot"), args({{"size", 1000}})).value("result").toObject();
        // Takes the first binder as the measure for the rest, which were nearly all seeded by one
        // call.
        const qsizetype each = textSize(page.value("boards").toArray().first().toObject());
        const qsizetype budget = 512 * 1024;
        // Only when a thousand binders would pass the budget does this show it.
        QVERIFY(each * 1000 > budget);
        QVERIFY(page.value("boards").toArray().size() < 1000);
        // The cut page must say where to go on, or the remaining binders would be lost to the
        // client.
        QVERIFY(!page.value("next").toString().isEmpty());
    }

    // A list too long for one answer is refused whole, and still read in pages.
    void theWholeListInOneAnswerIsBounded()
    {
        // Its own account, so that the thousands of binders added here do not change the list the
        // other tests count.
        const QString email = QStringLiteral("longer@example.test");
        const QString user = m_driver
                                 .result(QStringLiteral("driver.createAccount"),
                                         args({{"email", email}, {"password", kPassword}, {"first_name", QStringLiteral("Longer")}, {"last_name", QStringLiteral("List")}}))
                                 .value("user_id")
                                 .toString();
        QVERIFY(!user.isEmpty());
        // One binder comes first so that its real size can be measured; the number needed for the
        // bound follows from it.
        QCOMPARE(m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", user}, {"count", 1}})).value("code").toInt(-1), 0);
        WireClient client;
        QVERIFY(client.connectTo(m_service->port()));
        QVERIFY(client.signIn(email, kPassword));
        const qsizetype each = textSize(client.call(QStringLiteral("board.snapshot"), args({{"size", 1}})).value("result").toObject().value("boards").toArray().first().toObject());
        // Enough binders for more than 4 MiB of them.
        const qsizetype wholeBound = 4 * 1024 * 1024;
        // At 600 bytes each, for example, 4194304 / 600 gives 6990, and 500 more make 7490 binders
        // or about 4.5 million bytes. The extra also covers the rounding down.
        const int count = int(wholeBound / each) + 500;
        QCOMPARE(m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", user}, {"count", count}})).value("code").toInt(-1), 0);

        const QJsonObject whole = client.call(QStringLiteral("board.snapshot"));
        QCOMPARE(whole.value("code").toInt(-1), 413);
        // Refused as a whole: no shortened list that a client could take for the complete one.
        QVERIFY(!whole.contains("result"));
        int listed = 0;
        QString after;
        // Bounded like the other walk, so a faulty "next" ends in a wrong count instead of an
        // endless loop.
        for (int pages = 0; pages < 1000; ++pages) {
            QJsonObject a = args({{"size", 1000}});
            if (!after.isEmpty())
                a.insert("after", after);
            const QJsonObject page = client.call(QStringLiteral("board.snapshot"), a).value("result").toObject();
            listed += int(page.value("boards").toArray().size());
            after = page.value("next").toString();
            if (after.isEmpty())
                break;
        }
        // The one added is the binder seeded first for measuring.
        QCOMPARE(listed, count + 1);
    }

    void badPageArguments_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::newRow("zero") << args({{"size", 0}});
        // One above the largest size allowed; 1000 itself is accepted in the tests above.
        QTest::newRow("too many") << args({{"size", 1001}});
        // A number, but not a whole one: it must be refused, not rounded.
        QTest::newRow("fraction") << args({{"size", 2.5}});
        // Text that looks like a number is not converted.
        QTest::newRow("text") << args({{"size", QStringLiteral("5")}});
        // The size is valid here, so the refusal has to come from "after", which must be text.
        QTest::newRow("after a number") << args({{"size", 5}, {"after", 12}});
    }
    void badPageArguments()
    {
        QFETCH(QJsonObject, a);
        WireClient client;
        QVERIFY(client.connectTo(m_service->port()));
        QVERIFY(client.signIn(m_email, kPassword));
        // The client is signed in, so the 400 is about the arguments and not about a missing
        // session.
        QCOMPARE(client.call(QStringLiteral("board.snapshot"), a).value("code").toInt(-1), 400);
    }

    void seedingChecksItsArguments()
    {
        // Asking for no binders at all counts as a bad argument, so a test cannot seed nothing by
        // mistake and go on.
        QCOMPARE(m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", m_user}, {"count", 0}})).value("code").toInt(-1), 400);
        // For an unknown user the exact code is left open; it just must not be 0.
        QVERIFY(m_driver.call(QStringLiteral("driver.seedBoards"), args({{"user_id", QStringLiteral("nobody")}, {"count", 3}})).value("code").toInt(-1) != 0);
    }
};

QTEST_MAIN(tst_ServiceSnapshot)
#include "tst_ServiceSnapshot.moc"
