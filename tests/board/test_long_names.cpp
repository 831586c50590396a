// A guest name as long as its column holds (40 characters) on a board of four areas at 1024×768:
// every area keeps its columns in sight, the long name is shown elided and whole as the tool tip,
// and the search list keeps its date, time and state in sight too.
#include "board_fixture.h"
#include "board/board_search.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

using namespace rv;
using board::FmRV;

namespace {

const QString kLongName = QStringLiteral("Chen ") + QString(35, QChar(0x9673));   // 40 characters

class LongNames : public rv::test::BoardTest {
protected:
    FmRV &openAt1024()
    {
        addRow(QStringLiteral("L-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), kLongName, 4, 0);
        addRow(QStringLiteral("L-2"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("王小明"), 2, 0);
        addRow(QStringLiteral("L-3"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("李大同"), 5, 5);
        addRow(QStringLiteral("L-4"), 3, 1, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("林"), 2, 0);
        addRow(QStringLiteral("L-5"), 4, 1, QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("張"), 2, 0);
        FmRV &f = open();
        f.setGeometry(0, 0, 1024, 768);
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.resize(1024, 768);
        QCoreApplication::processEvents();
        f.QryData();
        QCoreApplication::processEvents();
        return f;
    }
    // Whether a column lies wholly inside what its view shows.
    static bool inSight(const QTableView &v, int c)
    {
        const int x = v.columnViewportPosition(c);
        return x >= 0 && x + v.columnWidth(c) <= v.viewport()->width();
    }
};

TEST_P(LongNames, EveryAreaKeepsItsColumnsAndTheLongNameIsElidedWithItsTip)
{
    openAt1024();
    for (int g = 0; g < FmRV::kAreaGrids; ++g) {
        SCOPED_TRACE(g);
        data::FlexGrid &grid = this->grid(g);
        ASSERT_TRUE(grid.isVisible());
        for (int c : {int(FmRV::ColTFlag), int(FmRV::ColName), int(FmRV::ColTblName), int(FmRV::ColSeats),
                      int(FmRV::ColGuests)})
            EXPECT_TRUE(inSight(grid, c)) << "column " << c << " at " << grid.columnViewportPosition(c) << "+"
                                          << grid.columnWidth(c) << " of " << grid.viewport()->width();
        // Room for a name of five characters at least, in every area.
        EXPECT_GE(grid.columnWidth(FmRV::ColName), grid.fontMetrics().horizontalAdvance(QString(5, QChar(0x570B))));
    }
    data::FlexGrid &a = grid(0);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), kLongName) << "the cell keeps the whole name";
    EXPECT_LT(a.columnWidth(FmRV::ColName), a.fontMetrics().horizontalAdvance(kLongName));
    EXPECT_TRUE(a.ColElided(FmRV::ColName));
    // The long name gives way before the times of the area's other bookings do.
    const int margin = 2 * (a.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &a) + 1) + 1;
    EXPECT_TRUE(inSight(a, FmRV::ColBookTime));
    EXPECT_GE(a.columnWidth(FmRV::ColBookTime), a.fontMetrics().horizontalAdvance(QStringLiteral("18:30")) + margin);

    // The pointer on the long name: the tip holds it whole. On a short one there is nothing to add.
    const auto tipOver = [&](const QString &table) {
        const QModelIndex at = a.model()->index(rowOf(0, table), FmRV::ColName);
        QTest::mouseMove(a.viewport(), a.visualRect(at).center());
        QCoreApplication::processEvents();
        return a.ToolTipText();
    };
    EXPECT_TRUE(tipOver(QStringLiteral("A1")).contains(kLongName)) << tipOver(QStringLiteral("A1")).toStdString();
    EXPECT_FALSE(tipOver(QStringLiteral("A2")).contains(QStringLiteral("王小明")));
}

TEST_P(LongNames, TheSearchListKeepsDateTimeAndStateInSight)
{
    FmRV &f = openAt1024();
    grid(0).setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    ASSERT_EQ(QApplication::focusWidget(), &f.search().txtSearch());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Chen"));
    QTableWidget &list = f.search().lstSearch();
    RV_WAIT_UNTIL(list.isVisible(), 5000);
    ASSERT_GE(list.rowCount(), 1);
    ASSERT_EQ(list.item(0, 4)->text(), kLongName);
    EXPECT_LE(list.geometry().right(), f.width());
    for (int c : {0, 1, 2, 3, 6, 7})
        EXPECT_TRUE(inSight(list, c)) << "column " << c;
    EXPECT_EQ(list.item(0, 4)->toolTip(), kLongName);
    EXPECT_LT(list.columnWidth(4), list.fontMetrics().horizontalAdvance(kLongName));
}

INSTANTIATE_TEST_SUITE_P(Db, LongNames, ::testing::Values(std::string("sqlite")));

} // namespace
