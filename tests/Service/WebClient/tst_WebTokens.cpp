// The web windows' tokens and the pages' tickets over their lifetimes: a
// token's hour and a ticket's minute reached on the clock they are handed,
// and what one session or user asks for against what others hold.
#include "service/Modules/WebSessionTickets.h"
#include "service/Modules/WebTokens.h"

#include <QtTest>

namespace {
// Base time in milliseconds. Each issue, find and take below is handed this value plus an offset,
// so no test sleeps or reads the real clock.
constexpr qint64 kStart = 1'700'000'000'000;
}

class tst_WebTokens : public QObject {
    Q_OBJECT
private slots:
    // The rows close in on the end of the lifetime: at 3,599,999 ms the token is still found, at
    // 3,600,000 ms it is gone. The end itself therefore counts as expired.
    void tokenLastsItsHour_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("found");
        QTest::newRow("at once") << qint64(0) << true;
        QTest::newRow("half an hour on") << WebTokens::kLifetimeMs / 2 << true;
        QTest::newRow("a moment before the hour") << WebTokens::kLifetimeMs - 1 << true;
        QTest::newRow("the hour") << WebTokens::kLifetimeMs << false;
        QTest::newRow("a day on") << qint64(24) * 60 * 60 * 1000 << false;
    }
    void tokenLastsItsHour()
    {
        QFETCH(qint64, after);
        QFETCH(bool, found);
        // The rows are derived from kLifetimeMs and would move along with it. This line pins the
        // constant to 3,600,000 ms, so a changed lifetime fails here instead of passing unnoticed.
        QCOMPARE(WebTokens::kLifetimeMs, qint64(60 * 60 * 1000));
        WebTokens tokens;
        const QString token = tokens.issue(QStringLiteral("U1"), QStringLiteral("session-1"), kStart);
        const std::optional<WebTokens::Held> held = tokens.find(token, kStart + after);
        QCOMPARE(held.has_value(), found);
        if (found) {
            QCOMPARE(held->userId, QStringLiteral("U1"));
            QCOMPARE(held->sessionToken, QStringLiteral("session-1"));
        }
    }

    // Same boundary as for tokens, on a minute: 59,999 ms after issue the ticket is taken, at
    // 60,000 ms it is refused.
    void ticketLastsItsMinute_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("found");
        QTest::newRow("at once") << qint64(0) << true;
        QTest::newRow("a moment before the minute") << WebSessionTickets::kLifetimeMs - 1 << true;
        QTest::newRow("the minute") << WebSessionTickets::kLifetimeMs << false;
        QTest::newRow("an hour on") << qint64(60) * 60 * 1000 << false;
    }
    void ticketLastsItsMinute()
    {
        QFETCH(qint64, after);
        QFETCH(bool, found);
        QCOMPARE(WebSessionTickets::kLifetimeMs, qint64(60 * 1000));
        WebSessionTickets tickets;
        const QString ticket = tickets.issue(QStringLiteral("U1"), QStringLiteral("session-1"), kStart);
        // Unlike find() on tokens, take() uses the ticket up, so the test keeps the result and
        // checks that instead of asking twice.
        const std::optional<WebSessionTickets::Held> held = tickets.take(ticket, kStart + after);
        QCOMPARE(held.has_value(), found);
        if (found)
            QCOMPARE(held->token, QStringLiteral("session-1"));
        // Good once, expired or not.
        QVERIFY(!tickets.take(ticket, kStart).has_value());
    }

    // A session holds one token: the next ends the one before, and only that.
    void newTokenEndsOnlyItsSessionsOld()
    {
        WebTokens tokens;
        const QString first = tokens.issue(QStringLiteral("U1"), QStringLiteral("s1"), kStart);
        const QString sibling = tokens.issue(QStringLiteral("U1"), QStringLiteral("s2"), kStart);
        const QString other = tokens.issue(QStringLiteral("U2"), QStringLiteral("s3"), kStart);
        // Same user and session as `first`, one second later. The lookups below all use this later
        // time, far inside the hour, so a missing token was replaced and did not expire.
        const QString second = tokens.issue(QStringLiteral("U1"), QStringLiteral("s1"), kStart + 1000);
        QVERIFY(!tokens.find(first, kStart + 1000).has_value());
        QVERIFY(tokens.find(second, kStart + 1000).has_value());
        QVERIFY(tokens.find(sibling, kStart + 1000).has_value());
        QVERIFY(tokens.find(other, kStart + 1000).has_value());
    }

    // However many sessions one user fills, another user's token stays.
    void oneUsersSessionsNeverEndAnothersToken()
    {
        WebTokens tokens;
        // Issued before the 5000 others, so it is the oldest token held. Dropping the oldest over
        // all users would lose it, while a limit per user leaves it alone.
        const QString owners = tokens.issue(QStringLiteral("owner"), QStringLiteral("owner-session"), kStart);
        QList<QString> attackers;
        for (int i = 0; i < 5000; ++i)
            attackers.append(tokens.issue(QStringLiteral("attacker"), QStringLiteral("a-%1").arg(i), kStart + i));
        // Five seconds after the start no token has reached its hour, so the ones missing below
        // went because of the per-user limit.
        const qint64 now = kStart + 5000;
        QVERIFY(tokens.find(owners, now).has_value());
        // The attacker keeps only the newest of its own.
        QVERIFY(!tokens.find(attackers.first(), now).has_value());
        QVERIFY(tokens.find(attackers.last(), now).has_value());
        // These two lines pin the exact edge of the limit. Were kMaxPerUser 10, index 4989 would
        // be the newest one dropped and index 4990 the oldest one kept.
        QVERIFY(!tokens.find(attackers.at(attackers.size() - WebTokens::kMaxPerUser - 1), now).has_value());
        QVERIFY(tokens.find(attackers.at(attackers.size() - WebTokens::kMaxPerUser), now).has_value());
    }

    // Tickets a session's pages left unused go by session, never another's.
    void unusedTicketsGoBySession()
    {
        WebSessionTickets tickets;
        const QString owners = tickets.issue(QStringLiteral("owner"), QStringLiteral("owner-session"), kStart);
        QList<QString> flood;
        // All 2000 tickets carry the same time, so which ones stay has to follow the order of
        // issue, not the clock.
        for (int i = 0; i < 2000; ++i)
            flood.append(tickets.issue(QStringLiteral("attacker"), QStringLiteral("attacker-session"), kStart + 1));
        QVERIFY(tickets.take(owners, kStart + 2).has_value());
        QVERIFY(!tickets.take(flood.first(), kStart + 2).has_value());
        QVERIFY(tickets.take(flood.last(), kStart + 2).has_value());
        // The oldest ticket still kept: with a limit of 10 this would be index 1990.
        QVERIFY(tickets.take(flood.at(flood.size() - WebSessionTickets::kMaxPerSession), kStart + 2).has_value());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_WebTokens)
#include "tst_WebTokens.moc"
