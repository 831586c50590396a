/*
 * Checks the loaders that fill a grid from query results, and the panel message that beeps. One
 * group hands ready-made record sets to FGLoadRST, which brings its own heads; another runs SQL
 * through FGLoad on the shared connection, where the grid's own heads stay. In both, a load
 * without rows returns false and leaves the caller's count untouched, yet painting is switched on
 * again.
 */
#include "data/connection.h"
#include "widgets/grid_load.h"
#include "widgets/status_panel.h"
#include "platform/system.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

using namespace rv;
using data::FlexGrid;
using data::Recordset;

namespace {

Recordset Rs(QStringList fields, QList<QStringList> rows) { return Recordset(std::move(fields), std::move(rows)); }

QStringList RowTexts(const FlexGrid &g, int row)
{
    QStringList cells;
    for (int c = 0; c < g.Cols(); ++c)
        cells << g.TextMatrix(row, c);
    return cells;
}

class FGLoadRSTTest : public rv::test::RvTest {
protected:
    FlexGrid grid;
};

TEST_F(FGLoadRSTTest, LoadsFieldNamesAndOneRowPerRecord)
{
    Recordset rs = Rs({"Code", "Dscp", "Qty"}, {{"A", "午餐", "1"}, {"B", "", "2"}});
    long count = -1;
    ASSERT_TRUE(data::FGLoadRST(grid, rs, &count));
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 3);
    // Here the count is records only, 2 of the 3 grid rows; FGLoad counts the head row too.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(RowTexts(grid, 0), (QStringList{"Code", "Dscp", "Qty"}));
    EXPECT_EQ(RowTexts(grid, 1), (QStringList{"A", "午餐", "1"}));
    EXPECT_EQ(RowTexts(grid, 2), (QStringList{"B", "", "2"}));
    EXPECT_TRUE(grid.Redraw());
    EXPECT_TRUE(rs.eof()) << "the record set is read to its end";
}

TEST_F(FGLoadRSTTest, EmptyOrClosedRecordSetLeavesTheGridAsItWas)
{
    Recordset first = Rs({"Code", "Dscp"}, {{"A", "x"}});
    ASSERT_TRUE(data::FGLoadRST(grid, first));
    Recordset empty = Rs({"Other"}, {});
    Recordset closed;
    for (Recordset *rs : {&empty, &closed}) {
        long count = -1;
        // Painting is off before the call, so the check below proves that even a refused load
        // turns it back on.
        grid.setRedraw(false);
        EXPECT_FALSE(data::FGLoadRST(grid, *rs, &count));
        EXPECT_EQ(count, -1);
        EXPECT_TRUE(grid.Redraw());
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(RowTexts(grid, 0), (QStringList{"Code", "Dscp"}));
        EXPECT_EQ(RowTexts(grid, 1), (QStringList{"A", "x"}));
    }
}

class FGLoadTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<rv::test::ScratchDatabase>(GetParam());
        m_db->open(data::gCN());
        data::gCN().Execute(QStringLiteral("CREATE TABLE xxCode (CodeType varchar(10), Code varchar(10), Dscp varchar(20))"));
        data::gCN().Execute(QStringLiteral("INSERT INTO xxCode VALUES ('RVTerm', '1', '午餐')"));
        data::gCN().Execute(QStringLiteral("INSERT INTO xxCode VALUES ('RVTerm', '2', '晚餐')"));
        grid.setFormatString(QStringLiteral("時段代碼|時段名稱"));
    }
    void TearDown() override
    {
        // The connection is shared beyond this fixture, so it is closed here, before the database
        // it points at is destroyed.
        data::gCN().close();
        m_db.reset();
        RvTest::TearDown();
    }
    std::unique_ptr<rv::test::ScratchDatabase> m_db;
    FlexGrid grid;
};

TEST_P(FGLoadTest, KeepsTheHeadRowsAndCountsTheHeadRow)
{
    // A row from an earlier load: it must be gone afterwards, leaving 1 head and 2 loaded rows,
    // not 4 in all.
    grid.AddItem(QStringLiteral("old\trow"));
    long count = -1;
    ASSERT_TRUE(data::FGLoad(grid, QStringLiteral("Select Code , Dscp From xxCode  Where CodeType = 'RVTerm' Order by Code "), &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(RowTexts(grid, 0), (QStringList{"時段代碼", "時段名稱"}));
    EXPECT_EQ(RowTexts(grid, 1), (QStringList{"1", "午餐"}));
    EXPECT_EQ(RowTexts(grid, 2), (QStringList{"2", "晚餐"}));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Redraw());

    count = -1;
    // FGLoadRST keeps the old rows when there is nothing to load; this one cuts the grid back to
    // its head.
    EXPECT_FALSE(data::FGLoad(grid, QStringLiteral("Select Code , Dscp From xxCode  Where CodeType = 'none'"), &count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(grid.Rows(), 1) << "no rows leaves only the head";
    EXPECT_EQ(RowTexts(grid, 0), (QStringList{"時段代碼", "時段名稱"}));
    EXPECT_TRUE(grid.Redraw());
}

TEST_P(FGLoadTest, AFailingQueryIsReportedUnderItsText)
{
    const QString sql = QStringLiteral("Select nothing From NoSuchTable");
    EXPECT_FALSE(data::FGLoad(grid, sql));
    EXPECT_TRUE(grid.Redraw());
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).form, QStringLiteral("SysMsgBox"));
    EXPECT_TRUE(prompts.at(0).text.contains(QStringLiteral("FGLoad\r\npvSQL:") + sql)) << prompts.at(0).text.toStdString();
}

// Each FGLoadTest case runs once for every database kind returned here; the kind reaches the
// fixture through GetParam.
INSTANTIATE_TEST_SUITE_P(Db, FGLoadTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

class DispElaMsgTest : public rv::test::RvTest {
protected:
    void SetUp() override { platform::SetBeepHandler([this] { ++beeps; }); }
    void TearDown() override
    {
        // The handler holds this fixture's address, so it is emptied before the fixture goes away.
        platform::SetBeepHandler({});
        RvTest::TearDown();
    }
    int beeps = 0;
};

TEST_F(DispElaMsgTest, BeepsTwiceByDefaultAndKeepsTheText)
{
    data::ElasticPanel panel;
    data::DispElaMsg(panel, QStringLiteral("此欄位不可修改"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(panel.Caption(), QStringLiteral("此欄位不可修改"));
    EXPECT_EQ(panel.FloodPercent(), 0);
    // The third argument is the number of beeps: 2 by default plus 1 here makes 3.
    data::DispElaMsg(panel, QStringLiteral("x"), 1);
    EXPECT_EQ(beeps, 3);
}

} // namespace
