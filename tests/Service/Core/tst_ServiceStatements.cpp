// Statements the service's database keeps prepared between runs: each run
// binds its own values, a text read again while its first run is still being
// read gets rows of its own, a finished run holds no lock, and the kept
// statements stay few.
#include "service/Wire/ServiceLog.h"
#include "service/Stores/ServiceDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kInsert = QStringLiteral("INSERT INTO connection_events (user_id, kind, at_ms) VALUES (?, ?, ?)");
const QString kKindsOf = QStringLiteral("SELECT kind FROM connection_events WHERE user_id = ? ORDER BY id");

QStringList kindsOf(ServiceDatabase& db, const QString& userId)
{
    QStringList kinds;
    ServiceQuery q = db.run(kKindsOf, {userId});
    while (q.next())
        kinds.append(q.value(0).toString());
    return kinds;
}
}  // namespace

class tst_ServiceStatements : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceDatabase> m_db;

private slots:
    void initTestCase() { ServiceLog::setQuiet(true); }
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("s.sqlite")));
        m_db = std::make_unique<ServiceDatabase>();
        QVERIFY(m_db->open(m_dir.filePath(QStringLiteral("s.sqlite"))));
        for (int i = 0; i < 3; ++i) {
            for (const QString& user : {QStringLiteral("ann"), QStringLiteral("bob")}) {
                bool ok = false;
                m_db->run(kInsert, {user, QStringLiteral("%1-%2").arg(user).arg(i), i}, &ok);
                QVERIFY(ok);
            }
        }
    }
    void cleanup() { m_db.reset(); }

    void everyRunBindsItsOwnValues()
    {
        QCOMPARE(kindsOf(*m_db, QStringLiteral("ann")), QStringList({"ann-0", "ann-1", "ann-2"}));
        QCOMPARE(kindsOf(*m_db, QStringLiteral("bob")), QStringList({"bob-0", "bob-1", "bob-2"}));
        QCOMPARE(kindsOf(*m_db, QStringLiteral("carl")), QStringList());
        bool ok = false;
        ServiceQuery changed = m_db->run(QStringLiteral("UPDATE connection_events SET kind = ? WHERE user_id = ?"), {"x", "bob"}, &ok);
        QVERIFY(ok);
        QCOMPARE(changed.numRowsAffected(), 3);
        ServiceQuery none = m_db->run(QStringLiteral("UPDATE connection_events SET kind = ? WHERE user_id = ?"), {"x", "carl"}, &ok);
        QVERIFY(ok);
        QCOMPARE(none.numRowsAffected(), 0);
    }

    // The same text run while its earlier run is still being read, as a store
    // that looks something up for every row it reads does.
    void aTextReadWhileItRunsAgainKeepsItsRows()
    {
        QStringList outer;
        QStringList inner;
        ServiceQuery q = m_db->run(kKindsOf, {QStringLiteral("ann")});
        while (q.next()) {
            outer.append(q.value(0).toString());
            inner += kindsOf(*m_db, QStringLiteral("bob"));
        }
        QCOMPARE(outer, QStringList({"ann-0", "ann-1", "ann-2"}));
        QCOMPARE(inner.size(), 9);
        QCOMPARE(inner.first(), QStringLiteral("bob-0"));
        // Both runs are over: the kept statement serves the next one.
        QCOMPARE(kindsOf(*m_db, QStringLiteral("ann")).size(), 3);
    }

    // A run read only in part and then let go holds no read lock: another
    // connection can still fold the whole log back into the file.
    void aFinishedRunHoldsNoLock()
    {
        {
            ServiceQuery q = m_db->run(kKindsOf, {QStringLiteral("ann")});
            QVERIFY(q.next());
        }
        bool ok = false;
        m_db->run(kInsert, {QStringLiteral("ann"), QStringLiteral("later"), 9}, &ok);
        QVERIFY(ok);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(m_dir.filePath(QStringLiteral("s.sqlite")));
            QVERIFY(other.open());
            QSqlQuery checkpoint(other);
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0);  // not kept from it by a reader
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void keptStatementsStayFew()
    {
        const int texts = 2 * ServiceDatabase::kMaxKeptStatements;
        for (int i = 0; i < texts; ++i) {
            // The number is ours; each text differs from the others.
            ServiceQuery q = m_db->run(QStringLiteral("SELECT COUNT(*) + %1 FROM connection_events WHERE user_id = ?").arg(i), {"ann"});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 3 + i);
        }
        QVERIFY(m_db->keptStatements() <= ServiceDatabase::kMaxKeptStatements);
        QCOMPARE(kindsOf(*m_db, QStringLiteral("bob")).size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceStatements)
#include "tst_ServiceStatements.moc"
