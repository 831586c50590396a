/*
 * Drives a shown grid through its calls, mouse and key events and signals, and checks what the
 * host program can observe. Row numbers count the head rows, so with one head row the first data
 * row is 1, for cells, current row, top row and mouse row alike. Data rows belong to the grid's
 * own viewport and the head to a second view, so a click must be sent to the right one. Cells
 * outside the grid and files that cannot be written are reported by throwing RvError.
 */
#include "app/error_trail.h"
#include "widgets/grid.h"
#include "platform/codepage.h"
#include "support/test_util.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace rv;
using data::FlexGrid;

namespace {

// Cell positions are only meaningful once the window is laid out, so the grid is sized and shown
// before each test. The scrolling tests count on this height being too small for 30 rows.
class GridTest : public rv::test::RvTest {
protected:
    void SetUp() override
    {
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Centre of a data cell in viewport coordinates.
    QPoint cellPos(int row, int col) const { return grid.visualRect(grid.model()->index(row, col)).center(); }
    void fill(int rows)
    {
        grid.setFormatString(QStringLiteral("代碼|說明"));
        for (int i = 1; i <= rows; ++i)
            grid.AddItem(QStringLiteral("C%1\t名稱%1\t").arg(i));
    }
    FlexGrid grid;
};

TEST_F(GridTest, FormatStringSetsHeadsWidthsAndAlignments)
{
    // Bars separate the columns and a leading sign aligns them: < left, ^ centre, > right. So <900
    // is a left-aligned column 900 twips wide with an empty head, and ^訂位 a centred one with a
    // head text. The closing semicolon is not part of the last head.
    grid.setFormatString(QStringLiteral("<900|^訂位|>1200|人;"));
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), QString()) << "a bare number is a width, not a head";
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("訂位"));
    EXPECT_EQ(grid.TextMatrix(0, 3), QStringLiteral("人"));
    // Widths are held in whole pixels, so the twips read back may differ by up to a pixel, 15
    // twips at 96 dots per inch.
    EXPECT_NEAR(grid.ColWidth(0), 900, 15);
    EXPECT_NEAR(grid.ColWidth(2), 1200, 15);
    EXPECT_EQ(grid.ColAlignment(0), FlexGrid::Align::Left);
    EXPECT_EQ(grid.ColAlignment(1), FlexGrid::Align::Centre);
    EXPECT_EQ(grid.ColAlignment(2), FlexGrid::Align::Right);
    EXPECT_EQ(grid.FixedAlignment(1), FlexGrid::Align::Centre);
    EXPECT_GT(grid.ColWidth(1), 0) << "a head text column is fitted to its text";

    grid.setColWidth(3, 1440);
    EXPECT_EQ(grid.columnWidth(3), grid.logicalDpiX()) << "1440 twips are one inch";
}

TEST_F(GridTest, RowsAreAddedFromTabTextAndCutBackToTheHead)
{
    grid.setFormatString(QStringLiteral("A|B|C"));
    // Four texts for three columns: the fourth is dropped. Too few texts, as in the next call,
    // leave the other cells empty.
    grid.AddItem(QStringLiteral("a1\tb1\tc1\tdropped\t"));
    grid.AddItem(QStringLiteral("a2\t"));
    // The second argument is the row to insert at: a0 takes row 1 and pushes a1 to 2 and a2 to 3.
    grid.AddItem(QStringLiteral("a0\tb0\tc0"), 1);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("a0"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("c1"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("a2"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QString());

    grid.RemoveItem(1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("a1"));

    grid.setRows(grid.FixedRows());
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("B")) << "cutting keeps the head row";

    // Row 1 went with the cut above and column 3 is one past the last; reading and writing both
    // throw rather than grow the grid.
    EXPECT_THROW(grid.TextMatrix(1, 0), app::RvError);
    EXPECT_THROW(grid.setTextMatrix(0, 3, QStringLiteral("x")), app::RvError);
    try {
        grid.RemoveItem(7);
    } catch (const app::RvError &e) {
        EXPECT_EQ(e.number(), 381);
    }
}

TEST_F(GridTest, ABatchOfCellsReachesTheViewsOnceAndWholeRowsDropTheirColours)
{
    grid.setFormatString(QStringLiteral("A|B|C"));
    grid.setRows(3);
    grid.setTextMatrix(1, 2, QStringLiteral("old"));
    grid.setCellBackColor(1, 0, 1, 2, Qt::red);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    {
        // Batches nest: the end of the inner one announces nothing, and the end of the outer one
        // sends a single signal for the changes of both.
        FlexGrid::CellBatch batch(grid);
        {
            FlexGrid::CellBatch inner(grid);
            // Two texts for three columns: the third cell loses its old text, and as no colour is
            // given the red goes too.
            grid.setRowTexts(1, {QStringLiteral("a1"), QStringLiteral("b1")});
        }
        grid.setTextMatrix(2, 1, QStringLiteral("b2"));
        grid.setCellBackColor(2, 0, 2, 2, Qt::blue);
        EXPECT_EQ(changes.count(), 0) << "nothing reaches the views while the batch lives";
    }
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 1) << "the rows that changed, not the whole grid";
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("a1"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QString()) << "a cell past the texts is emptied";
    EXPECT_FALSE(grid.CellBackColor(1, 2).isValid()) << "a written row drops its colours";
    EXPECT_EQ(grid.CellBackColor(2, 1), QColor(Qt::blue));
    grid.setTextMatrix(2, 2, QStringLiteral("c2"));
    EXPECT_EQ(changes.count(), 2) << "after the batch every change is announced again";

    // The same texts and colours written again: the views have nothing to paint.
    const QStringList row2{grid.TextMatrix(2, 0), QStringLiteral("b2"), QStringLiteral("c2")};
    {
        // Rows are compared with what they hold, so equal texts and colours raise no signal. An
        // invalid QColor means no colour, which is already the state of row 1; row 2 is still blue
        // from the first batch.
        FlexGrid::CellBatch batch(grid);
        grid.setRowTexts(1, {QStringLiteral("a1"), QStringLiteral("b1")}, QColor());
        grid.setRowTexts(2, row2, Qt::blue);
    }
    EXPECT_EQ(changes.count(), 2) << "nothing changed";
    {
        FlexGrid::CellBatch batch(grid);
        grid.setRowTexts(1, {QStringLiteral("a1"), QStringLiteral("b1")}, QColor());
        // Only row 2 differs, so the announced range is row 2 alone although row 1 was written as
        // well.
        grid.setRowTexts(2, row2, Qt::green);
    }
    ASSERT_EQ(changes.count(), 3) << "a colour alone is a change";
    EXPECT_EQ(changes.at(2).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changes.at(2).at(1).toModelIndex().row(), 2);
}

// Fitting estimates texts from their characters' advances and measures only those that could be
// the widest: whatever the mix, the column must come out as wide as a column holding only the
// widest text, measured whole.
TEST_F(GridTest, AutoSizeFitsTheWidestTextHoweverManyTextsLookAlike)
{
    struct Case {
        const char *what;
        QStringList texts;
    };
    QStringList names, tels, latin;
    // These names all have three digits, 客人000 to 客人299; the one with four goes in the middle,
    // where looking at the first or last texts alone would miss it.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("客人%1").arg(i, 3, 10, QLatin1Char('0'));
    names.insert(150, QStringLiteral("客人1500"));
    // The factor varies the digits while the padding keeps every number at ten characters: i = 1
    // gives 0900007919, i = 2 gives 0900015838.
    for (int i = 0; i < 300; ++i)
        tels << QStringLiteral("09%1").arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0'));
    // Kerning can make a pair such as AV narrower than its two letters added up, so ranking by
    // single advances may pick the wrong text.
    latin << QStringLiteral("AVAVAVAV") << QStringLiteral("WAWAWAWA") << QStringLiteral("To.Ty.Te")
          << QStringLiteral("VVVVVVVV") << QStringLiteral("iiiiiiiiiiiii");
    const Case cases[] = {
        {"many names of one length and one longer", names},
        {"telephone numbers, all of one estimate", tels},
        {"Latin letters that kern", latin},
        {"combining marks beside plain letters", {QStringLiteral("Cafe\u0301\u0301\u0301"), QStringLiteral("Cafes")}},
        {"a head text wider than every cell", {QStringLiteral("x"), QStringLiteral("yy")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid.setFormatString(QStringLiteral("很長很長的欄位標題|B"));
        grid.setRows(1 + static_cast<int>(c.texts.size()));
        // The head takes part in the fitting, so the search starts from its text.
        QString widest = grid.TextMatrix(0, 0);
        for (int i = 0; i < c.texts.size(); ++i) {
            grid.setTextMatrix(i + 1, 0, c.texts.at(i));
            if (grid.fontMetrics().horizontalAdvance(c.texts.at(i)) > grid.fontMetrics().horizontalAdvance(widest))
                widest = c.texts.at(i);
        }
        // Column 1 holds the widest text alone, in its head, so the two widths must agree whatever
        // margin the fit adds.
        grid.setTextMatrix(0, 1, widest);
        grid.AutoSize(0, 1);
        EXPECT_EQ(grid.columnWidth(0), grid.columnWidth(1)) << qPrintable(widest);
    }
}

// A reload writes into the cells already there; what the host sees is as after a cut to the head:
// no current or selected row, the view at the top, no cell keeping an earlier text or colour.
TEST_F(GridTest, AReloadStartsAtTheTopWithNoCurrentRowAndOnlyTheNewTexts)
{
    // This makes 61 rows with the head. Current row 40 and top row 35 lie past the new end, and
    // row 5, which stays inside it, carries a colour that must not survive.
    fill(60);
    grid.setCellBackColor(5, 0, 5, 1, Qt::red);
    grid.setRow(40);
    grid.setTopRow(35);
    ASSERT_EQ(grid.Row(), 40);
    ASSERT_FALSE(grid.SelectedRows().isEmpty());

    // The count includes the head: 31 leaves data rows 1 to 30.
    grid.reloadRows(31);
    {
        FlexGrid::CellBatch batch(grid);
        // Only column 0 gets a text, so the empty second cell of row 5 shows that its earlier 名稱5
        // is gone.
        for (int r = 1; r < 31; ++r)
            grid.setRowTexts(r, {QStringLiteral("N%1").arg(r)});
    }
    EXPECT_EQ(grid.Rows(), 31);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_TRUE(grid.SelectedRows().isEmpty());
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("代碼")) << "the head row stays";
    EXPECT_EQ(grid.TextMatrix(5, 0), QStringLiteral("N5"));
    EXPECT_EQ(grid.TextMatrix(5, 1), QString());
    EXPECT_FALSE(grid.CellBackColor(5, 0).isValid());

    grid.reloadRows(80);
    EXPECT_EQ(grid.Rows(), 80);
    EXPECT_EQ(grid.TextMatrix(79, 0), QString()) << "rows past the old end start empty";
}

TEST_F(GridTest, HeadRowStaysOnTopWhileDataRowsScroll)
{
    fill(30);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.setTopRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    QTableView *head = grid.headView();
    ASSERT_TRUE(head->isVisible());
    EXPECT_EQ(head->model()->rowCount(), 1);
    EXPECT_EQ(head->model()->index(0, 1).data().toString(), QStringLiteral("說明"));

    // A click on the head is a click on row 0; it makes no row current.
    QSignalSpy clicks(&grid, &FlexGrid::Click);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, head->visualRect(head->model()->index(0, 0)).center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(grid.MouseRow(), 0);
    EXPECT_EQ(grid.Row(), -1);
}

TEST_F(GridTest, ScrollPastEndLetsAnyRowBeTheTopRow)
{
    fill(30);
    // Of rows 0 to 30 only two remain from row 29 down, too few to fill the view, so by default
    // the scroll stops earlier.
    grid.setTopRow(29);
    const int clamped = grid.TopRow();
    EXPECT_LT(clamped, 29);
    grid.setScrollPastEnd(true);
    grid.setTopRow(29);
    EXPECT_EQ(grid.TopRow(), 29);
}

TEST_F(GridTest, AGridWithoutHeadRowsShowsRowZeroAsData)
{
    grid.setCols(2);
    grid.setFixedRows(0);
    // Without head rows the grid can be cut to nothing, and the first AddItem then makes row 0 a
    // data row.
    grid.setRows(0);
    grid.AddItem(QStringLiteral("1\t大廳"));
    grid.AddItem(QStringLiteral("2\t包廂"));
    EXPECT_FALSE(grid.headView()->isVisible());
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.rowAt(cellPos(0, 1).y()), 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellPos(0, 1));
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.MouseCol(), 1);

    // Row 0 now turns from data into the head, so the first scrolling row becomes 1.
    grid.setFixedRows(1);
    EXPECT_TRUE(grid.headView()->isVisible());
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(GridTest, ToolTipIsTheGridsOwnText)
{
    fill(3);
    grid.setToolTipText(QStringLiteral("客戶名稱：王小明    "));
    // The event is sent directly instead of waiting for the mouse to rest. It carries the position
    // twice: local to the viewport, and global for placing the tip.
    QHelpEvent help(QEvent::ToolTip, cellPos(2, 0), grid.viewport()->mapToGlobal(cellPos(2, 0)));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("客戶名稱：王小明    "));
    grid.setToolTipText(QString());
    EXPECT_EQ(grid.ToolTipText(), QString());
}

TEST_F(GridTest, ListBoxClicksToggleWholeRowsAndTheRightButtonDoesNot)
{
    fill(5);
    grid.setSelectionMode(FlexGrid::Selection::ListBox);
    QSignalSpy clicks(&grid, &FlexGrid::Click);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellPos(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellPos(4, 0));
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{2, 4}));
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.MouseRow(), 4);
    // The second click on row 2 takes it out of the selection but still makes it the current row:
    // current and selected are separate states.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellPos(2, 0));
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{4}));
    EXPECT_EQ(clicks.count(), 3);

    // The right button does not count as a Click either: the total stays at 3 until the left click
    // below the rows makes it 4.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cellPos(3, 0));
    EXPECT_FALSE(grid.SelectedRow(3));
    EXPECT_EQ(grid.Row(), 2) << "the right button leaves the current row alone";

    grid.setSelectedRow(1, true);
    EXPECT_TRUE(grid.SelectedRow(1));
    EXPECT_FALSE(grid.SelectedRow(0)) << "head rows are never selected";

    // Below the last row there is no row under the mouse, but the click still reports.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, grid.viewport()->height() - 3));
    EXPECT_EQ(grid.MouseRow(), -1);
    EXPECT_EQ(clicks.count(), 4);
}

TEST_F(GridTest, EditEventsCanRefuseAnEditAndKeepTheEditorOpen)
{
    fill(2);
    grid.setEditable(true);
    QStringList events;
    bool refuseValue = true;
    // The cancel flag comes by reference, which is how the handler answers the grid. Column 0 is
    // refused before an editor opens; column 1 is let through.
    QObject::connect(&grid, &FlexGrid::BeforeEdit, [&](int r, int c, bool &cancel) {
        events << QStringLiteral("before %1,%2").arg(r).arg(c);
        cancel = c == 0;
    });
    QObject::connect(&grid, &FlexGrid::ValidateEdit, [&](int r, int c, bool &cancel) {
        events << QStringLiteral("validate %1,%2 %3").arg(r).arg(c).arg(grid.EditText());
        cancel = refuseValue && grid.EditText() == QStringLiteral("bad");
    });
    QObject::connect(&grid, &FlexGrid::AfterEdit,
                     [&](int r, int c) { events << QStringLiteral("after %1,%2").arg(r).arg(c); });

    grid.setFocus();
    grid.setRow(1);
    grid.setCol(0);
    // A letter key starts an edit of the current cell, so focus, row and column have to be set
    // first.
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_FALSE(grid.isEditing()) << "BeforeEdit cancelled";

    grid.setCol(1);
    QTest::keyClick(&grid, Qt::Key_B);
    ASSERT_TRUE(grid.isEditing());
    auto *editor = grid.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid.EditText(), QStringLiteral("b")) << "the key that starts an edit is typed";
    QTest::keyClicks(editor, QStringLiteral("ad"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The key may only queue the commit, so pending events are run before the editor's state is
    // judged.
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.isEditing()) << "a refused value keeps the editor open";
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("名稱1"));

    grid.setEditText(QStringLiteral("good"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("good"));
    // A refused start gets neither a validate nor an after, and a refused value gets no after;
    // only the accepted value runs through all three.
    EXPECT_EQ(events, (QStringList{QStringLiteral("before 1,0"), QStringLiteral("before 1,1"),
                                   QStringLiteral("validate 1,1 bad"), QStringLiteral("validate 1,1 good"),
                                   QStringLiteral("after 1,1")}));
}

TEST_F(GridTest, SaveCSVWritesEveryCellInTheCodePage)
{
    grid.setFormatString(QStringLiteral("桌名|備註|X"));
    // A comma or a quote makes the cell quoted in the file, with the quotes inside it doubled.
    grid.AddItem(QStringLiteral("A1\ta,b\tsaid \"hi\""));
    // Hiding must not drop a column from the file: X and its cells are still expected below.
    grid.setColHidden(2, true);
    // Three empty cells still give their two commas.
    grid.AddItem(QStringLiteral("\t\t"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    grid.SaveCSV(path);
    const QByteArray expected = platform::CodePage::fromUnicode(
        QStringLiteral("桌名,備註,X\r\nA1,\"a,b\",\"said \"\"hi\"\"\"\r\n,,\r\n"));
    EXPECT_EQ(rv::test::ReadBytes(path), expected);
    EXPECT_EQ(expected.left(4), QByteArray("\xAE\xE0\xA6\x57", 4)) << "桌名 in Big5";

    EXPECT_THROW(grid.SaveCSV(dir.filePath(QStringLiteral("no/such/dir/x.csv"))), app::RvError);
}

TEST_F(GridTest, DropReportsSourceAndTargetRows)
{
    fill(5);
    FlexGrid target;
    target.resize(300, 300);
    target.show();
    target.setFormatString(QStringLiteral("代碼|說明"));
    for (int i = 0; i < 4; ++i)
        target.AddItem(QStringLiteral("T\t"));
    target.setOLEDropMode(true);

    QSignalSpy drops(&target, &FlexGrid::OLEDragDrop);
    // The caller owns the drag data and the events below only borrow it, so it has to outlive
    // them.
    std::unique_ptr<QMimeData> data(grid.dragData(2));
    const QPoint at = target.visualRect(target.model()->index(3, 1)).center();
    // Qt delivers a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &drop);
    ASSERT_EQ(drops.count(), 1);
    // The signal carries the source grid, the row dragged from it, then the row and column under
    // the drop point: grid, 2, 3 and 1.
    EXPECT_EQ(drops.at(0).at(0).value<FlexGrid *>(), &grid);
    EXPECT_EQ(drops.at(0).at(1).toInt(), 2);
    EXPECT_EQ(drops.at(0).at(2).toInt(), 3);
    EXPECT_EQ(drops.at(0).at(3).toInt(), 1);

    target.setOLEDropMode(false);
    QDragEnterEvent refused(at, Qt::MoveAction, data.get(), Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted()) << "a grid without drop mode refuses rows";
}

} // namespace
