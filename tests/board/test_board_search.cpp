#include "board/board_search.h"
#include "app/text_helpers.h"
#include "booking/search_runner.h"
#include "data/suite_connection.h"
#include "board_fixture.h"
#include "booking/history_window.h"
#include "booking/list_tab.h"
#include "widgets/status_panel.h"
#include "support/fake_keypad.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <atomic>

using namespace rv;
using rv::board::FmRV;

namespace {

class BoardSearchTest : public rv::test::BoardTest {
protected:
    void seed()
    {
        // Today's dinner on two tables, a lunch two days ahead, a list booking without a table,
        // one cancelled on the list.
        addRow(QStringLiteral("S-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("陳大文"), 6, 0);
        addRow(QStringLiteral("S-1"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("陳大文"), 6, 0);
        // Area 2 in the row is index 1 for grid() and currentArea(), which is why the tests look
        // for B1 in grid(1).
        addRow(QStringLiteral("S-2"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("陳小明"), 2, 0,
               QStringLiteral("12:00"), QStringLiteral("1"), QStringLiteral("2026/03/07"));
        addRow(QStringLiteral("S-3"), 0, 0, QString(), QStringLiteral("預定"), QStringLiteral("林無桌"), 3, 0,
               QStringLiteral("19:00"), QStringLiteral("2"), QStringLiteral("2026/03/06"));
        addRow(QStringLiteral("S-4"), 0, 0, QString(), QStringLiteral("取消"), QStringLiteral("王取消"), 3, 0,
               QStringLiteral("19:00"), QStringLiteral("2"), QStringLiteral("2026/03/06"));
        // The number ends like the fixture's default 0912345678, so 5678 finds S-2 as well as S-1.
        // Being an update after the insert, it also adds a line to the history of S-2.
        exec(QStringLiteral("Update TblBook Set Tel = '0223455678' Where BookNo = 'S-2'"));
        // The last four digits are 2333, split by the dash as 2-333, so the search has to match
        // digits across punctuation.
        exec(QStringLiteral("Update TblBook Set Tel = '0911-222-333' Where BookNo = 'S-3'"));
        exec(QStringLiteral("Update TblBook Set Tel = '0900777888' Where BookNo = 'S-4'"));
    }
    // Seeds first so the rows exist when the board loads. The window must be active before a key
    // is sent, because QApplication::focusWidget() returns null while no window of the application
    // has the focus. ASSERT macros cannot be used in a function that returns a value, hence
    // EXPECT_TRUE.
    FmRV &openShown()
    {
        seed();
        FmRV &f = open();
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        grid(0).setFocus();
        return f;
    }
    board::BoardSearch &search() { return form().search(); }
    QWidget *focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), static_cast<Qt::Key>(k), m); }
    void type(const char *text) { QTest::keyClicks(focused(), QString::fromLatin1(text)); }
    QStringList selectedTables(int g)
    {
        QStringList out;
        for (int r : grid(g).SelectedRows())
            out << grid(g).TextMatrix(r, FmRV::ColTblName);
        return out;
    }
    QString listCell(int row, int col)
    {
        auto *item = search().lstSearch().item(row, col);
        return item ? item->text() : QString();
    }
};

// A caller gives the last four digits; the host finds the booking, opens it on the board and
// comes back, by keyboard alone.
TEST_P(BoardSearchTest, TelephoneEndFoundAndOpenedOnTheBoardThenEscReturns)
{
    openShown();
    for (int k : {Qt::Key_F3, Qt::Key_F}) {
        grid(0).setFocus();
        key(k, k == Qt::Key_F ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_EQ(focused(), &search().txtSearch()) << "key " << k;
    }
    type("5678");
    // The list follows the typing after a short pause.
    RV_WAIT_UNTIL(search().lstSearch().isVisible(), 5000);
    ASSERT_EQ(search().lstSearch().rowCount(), 2);
    EXPECT_EQ(listCell(0, 0), QStringLiteral("2026/03/05 (四)"));
    EXPECT_EQ(listCell(0, 1), QStringLiteral("晚餐"));
    EXPECT_EQ(listCell(0, 3), QStringLiteral("A1,A2"));
    EXPECT_EQ(listCell(0, 4), QStringLiteral("陳大文"));
    EXPECT_EQ(listCell(0, 7), QStringLiteral("訂位"));
    EXPECT_EQ(listCell(1, 0), QStringLiteral("2026/03/07 (六)"));
    EXPECT_EQ(listCell(1, 2), QStringLiteral("12:00"));

    key(Qt::Key_Down);
    ASSERT_EQ(focused(), &search().lstSearch());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(search().lstSearch().isVisible());
    EXPECT_EQ(form().boardDate(), QStringLiteral("2026/03/07"));
    EXPECT_EQ(form().boardTerm(), QStringLiteral("1"));
    EXPECT_EQ(form().txtTerm().text(), QStringLiteral("午餐"));
    EXPECT_EQ(form().currentArea(), 1);
    EXPECT_EQ(grid(1).TextMatrix(grid(1).Row(), FmRV::ColTblName), QStringLiteral("B1"));
    EXPECT_EQ(selectedTables(1), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(focused(), &grid(1));

    // Another result from the same search, then back to where the host started.
    key(Qt::Key_F3);
    ASSERT_EQ(focused(), &search().txtSearch());
    EXPECT_TRUE(search().lstSearch().isVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(form().boardDate(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(form().boardTerm(), QStringLiteral("2"));
    EXPECT_EQ(selectedTables(0), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(selectedTables(1), QStringList{});
    key(Qt::Key_F3);
    key(Qt::Key_Escape);
    EXPECT_FALSE(search().lstSearch().isVisible());
    EXPECT_TRUE(search().txtSearch().text().isEmpty());
    EXPECT_EQ(form().boardDate(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(form().txtTerm().text(), QStringLiteral("晚餐"));
    EXPECT_EQ(form().tabPage().currentIndex(), 0);
}

TEST_P(BoardSearchTest, BookingWithoutTableOpensOnTheListAndCancelledOnlyWhenTicked)
{
    openShown();
    key(Qt::Key_F3);
    type("2333");
    key(Qt::Key_Return);   // searches at once
    ASSERT_EQ(search().lstSearch().rowCount(), 1);
    EXPECT_EQ(listCell(0, 4), QStringLiteral("林無桌"));
    key(Qt::Key_Return);   // opens it
    EXPECT_EQ(form().tabPage().currentIndex(), 1);
    auto &list = form().listTab().fgList();
    EXPECT_EQ(list.TextMatrix(list.Row(), booking::ListTab::ColBookNo), QStringLiteral("S-3"));
    // Esc leaves the new search where it began, on the list; Alt+Left goes back from the jump.
    key(Qt::Key_F3);
    key(Qt::Key_Escape);
    EXPECT_EQ(form().tabPage().currentIndex(), 1);
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form().tabPage().currentIndex(), 0);

    key(Qt::Key_F3);
    type("7888");
    key(Qt::Key_Return);
    ASSERT_EQ(search().lstSearch().rowCount(), 1);
    // Finding nothing still fills one row with a message, so a row count of 1 alone does not prove
    // a hit; results().hits tells the two apart.
    EXPECT_EQ(listCell(0, 0), QStringLiteral("查無訂位"));
    EXPECT_TRUE(search().results().hits.isEmpty());
    // Ticking the box has to repeat the search with the text already typed: no Return follows, yet
    // S-4 must appear.
    QTest::mouseClick(&search().chkCancelled(), Qt::LeftButton);
    ASSERT_EQ(search().results().hits.size(), 1);
    EXPECT_EQ(listCell(0, 4), QStringLiteral("王取消"));
    EXPECT_EQ(listCell(0, 7), QStringLiteral("取消"));
}

// Touch: "查詢" takes the text from the letter keypad and a tap on a result opens it.
TEST_P(BoardSearchTest, SearchButtonAsksTheKeypadAndATapOpensTheResult)
{
    openShown();
    auto &keys = rv::test::FakeKeypads::instance();
    // The answer is set before the click because the button asks for it at once, and the prompt
    // and results are read as soon as the click returns.
    keys.enter(QStringLiteral("S-2"));
    QTest::mouseClick(&search().cmdSearch(), Qt::LeftButton);
    const auto prompts = keys.takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().head, QStringLiteral("查詢訂位"));
    ASSERT_EQ(search().results().hits.size(), 1);
    auto &lst = search().lstSearch();
    const QRect cell = lst.visualRect(lst.model()->index(0, 4));
    QTest::mouseClick(lst.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(form().boardDate(), QStringLiteral("2026/03/07"));
    EXPECT_EQ(selectedTables(1), QStringList{QStringLiteral("B1")});
}

// "歷程" on a result lists what happened to the booking, newest first, including a change that
// another program made.
TEST_P(BoardSearchTest, HistoryOfAResultNewestFirst)
{
    openShown();
    // Runs as plain SQL past the form, so the history line for 2 → 3 cannot come from the board's
    // own commands.
    exec(QStringLiteral("Update TblBook Set BookCust = 3 Where BookNo = 'S-2'"));
    key(Qt::Key_F3);
    type("S-2");
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    ASSERT_EQ(focused(), &search().lstSearch());
    // The shortcut is meant for the result list, hence the Down and the focus check before it.
    key(Qt::Key_H, Qt::ControlModifier);
    auto &w = search().historyWindow();
    ASSERT_TRUE(w.isVisible());
    QStringList lines;
    for (int i = 0; i < w.lstHistory().count(); ++i)
        lines << w.lstHistory().item(i)->text();
    // Made, its telephone set by the fixture, then the guest count changed.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("修改 B1: 人數 2 → 3"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("修改 B1: 電話 0912345678 → 0223455678"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("新增 B1"))) << lines.at(2).toStdString();
    EXPECT_TRUE(w.lblBooking().text().startsWith(QStringLiteral("S-2  陳小明")));
}

// A hit on a table the board does not show on the booking's day (a holiday-only table on a
// weekday, a table of an area beyond the board's four) says why on the status line and shows the
// booking on the list, where its table can be changed; on a Saturday the board opens as a
// holiday and shows the holiday table.
TEST_P(BoardSearchTest, AHitOnATableTheBoardDoesNotShowSaysWhy)
{
    struct Case {
        const char *what;
        int area, tblNo;
        const char *table;
        QString date;
        QString said;   // "" = shown on the board
        bool addedSince = false;   // the table was set up after the board opened
    };
    const Case cases[] = {
        {"holiday table on a weekday", 1, 4, "H1", QStringLiteral("2026/03/06"),
         QStringLiteral("此訂位的桌子不在桌況上：H1 是假日桌，平日的桌況沒有此桌（已在批次輸入列出）")},
        {"a table of the fifth area", 5, 1, "E1", QStringLiteral("2026/03/06"),
         QStringLiteral("此訂位的桌子不在桌況上：E1 不在桌況顯示的區域（已在批次輸入列出）")},
        {"holiday table on a Saturday", 1, 4, "H1", QStringLiteral("2026/03/07"), {}},
        // Nothing about the table itself keeps it off: no reason, and no empty one.
        {"a table of an area set up since the board opened", 0, 1, "N1", QStringLiteral("2026/03/06"),
         QStringLiteral("此訂位的桌子不在桌況上（已在批次輸入列出）"), true},
    };
    openShown();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString bookNo = QStringLiteral("X-%1").arg(++n);
        if (c.addedSince) {
            exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '新區')").arg(c.area));
            exec(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (%1, %2, '%3', 4, '', 0)")
                     .arg(c.area).arg(c.tblNo).arg(QString::fromLatin1(c.table)));
        }
        const QString tel = QStringLiteral("09660001%1").arg(n, 2, 10, QLatin1Char('0'));
        addRow(bookNo, c.area, c.tblNo, QString::fromLatin1(c.table), QStringLiteral("1"), QStringLiteral("藏桌客"), 4, 0,
               QStringLiteral("18:30"), QStringLiteral("2"), c.date);
        exec(QStringLiteral("Update TblBook Set Tel = '") + tel + QStringLiteral("' Where BookNo = '") + bookNo + QLatin1Char('\''));
        form().tabPage().setCurrentIndex(0);
        grid(0).setFocus();
        key(Qt::Key_F3);
        type(tel.right(6).toLatin1().constData());
        key(Qt::Key_Return);
        ASSERT_EQ(search().lstSearch().rowCount(), 1);
        key(Qt::Key_Return);
        EXPECT_EQ(form().boardDate(), c.date);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(form().isHoliday());
            EXPECT_EQ(form().tabPage().currentIndex(), 0);
            EXPECT_EQ(selectedTables(0), QStringList{QString::fromLatin1(c.table)});
            continue;
        }
        EXPECT_EQ(form().elaMsg().Caption(), c.said);
        EXPECT_EQ(form().tabPage().currentIndex(), 1);
        auto &list = form().listTab().fgList();
        EXPECT_EQ(list.TextMatrix(list.Row(), booking::ListTab::ColBookNo), bookNo);
        EXPECT_EQ(focused(), &list);
    }
}

// Counts the searches the runner sends to the database and, for a text with "slow" in it, holds
// the statement up on the server as a search over a very large table would: until cancelled.
struct SlowSearches {
    explicit SlowSearches(bool pg)
    {
        booking::SearchRunner::setBeforeSearch([this, pg](data::Connection &cn, const booking::SearchRunner::Question &q) {
            ++asked;
            if (!q.typed.contains(QStringLiteral("slow")))
                return;
            slowRunning = true;
            cn.Open(pg ? QStringLiteral("Select pg_sleep(30)")
                       : QStringLiteral("With Recursive c(x) As (Select 1 Union All Select x + 1 From c Where x < 4000000000) "
                                        "Select count(*) From c"));
        });
    }
    ~SlowSearches() { booking::SearchRunner::setBeforeSearch({}); }
    std::atomic<int> asked{0};
    std::atomic<bool> slowRunning{false};
};

// A search held up on the server keeps neither the board nor the next search waiting: another
// workstation's booking reaches the board meanwhile, the next text's answer comes at once (the
// held statement cancelled), and the held search's late end never takes the newer answer's place.
TEST_P(BoardSearchTest, ASlowSearchHoldsNeitherTheBoardNorTheNextSearch)
{
    SlowSearches searches(GetParam() == "pg");
    openShown();
    key(Qt::Key_F3);
    type("slow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return searches.slowRunning.load(); }, 5000));
    QElapsedTimer held;
    held.start();

    data::Connection other;
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), other));
    data::SetDBType(&other, m_db->connString());
    other.Execute(QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, CustName, BookCust) "
                                 "Values (") + app::QuotDate(QStringLiteral("2026/03/05"))
                  + QStringLiteral(", 'S-9', 1, 3, 'A3', '2', '19:00', '1', '遠端客', 2)"));
    bool shown = false;
    while (!shown && held.elapsed() < 8000) {
        if (form().tickCount() < 25)
            form().Timer1_Timer();
        form().Timer1().stop();
        QTest::qWait(20);
        shown = rowOf(0, QStringLiteral("A3")) > 0 && cell(0, QStringLiteral("A3"), FmRV::ColName) == QStringLiteral("遠端客");
    }
    EXPECT_TRUE(shown) << "the board's refresh waited behind the search";
    EXPECT_TRUE(search().txtSearch().hasFocus());

    key(Qt::Key_A, Qt::ControlModifier);
    type("5678");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search().lstSearch().isVisible() && listCell(0, 4) == QStringLiteral("陳大文"); }, 8000))
        << "the next search waited for the held one";
    EXPECT_LT(held.elapsed(), 15000) << "the next search waited for the held one";
    // The held search has ended (cancelled) by now; its end changed nothing.
    QTest::qWait(2 * board::BoardSearch::kPauseMs);
    ASSERT_EQ(search().results().hits.size(), 2);
    EXPECT_EQ(listCell(1, 4), QStringLiteral("陳小明"));
    other.close();
}

// Typing a word sends one search, after the pause; Enter on it sends none more when its answer
// is there, and opens the first result.
TEST_P(BoardSearchTest, TypingAWordAsksOnce)
{
    SlowSearches searches(GetParam() == "pg");
    openShown();
    key(Qt::Key_F3);
    type("5678");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search().lstSearch().isVisible(); }, 5000));
    QTest::qWait(2 * board::BoardSearch::kPauseMs);
    EXPECT_EQ(searches.asked.load(), 1);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(searches.asked.load(), 1);
    EXPECT_EQ(form().boardDate(), QStringLiteral("2026/03/05"));
}

INSTANTIATE_TEST_SUITE_P(Db, BoardSearchTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
