// 全部排桌 on the booking list: the period's bookings without a table proposed largest first, taken
// in or out by touch and by keys, and written booking by booking under their locks, so a table
// another workstation took meanwhile refuses only the booking that wanted it.
#include "board/board_fixture.h"
#include "booking/assign_all_form.h"
#include "finder/combinations.h"
#include "schema/schema.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace rv {
namespace {

using booking::AssignAllForm;

// Sets up five bookings without a table. L5 is cancelled and must not be listed, while L3, with
// the status 異動, is proposed like the 預定 ones.
class AssignAllTest : public test::BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        schema::Ensure(data::gCN());
        // Joins tables 1 and 2 of area 1, A1 and A2. Without this pair L3's eight guests would not
        // be offered A1+A2.
        finder::AddCombo(data::gCN(), {0, QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}});
        struct L {
            const char *bookNo, *name, *status;
            int guests;
        };
        const L list[] = {{"L1", "二位", "預定", 2},
                          {"L2", "十位", "預定", 10},
                          {"L3", "八位", "異動", 8},
                          {"L4", "七位", "預定", 7},
                          {"L5", "取消的", "取消", 4}};
        for (const L &l : list)
            addRow(QLatin1String(l.bookNo), 0, 0, QString(), QString::fromUtf8(l.status), QString::fromUtf8(l.name),
                   l.guests, 0, QStringLiteral("18:30"));
    }
    // Starts at row 1 to skip the head. An empty take cell leaves a leading space, as in " L4 7
    // …", and the tables cell holds the reason when nothing fits.
    QStringList shown(const AssignAllForm &f)
    {
        QStringList out;
        for (int r = 1; r < f.fgAssign().Rows(); ++r) {
            QStringList cells;
            for (int c :
                 {AssignAllForm::ColTake, AssignAllForm::ColBookNo, AssignAllForm::ColGuests, AssignAllForm::ColTables})
                cells << f.fgAssign().TextMatrix(r, c);
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    // Taps the name rather than the tick, so taking a booking in or out must work away from the
    // tick's own cell.
    void tapRow(AssignAllForm &f, int row)
    {
        auto &g = f.fgAssign();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {},
                          g.visualRect(g.model()->index(row, AssignAllForm::ColName)).center());
    }
    // Reads the database, not the form. A booking has one row per table, so L3 gives A1+A2; one
    // still without a table has an empty name and gives an empty string.
    QString tablesOf(const char *bookNo)
    {
        QStringList out;
        for (auto rs =
                 data::gCN().Open(QStringLiteral("Select TblName From TblBook Where BookNo = '%1' Order by TblName")
                                      .arg(QLatin1String(bookNo)));
             !rs.eof(); rs.moveNext())
            out << rs.value(0);
        return out.join(QLatin1Char('+'));
    }
};

TEST_P(AssignAllTest, ProposedLargestFirstTakenByTouchAndKeysWrittenUnderLocks)
{
    AssignAllForm f(QStringLiteral("2026/03/05"), QStringLiteral("2"), false);
    ASSERT_TRUE(f.load());
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Size decides the order: L2 gets B1 first, then L3 the joined pair. No free table left holds
    // L4's seven, yet L1's two still fit C1.
    EXPECT_EQ(shown(f), (QStringList{QStringLiteral("✓ L2 10 B1"), QStringLiteral("✓ L3 8 A1+A2"),
                                     QStringLiteral(" L4 7 沒有可容納 7 位的空桌"), QStringLiteral("✓ L1 2 C1")}));

    // Touch: L1 out; a row without a proposal cannot be taken in. Keys: Space takes L1 in and out.
    tapRow(f, 4);
    tapRow(f, 3);
    EXPECT_EQ(f.fgAssign().TextMatrix(4, AssignAllForm::ColTake), QString());
    EXPECT_EQ(f.fgAssign().TextMatrix(3, AssignAllForm::ColTake), QString());
    f.fgAssign().setFocus();
    // The last tap was on row 3, so the current row is put back on L1. Two presses of Space leave
    // L1 out, which is why it gets no table below.
    f.fgAssign().setRow(4);
    QTest::keyClick(&f.fgAssign(), Qt::Key_Space);
    EXPECT_EQ(f.fgAssign().TextMatrix(4, AssignAllForm::ColTake), QStringLiteral("✓"));
    QTest::keyClick(&f.fgAssign(), Qt::Key_Space);
    EXPECT_EQ(f.fgAssign().TextMatrix(4, AssignAllForm::ColTake), QString());

    // Another workstation takes B1 while the host looks.
    data::Connection other;
    m_db->scratch().open(other);
    data::SetDBType(&other, m_db->connString());
    other.Execute(
        QStringLiteral(
            "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, CustName, "
            "BookCust, CustTotal) Values (%1, 'W2', 2, 1, 'B1', '2', '19:00', '1', '別台', 9, 0)")
            .arg(app::QuotDate(QStringLiteral("2026/03/05"))));
    other.close();

    QPushButton *ok = f.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    // L2 and L3 are the rows still taken. L2 meets the new holder of B1 and is refused, while L3
    // is written, hence one placed.
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    EXPECT_TRUE(f.isVisible()) << "a refusal keeps the form open";
    EXPECT_EQ(f.lblMsg().text(), QStringLiteral("已排 1 筆；未能排入：L2：B1 已被其他訂位使用"));
    EXPECT_EQ(f.placedCount(), 1);
    EXPECT_EQ(tablesOf("L3"), QStringLiteral("A1+A2"));
    // Both table rows carry the name and the full party of 8; the guests are not split between A1
    // and A2.
    EXPECT_EQ(scalar(QStringLiteral(
                  "Select Count(*) From TblBook Where BookNo = 'L3' And CustName = '八位' And BookCust = 8")),
              QStringLiteral("2"));
    EXPECT_EQ(tablesOf("L2"), QString());
    EXPECT_EQ(tablesOf("L1"), QString());
    EXPECT_EQ(f.fgAssign().TextMatrix(2, AssignAllForm::ColTake), QStringLiteral("已排"));

    // 確定 again: L2 is refused again, L3 is not written twice.
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    // A second write would show up here as repeated table names.
    EXPECT_EQ(tablesOf("L3"), QStringLiteral("A1+A2"));
    EXPECT_EQ(f.placedCount(), 1);
}

// Another program's phone booking leaves TblName NULL rather than empty: it is proposed like the
// others, and 確定 places it instead of refusing it as already placed.
TEST_P(AssignAllTest, ABookingWrittenWithoutATableNameIsPlaced)
{
    data::Connection other;
    m_db->scratch().open(other);
    data::SetDBType(&other, m_db->connString());
    other.Execute(
        QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, CustName, "
                       "BookCust, CustTotal) Values (%1, 'N1', 0, 0, NULL, '2', '19:00', '預定', '電話', 2, 0)")
            .arg(app::QuotDate(QStringLiteral("2026/03/05"))));
    other.close();

    AssignAllForm f(QStringLiteral("2026/03/05"), QStringLiteral("2"), false);
    ASSERT_TRUE(f.load());
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The spaces around N1 match it as a whole cell. value(0) gives an empty string when no row
    // matches, so the check fails instead of reading out of range.
    ASSERT_TRUE(shown(f).filter(QStringLiteral(" N1 ")).value(0).startsWith(QStringLiteral("✓"))) << shown(f).join(QLatin1Char('|')).toStdString();
    QPushButton *ok = f.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    EXPECT_EQ(f.lblMsg().text(), QString());
    EXPECT_FALSE(f.isVisible());
    // L1 and N1 are both parties of two, so the test asks that N1 has some table without fixing
    // which.
    EXPECT_FALSE(tablesOf("N1").isEmpty());
    // The four are L2, L3, L1 and N1. L4 has no proposal, which is no refusal: the message stays
    // empty and the form closes.
    EXPECT_EQ(f.placedCount(), 4);
}

// Runs each test once for every database kind that DatabaseKinds() returns.
INSTANTIATE_TEST_SUITE_P(Db, AssignAllTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
} // namespace rv
