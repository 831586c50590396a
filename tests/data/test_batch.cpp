// Statements that travel together: each keeps its own text in the trace and its own answer, the
// batch costs one round trip, and a failure leaves nothing of the batch behind.
#include "app/error_trail.h"
#include "data/connection.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace rv;

namespace {

class BatchTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        m_sdb = std::make_unique<rv::test::ScratchDatabase>(GetParam());
        m_sdb->open(m_cn);
        m_cn.Execute(QStringLiteral("CREATE TABLE T (K varchar(10), N numeric(10,2), D timestamp, B int)"));
        m_cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 1.50, '2026-03-05 18:30:00', 1)"));
        m_cn.Execute(QStringLiteral("INSERT INTO T VALUES ('b', NULL, NULL, 2)"));
        m_cn.clearTrace();
    }
    QStringList keys()
    {
        QStringList out;
        const data::Recordset rs = m_cn.Open(QStringLiteral("SELECT K FROM T ORDER BY K"));
        for (const QStringList &r : rs.rows())
            out << r.value(0);
        return out;
    }
    std::unique_ptr<rv::test::ScratchDatabase> m_sdb;
    data::Connection m_cn;
};

TEST_P(BatchTest, AnswersInOrderInOneRoundTripEachStatementTraced)
{
    const QStringList statements{QStringLiteral("SELECT K, N, D FROM T ORDER BY K"),
                                 QStringLiteral("UPDATE T SET B = B + 10"),
                                 QStringLiteral("INSERT INTO T (K, B) VALUES ('c', 3)"),
                                 QStringLiteral("SELECT count(*) AS n FROM T WHERE B > 10")};
    const data::Recordset before = m_cn.Open(statements.first());
    m_cn.clearTrace();
    const QList<data::BatchAnswer> answers = m_cn.Batch(statements);
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(m_cn.trace(), statements);
    EXPECT_EQ(m_cn.roundTrips(), 1);
    for (qsizetype i = 0; i < statements.size(); ++i)
        EXPECT_EQ(m_cn.tripOf(i), 1) << i;

    // Values read as a statement alone reads them.
    EXPECT_EQ(answers[0].rows.fields(), before.fields());
    EXPECT_EQ(answers[0].rows.rows(), before.rows());
    EXPECT_EQ(answers[0].rows.value(0), QStringLiteral("a"));
    EXPECT_EQ(answers[1].affected, 2);
    EXPECT_EQ(answers[2].affected, 1);
    EXPECT_EQ(answers[3].rows.value(QStringLiteral("n")), QStringLiteral("2"))
        << "a statement sees what the ones before it did";
    m_cn.Open(statements.first());
    EXPECT_EQ(m_cn.roundTrips(), 2);
    EXPECT_EQ(m_cn.tripOf(4), 2);
}

// A batch fails as its first failing statement would alone, with that statement's text, and
// nothing of it stays: neither what ran before the failure nor what came after.
TEST_P(BatchTest, AFailureRaisesItsStatementAndLeavesNothing)
{
    struct Case {
        const char *name;
        bool inTransaction;
    } cases[] = {{"alone", false}, {"inside a transaction that then rolls back", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<data::Transaction> tx;
        if (c.inTransaction)
            tx = std::make_unique<data::Transaction>(m_cn);
        try {
            m_cn.Batch({QStringLiteral("INSERT INTO T (K, B) VALUES ('x', 9)"),
                        QStringLiteral("SELECT * FROM NoSuchTable"),
                        QStringLiteral("INSERT INTO T (K, B) VALUES ('y', 9)")});
            FAIL() << "no error raised";
        } catch (const app::RvError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuchTable"))) << e.description().toStdString();
            EXPECT_FALSE(e.linkLost());
        }
        tx.reset();
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // The connection takes the next statement as usual.
        const QList<data::BatchAnswer> next = m_cn.Batch(
            {QStringLiteral("SELECT K FROM T WHERE K = 'a'"), QStringLiteral("SELECT 1")});
        ASSERT_EQ(next.size(), 2);
        EXPECT_EQ(next[0].rows.value(0), QStringLiteral("a"));
    }
}

// What the trace counts for the connection's own ways: a statement is one round trip, a
// transaction's BEGIN (with the command's names) one and its COMMIT one.
TEST_P(BatchTest, RoundTripsOfPlainStatementsAndATransaction)
{
    m_cn.Open(QStringLiteral("SELECT K FROM T"));
    EXPECT_EQ(m_cn.roundTrips(), 1);
    {
        data::Transaction tx(m_cn, QStringLiteral("訂位"));
        m_cn.Execute(QStringLiteral("UPDATE T SET B = 3 WHERE K = 'a'"));
        tx.commit();
    }
    // A server takes the BEGIN with the first statement of the transaction.
    EXPECT_EQ(m_cn.roundTrips(), GetParam() == "pg" ? 3 : 4) << m_cn.trace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QSet<int>({m_cn.tripOf(0), m_cn.tripOf(1), m_cn.tripOf(2), m_cn.tripOf(3)}).size(),
              GetParam() == "pg" ? 3 : 4);
    if (GetParam() == "pg") {
        EXPECT_EQ(m_cn.tripOf(1), m_cn.tripOf(2)) << "BEGIN and the UPDATE together";
    }
}

// Reads sent ahead answer exactly as they would when asked, cost no round trip of their own, and
// never hide a write: any other statement drops what is left of them.
TEST_P(BatchTest, ReadsSentAheadAnswerAsAskedAndNeverHideAWrite)
{
    const QString a = QStringLiteral("SELECT K, N, D FROM T WHERE K = 'a'"),
                  count = QStringLiteral("SELECT count(*) FROM T");
    const QString missing = QStringLiteral("SELECT * FROM NoSuchTable");
    const data::Recordset aAlone = m_cn.Open(a), countAlone = m_cn.Open(count);
    m_cn.clearTrace();
    m_cn.prefetch({a, missing, count});
    const int sent = m_cn.roundTrips();
    EXPECT_EQ(sent, GetParam() == "pg" ? 1 : 0) << "a server only";
    EXPECT_EQ(m_cn.Open(count).rows(), countAlone.rows());
    EXPECT_EQ(m_cn.Open(a).rows(), aAlone.rows());
    EXPECT_EQ(m_cn.roundTrips(), sent + (GetParam() == "pg" ? 0 : 2));
    // The one that failed ahead fails when asked, as it would have.
    EXPECT_THROW(m_cn.Open(missing), app::RvError);

    m_cn.prefetch({count});
    m_cn.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('c', 3)"));
    EXPECT_EQ(m_cn.Open(count).value(0), QStringLiteral("3")) << "the write is seen";
    m_cn.prefetch({count});
    m_cn.Open(a);
    m_cn.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('d', 4)"));
    EXPECT_EQ(m_cn.Open(count).value(0), QStringLiteral("4")) << "dropped by another read, then a write";
    {
        m_cn.prefetch({count});
        data::Transaction tx(m_cn);
        m_cn.Execute(QStringLiteral("DELETE FROM T WHERE K = 'd'"));
        EXPECT_EQ(m_cn.Open(count).value(0), QStringLiteral("3")) << "inside a transaction";
    }
}

// What a command paints after its writes goes out with its COMMIT, and answers with what the
// commit made; a transaction that rolls back sends none of it.
TEST_P(BatchTest, ReadsWithTheCommitSeeItAndGoWithIt)
{
    const QString count = QStringLiteral("SELECT count(*) FROM T");
    const bool pg = GetParam() == "pg";
    {
        data::Transaction tx(m_cn);
        m_cn.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('c', 3)"));
        m_cn.Open(QStringLiteral("SELECT K FROM T WHERE K = 'c'"));
        m_cn.readAfterCommit({count});
        m_cn.clearTrace();
        tx.commit();
    }
    EXPECT_EQ(m_cn.Open(count).value(0), QStringLiteral("3"));
    EXPECT_EQ(m_cn.roundTrips(), pg ? 1 : 2) << m_cn.trace().join(QLatin1Char('\n')).toStdString();
    {
        data::Transaction tx(m_cn);
        m_cn.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('d', 4)"));
        m_cn.readAfterCommit({count});
    }
    m_cn.clearTrace();
    EXPECT_EQ(m_cn.Open(count).value(0), QStringLiteral("3")) << "rolled back";
    EXPECT_EQ(m_cn.roundTrips(), 1) << "asked for real";
    // A transaction that sent nothing costs nothing.
    m_cn.clearTrace();
    {
        data::Transaction tx(m_cn);
        tx.commit();
    }
    EXPECT_EQ(m_cn.roundTrips(), pg ? 0 : 2);
}

// An answer read ahead and left waiting (the board sat in a dialog, or on its timer) is never
// given for a later ask: what another workstation wrote since is read.
TEST_P(BatchTest, AnAnswerLeftWaitingIsNotGivenLater)
{
    const QString count = QStringLiteral("SELECT count(*) FROM T");
    data::Connection other;
    m_sdb->open(other);
    const struct {
        const char *name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"dropped by its reader", [&] { m_cn.dropAhead(); }},
        {"too old", [] { QThread::msleep(data::Connection::kAheadMs + 100); }},
    };
    int rows = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_cn.prefetch({count});
        other.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('o', 1)"));
        ++rows;
        c.meanwhile();
        EXPECT_EQ(m_cn.Open(count).value(0), QString::number(rows));
        m_cn.prefetch({count});
        c.meanwhile();
        m_cn.prefetch({count}); // asked ahead again: read anew, not kept
        other.Execute(QStringLiteral("INSERT INTO T (K, B) VALUES ('p', 1)"));
        ++rows;
        c.meanwhile();
        EXPECT_EQ(m_cn.Open(count).value(0), QString::number(rows));
    }
}

// A batch that waits on the server runs nothing else meanwhile: a timer or a key that comes while
// its statements are out waits for it. A long wait is told as a single statement's is.
TEST_P(BatchTest, NothingRunsWhileABatchIsOutAndALongWaitIsTold)
{
    if (GetParam() != "pg")
        GTEST_SKIP() << "a server's wait";
    QList<bool> notices;
    m_cn.setServerWaitNotice([&](bool waiting) { notices << waiting; });
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    const QList<data::BatchAnswer> answers = m_cn.Batch(
        {QStringLiteral("SELECT pg_sleep(3.3)"), QStringLiteral("SELECT 7 AS n")});
    EXPECT_FALSE(fired) << "the timer ran inside the batch";
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1].rows.value(0), QStringLiteral("7"));
    EXPECT_GE(notices.size(), 2);
    EXPECT_EQ(notices.value(0), true);
    EXPECT_EQ(notices.value(notices.size() - 1), false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

INSTANTIATE_TEST_SUITE_P(Db, BatchTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
