/*
 * Drives the pick-list forms as a user would, with synthetic clicks and key presses on shown
 * windows, then checks what was picked and whether the form closed. Codes builds the lists so that
 * grid row i holds code Ci below the head in row 0, which lets a row number predict the pick. For
 * FrmCombo, Begin comes between loading and showing; SelectTest loads and shows its form in SetUp.
 * Message boxes and file choosers are answered from scripts that also record the calls.
 */
#include "dialogs/picker_form.h"
#include "platform/codepage.h"
#include "support/test_util.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest-spi.h>

using namespace rv;
using data::FlexGrid;
using data::Recordset;

namespace {

// Counting starts at 1 to match the grid rows under the head: Codes(3) puts C1 to C3 in rows 1 to
// 3.
Recordset Codes(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("名稱%1").arg(i), QStringLiteral("x%1").arg(i)};
    return Recordset({"Code", "Dscp", "Extra"}, rows);
}

// Qt item views take mouse input on their viewport, and visualRect is in viewport coordinates. The
// row counts the head as 0 and must be in sight, or the click misses it.
void ClickRow(FlexGrid *g, int row, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseClick(g->viewport(), b, {}, g->visualRect(g->model()->index(row, 0)).center());
}

class PickerTest : public rv::test::RvTest {};

TEST_F(PickerTest, ComboPagesBySevenRowsAndWrapsToTheFirst)
{
    dialogs::FrmCombo form;
    Recordset rs = Codes(9);   // a list of 10 rows with its head
    form.LoadRST(rs);
    form.Begin();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FlexGrid *g = form.fgCode();
    ASSERT_EQ(g->Rows(), 10);
    EXPECT_EQ(g->TopRow(), 1);
    QTest::mouseClick(form.cmdPageDown(), Qt::LeftButton);
    // A page moves the top row by seven, from 1 to 8. The next step would be 15, past the last row
    // 9, so the list starts again at 1.
    EXPECT_EQ(g->TopRow(), 8);
    QTest::mouseClick(form.cmdPageDown(), Qt::LeftButton);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(PickerTest, ComboTapOnARowPicksItAndOpensInTheCorner)
{
    dialogs::FrmCombo form;
    Recordset rs = Codes(3);
    form.LoadRST(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"));
    form.Begin();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FlexGrid *g = form.fgCode();
    EXPECT_EQ(g->Cols(), 2) << "the first two fields only";
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("時段代碼"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("時段名稱"));
    // Widths are in twips, 15 to a pixel here (the 375 twips below are 25 pixels), so the
    // tolerance is one pixel.
    EXPECT_NEAR(g->ColWidth(0), 1500, 15);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.frameGeometry().right(), screen.right());
    EXPECT_EQ(form.frameGeometry().bottom(), screen.bottom() - 25) << "375 twips above the screen's bottom";

    ClickRow(g, 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Picked());
    EXPECT_EQ(form.Item(), QStringLiteral("C2"));
    EXPECT_EQ(form.F2(), QStringLiteral("名稱2"));

    // The next list without labels has the form's own heads again; Escape leaves without a pick.
    Recordset again = Codes(2);
    form.LoadRST(again);
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("代碼"));
    // The tap above left Picked() true; the check after Escape shows that an earlier pick does not
    // carry into a new opening.
    form.Begin();
    form.show();
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Picked());

    // A list of words after a list of tables: no head of the tables stands over it.
    Recordset tables({"TblName", "State"}, {{QStringLiteral("A1"), QStringLiteral("4人  空桌")}});
    form.LoadRST(tables, QStringLiteral("桌別"), QStringLiteral("座位 / 狀態"));
    // The list is replaced without a show in between, so the heads of a two-column list are still
    // in place when this one-column list arrives.
    form.SetList(QStringLiteral("訂位種類"), {QStringLiteral("一般訂位"), QStringLiteral("VIP")});
    form.Begin();
    form.show();
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("訂位種類"));
    EXPECT_EQ(g->TextMatrix(0, 1), QString());
    QTest::mouseClick(form.cmdExit(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Picked());
}

TEST_F(PickerTest, PickF2PicksByTapOrEnterAndKeepsTheOldListForAnEmptyRecordSet)
{
    dialogs::FrmPickF2 form;
    Recordset rs = Codes(3);
    form.Load(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FlexGrid *g = form.fgCode();
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("時段名稱"));
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("Extra"));

    EXPECT_EQ(g->Row(), 1) << "the first code is current";
    ClickRow(g, 3);
    EXPECT_FALSE(form.isVisible());
    ASSERT_TRUE(form.Finish());
    EXPECT_EQ(form.PickCode(), QStringLiteral("C3"));
    EXPECT_EQ(form.PickDscp(), QStringLiteral("名稱3"));

    Recordset empty({"Code", "Dscp"}, {});
    // Loading an empty record set keeps four rows, the head and C1 to C3, but drops the earlier
    // pick C3.
    form.Load(empty);
    EXPECT_EQ(g->Rows(), 4) << "an empty record set leaves the last list";
    EXPECT_EQ(form.PickCode(), QString());
    form.show();
    g->setRow(1);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(form.isVisible());
    ASSERT_TRUE(form.Finish());
    EXPECT_EQ(form.PickCode(), QStringLiteral("C1"));

    // Finish() was true after Space; cancelling the reopened form must turn it false again.
    form.Load(empty);
    form.show();
    QTest::mouseClick(form.cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Finish());
}

// Both pick lists open with the focus on the row of the box's value (its code, or the
// description the box shows), else on the first row: Enter alone keeps it, each Down moves one
// row on. A row further down the list is scrolled into sight.
TEST_F(PickerTest, PickListsOpenOnTheBoxsRowElseTheFirstForTheKeys)
{
    // For example, C2 with one Down goes from row 2 to row 3 and picks C3; 名稱3 is matched by
    // description; C99 is not among the 14 codes, so row 1 is used.
    const struct {
        QString current;
        int downs;
        QString picked;
    } cases[] = {
        {QString(), 0, QStringLiteral("C1")},         {QString(), 1, QStringLiteral("C2")},
        {QString(), 2, QStringLiteral("C3")},         {QStringLiteral("C2"), 0, QStringLiteral("C2")},
        {QStringLiteral("C2"), 1, QStringLiteral("C3")}, {QStringLiteral("名稱3"), 0, QStringLiteral("C3")},
        {QStringLiteral("C99"), 0, QStringLiteral("C1")}, {QStringLiteral("C11"), 1, QStringLiteral("C12")},
    };
    // Keys go to whichever widget has the focus, not straight to the grid, so a form that opens
    // with its focus elsewhere fails. An ASSERT here leaves just the lambda; the caller's checks
    // still run.
    const auto keys = [](QWidget &form, FlexGrid *g, int downs) {
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() is null while the application has no active window, so the
        // wait must come first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Checked before a key is sent, since Down could itself scroll the row into sight and mask
        // a wrong opening position.
        const QRect current = g->visualRect(g->model()->index(g->Row(), 0));
        EXPECT_TRUE(g->viewport()->rect().contains(current.center())) << "the current row is in sight";
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.current + QStringLiteral(" + %1 Down").arg(c.downs)));
        {
            dialogs::FrmCombo form;
            Recordset rs = Codes(14);
            form.LoadRST(rs);
            form.Begin(c.current);
            keys(form, form.fgCode(), c.downs);
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(form.Picked());
            EXPECT_EQ(form.Item(), c.picked);
        }
        {
            dialogs::FrmPickF2 form;
            Recordset rs = Codes(14);
            form.Load(rs, QString(), QString(), c.current);
            keys(form, form.fgCode(), c.downs);
            EXPECT_FALSE(form.isVisible());
            ASSERT_TRUE(form.Finish());
            EXPECT_EQ(form.PickCode(), c.picked);
        }
    }
}

// Each test starts with the three-row list open. A failed ASSERT in SetUp makes GoogleTest skip
// the test body, so the bodies can rely on a visible form.
class SelectTest : public PickerTest {
protected:
    void SetUp() override
    {
        Recordset rs = Codes(3);
        ASSERT_TRUE(form.Load(rs, QStringLiteral("訂單編號|聯絡人|電話"), QStringLiteral("訂位明細")));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    dialogs::FrmSelect form;
};

TEST_F(SelectTest, OkWithoutARowShowsTheNoticeAndStaysOpen)
{
    FlexGrid *g = form.fgCode();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("訂位明細"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("聯絡人"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("名稱1"));

    QTest::mouseClick(form.cmdOK(), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // dialogs() is the record of message boxes and dialogs:: the namespace; C++ ignores functions
    // when it looks up a name before ::. Comparing the whole list also proves there was exactly
    // one notice.
    EXPECT_EQ(dialogs().takePrompts(), (QList<rv::test::Prompt>{rv::test::SureNotice(QStringLiteral("請選擇一筆資料, 或按[取消]"))}));

    ClickRow(g, 2);
    QTest::mouseClick(form.cmdOK(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Cancelled());
    EXPECT_EQ(form.PickCode(), QStringLiteral("C2"));
    EXPECT_EQ(form.PickDscp(), QStringLiteral("名稱2"));
}

TEST_F(SelectTest, DoubleClickEnterAndSpaceActAsOk)
{
    FlexGrid *g = form.fgCode();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(3, 0)).center());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.PickCode(), QStringLiteral("C3"));

    // The form closes on each pass, so it is loaded and shown again. Loading without a title also
    // brings back the default caption after SetUp's 訂位明細.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        Recordset rs = Codes(3);
        ASSERT_TRUE(form.Load(rs));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("輔助輸入視窗"));
        form.show();
        g->setRow(1);
        QTest::keyClick(g, key);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.PickCode(), QStringLiteral("C1"));
    }
}

TEST_F(SelectTest, CancelClearsThePickAndEmptyRecordSetShowsNothing)
{
    ClickRow(form.fgCode(), 1);
    QTest::mouseClick(form.cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(form.PickCode(), QString());

    Recordset empty({"Code"}, {});
    // PickRST returns false when there is nothing to choose from, be it a set with a field but no
    // rows or a default-constructed one.
    EXPECT_FALSE(form.PickRST(empty, QString(), QString(), false));
    EXPECT_FALSE(form.isVisible());
    Recordset closed;
    EXPECT_FALSE(form.PickRST(closed, QString(), QString(), false));

    Recordset rs = Codes(1);
    ASSERT_TRUE(form.Load(rs, QString(), QString(), true));
    // The form is not showing now, so isVisible() would be false for its buttons in any case;
    // isHidden() is true for a child only if the child itself was hidden.
    EXPECT_TRUE(form.cmdOK()->isHidden()) << "single-button mode only shows the list";
}

TEST_F(SelectTest, SaveWritesTheWholeListOnlyWhenAFileWasChosen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));

    pickers().cancelSave();
    QTest::mouseClick(form.cmdSave(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(dir.isValid() && QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "cancel writes no file";
    const auto calls = pickers().takeCalls();
    ASSERT_EQ(calls.size(), 1);
    // The front of the folder path depends on the machine, so only the end of the recorded text is
    // compared.
    EXPECT_TRUE(calls.at(0).text.endsWith(QStringLiteral("/DAT|csv檔案(*.csv)|*.csv|All Files (*.*)|*.*||查詢明細.CSV")))
        << calls.at(0).text.toStdString();

    pickers().saveAs(path);
    QTest::mouseClick(form.cmdSave(), Qt::LeftButton);
    pickers().takeCalls();
    // Raw bytes are compared because the file must be in the code page with CRLF line ends, which
    // a comparison of decoded text could miss.
    EXPECT_EQ(rv::test::ReadBytes(path),
              platform::CodePage::fromUnicode(QStringLiteral("訂單編號,聯絡人,電話\r\nC1,名稱1,x1\r\nC2,名稱2,x2\r\nC3,名稱3,x3\r\n")));
    EXPECT_TRUE(form.isVisible()) << "saving does not close the list";
}

// Labels and patterns alternate between the bars. csv檔案(*.csv) already names its pattern and is
// kept; Excel does not, so (*.xlsx) is added. A bar at the end makes no empty entry.
TEST(FileDialogFilter, CommonDialogFilterBecomesQtFilter)
{
    EXPECT_EQ(dialogs::QtFilter(QStringLiteral("csv檔案(*.csv)|*.csv|All Files (*.*)|*.*|")),
              QStringLiteral("csv檔案(*.csv);;All Files (*.*)"));
    EXPECT_EQ(dialogs::QtFilter(QStringLiteral("Excel|*.xlsx")), QStringLiteral("Excel (*.xlsx)"));
}

TEST_F(PickerTest, ScriptedPickersAnswerFromTheirQueueAndFailOnAnUnexpectedCall)
{
    Recordset rs = Codes(2);
    // One answer is queued and the PickRST call uses it up, so the later PickItem call finds none.
    pickers().pickCombo(QStringLiteral("C2"), QStringLiteral("名稱2"));
    QString item, f2;
    EXPECT_TRUE(dialogs::frmCombo().PickRST(rs, item, &f2, QString(), QString()));
    EXPECT_EQ(item, QStringLiteral("C2"));
    EXPECT_EQ(f2, QStringLiteral("名稱2"));
    const auto calls = pickers().takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0).rows, (QList<QStringList>{{"C1", "名稱1"}, {"C2", "名稱2"}}));

    // Passes only if the statement raises exactly one non-fatal failure containing this text; that
    // failure then does not count against the test.
    EXPECT_NONFATAL_FAILURE(dialogs::frmCombo().PickItem(QStringLiteral("Select 1"), item), "Unexpected frmCombo.PickItem");
    pickers().takeCalls();
}

} // namespace
