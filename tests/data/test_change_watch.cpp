// The change watch on its own, as any listener of the board sees it: a commit made on another
// connection is announced (with what changed, where the engine says), the watcher's own writes
// are not, a server connection opened again is listened on again with one change for the gap,
// and between ticks the watch reads only when the board lets it.
#include "data/change_watch.h"
#include "data/connection.h"
#include "schema/schema.h"
#include "suite_db.h"
#include "support/test_util.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace rv;

namespace {

class ChangeWatchTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<test::SuiteDb>(GetParam());
        schema::Ensure(data::gCN()); // the change triggers announce on the board channel
        ASSERT_TRUE(data::ConnectADO(m_db->connString(), m_other));
        data::SetDBType(&m_other, m_db->connString());
    }
    void TearDown() override
    {
        m_other.close();
        m_db.reset();
        test::RvTest::TearDown();
    }
    // The board's ticks until the watch has said something, or a while has passed.
    static void tickFor(data::ChangeWatch &watch, QSignalSpy &spy, int ticks)
    {
        for (int i = 0; i < ticks && spy.isEmpty(); ++i) {
            watch.tick();
            QTest::qWait(20);
        }
    }
    bool postgres() const { return GetParam() == "pg"; }

    std::unique_ptr<test::SuiteDb> m_db;
    data::Connection m_other;
};

TEST_P(ChangeWatchTest, AnotherConnectionsCommitIsOneChangeAndTheWatchersOwnIsNone)
{
    data::ChangeWatch watch([] { return data::ChangeWatch::Gate::Read; });
    QSignalSpy spy(&watch, &data::ChangeWatch::changed);
    tickFor(watch, spy, 5); // the first tick listens (or reads the version) and finds nothing
    ASSERT_TRUE(spy.isEmpty());

    struct Case {
        const char *what;
        bool ours; // written on the watcher's own connection
        const char *sql;
        const char *payload; // what a server names; nullptr where nothing is announced
    } cases[] = {
        {"a table added elsewhere", false,
         "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 9, 'T9', 4, '', 0)",
         "TblInfo"},
        {"the watcher's own table", true,
         "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 8, 'T8', 4, '', 0)",
         nullptr},
        {"a table renamed elsewhere", false, "Update TblInfo Set TblName = 'T9X' Where AreaNo = 1 And TblNo = 9",
         "TblInfo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spy.clear();
        (c.ours ? data::gCN() : m_other).Execute(QString::fromLatin1(c.sql));
        tickFor(watch, spy, c.ours ? 10 : 100);
        if (c.ours) {
            EXPECT_TRUE(spy.isEmpty()) << "the watcher's own commit refreshes through its command";
            continue;
        }
        ASSERT_FALSE(spy.isEmpty()) << "another connection's commit must be heard";
        EXPECT_EQ(spy.first().at(0).toString(), postgres() ? QString::fromLatin1(c.payload) : QString());
        // One commit, one change: the next ticks find nothing more.
        spy.clear();
        tickFor(watch, spy, 5);
        EXPECT_TRUE(spy.isEmpty());
    }
}

TEST_P(ChangeWatchTest, AReopenedConnectionIsListenedOnAgainAndTheGapIsOneChange)
{
    if (!postgres())
        GTEST_SKIP() << "SQLite has nothing to listen on: the file's version is read at every tick";
    data::ChangeWatch watch([] { return data::ChangeWatch::Gate::Read; });
    QSignalSpy spy(&watch, &data::ChangeWatch::changed);
    tickFor(watch, spy, 3);
    ASSERT_TRUE(spy.isEmpty());
    // The connection goes and comes back, as after a lost server: the new one listens on nothing.
    data::gCN().close();
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), data::gCN()));
    data::SetDBType(&data::gCN(), m_db->connString());
    // Written while the watcher had no connection of its own listening.
    m_other.Execute(QStringLiteral(
        "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 7, 'T7', 4, '', 0)"));
    tickFor(watch, spy, 100);
    ASSERT_FALSE(spy.isEmpty()) << "what changed while the watcher was not listening";
    // And it listens on the new connection: a later change is heard too.
    spy.clear();
    tickFor(watch, spy, 5);
    spy.clear();
    m_other.Execute(QStringLiteral("Update TblInfo Set TblName = 'T7X' Where AreaNo = 1 And TblNo = 7"));
    tickFor(watch, spy, 100);
    EXPECT_FALSE(spy.isEmpty());
}

TEST_P(ChangeWatchTest, BetweenTicksTheWatchReadsOnlyWhenTheBoardLetsIt)
{
    if (postgres())
        GTEST_SKIP() << "a server announces its changes itself; only SQLite reads between ticks";
    auto gate = data::ChangeWatch::Gate::Read;
    data::ChangeWatch watch([&gate] { return gate; });
    QSignalSpy spy(&watch, &data::ChangeWatch::changed);
    watch.tick(); // the file's events are watched from here on
    ASSERT_FALSE(watch.pollingForChanges()) << "a local file sends its events";
    gate = data::ChangeWatch::Gate::Later;
    m_other.Execute(QStringLiteral(
        "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 6, 'T6', 4, '', 0)"));
    QTest::qWait(400);
    EXPECT_TRUE(spy.isEmpty()) << "held while the board is at its own work";
    gate = data::ChangeWatch::Gate::Read;
    EXPECT_TRUE(spy.wait(2000)) << "read once the board lets it, without a tick";
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeWatchTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
