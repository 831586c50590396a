// The booking list tab: loading and filtering, "新增" in both editions, tap and in-cell editing,
// the table conflicts, the update right, "刪除", and two workstations giving one table at once.
#include "board/board_fixture.h"
#include "booking/history_window.h"
#include "booking/list_tab.h"
#include "widgets/status_panel.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "support/fake_keypad.h"
#include "support/race.h"
#include "ticket/ctk.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

namespace rv::test {
namespace {

using booking::ListTab;

// Fixture for the list tab on top of BoardTest's database. A test stores its rows with listRow(),
// queues what the fake pickers, keypads and dialogs will answer, acts through tap(), type() or
// click(), then takes the recorded prompts and compares both the grid and the table. The queueing
// comes first because the fakes answer while the tap or click is still running.
class ListTabTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // "Y" is the right to change bookings. With "N" taps and typing are refused on the status
        // line, as WithoutTheUpdateRightNothingChanges checks, so the editing tests need it set
        // before they act.
        data::DV().gsUFlag = QStringLiteral("Y");
        // The ticket hooks live in one shared object reached through current(), so they are reset
        // here and again in TearDown. Otherwise the start lambda of one test would still answer in
        // the next.
        ticket::CtkCalls::reset();
    }
    void TearDown() override
    {
        // The tab goes before the base class takes its own things down. Left to the unique_ptr it
        // would live on until the fixture itself is destroyed, which is after TearDown.
        m_tab.reset();
        ticket::CtkCalls::reset();
        FakeKeypads::instance().verifyAllTaken();
        BoardTest::TearDown();
    }

    // Makes the tab on the first call and hands back the same one afterwards. Rows stored before
    // that first call are in the grid at once; rows stored later show only after a query. Globals
    // that the tab should see from the start have to be set before it too.
    ListTab &tab()
    {
        if (!m_tab) {
            m_tab = std::make_unique<ListTab>();
            m_tab->resize(1000, 600);
            m_tab->show();
            m_tab->activateWindow();
            // Key events go to QApplication::focusWidget(), which is null while no window of the
            // program is active, so typing has to wait for the activation. It is EXPECT and not
            // ASSERT because gtest's ASSERT macros return without a value and this method returns
            // a reference.
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_tab.get()));
            // An empty period loads the whole date, so lunch and dinner rows are both in the grid.
            m_tab->InitList(QStringLiteral("2026/03/05"), QString());
        }
        return *m_tab;
    }
    data::FlexGrid &grid() { return tab().fgList(); }
    FakeKeypads &keys() { return FakeKeypads::instance(); }
    FakeDatePickers &dates() { return FakeDatePickers::instance(); }

    // A list row without a table, as "新增" leaves it; returns its RNo.
    long long listRow(const QString &bookNo, const QString &name, const QString &term = QStringLiteral("2"),
                      const QString &date = QStringLiteral("2026/03/05"), const QString &tbl = QString(), int area = 0,
                      int tblNo = 0)
    {
        // Tests lean on these defaults when an edit is refused: the cell must then go back to 2
        // adults, 1 child, 18:00, 0912000000 or 預定. The contact and the area name are left unset
        // and show as empty cells.
        booking::TblBookRecord r;
        r.OPDate = date;
        r.BookNo = bookNo;
        r.BookTerm = term;
        r.BookTime = QStringLiteral("18:00");
        r.CustName = name;
        r.Tel = QStringLiteral("0912000000");
        r.BookCust = QStringLiteral("2");
        r.CustTotal = QStringLiteral("1");
        r.Status = QStringLiteral("預定");
        r.CustMark = QStringLiteral("一般訂位");
        r.CFlag = QStringLiteral("B");
        r.SalesRep = QStringLiteral("U01");
        r.TblName = tbl;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(tblNo);
        // Nothing above sets RNo, so the number returned is the one ADD_TblBook leaves in the
        // record. It is the key with which the tests find the row again in the grid and in
        // TblBook.
        EXPECT_TRUE(booking::ADD_TblBook(r, data::gCN()));
        return r.RNo;
    }
    // Finds a booking by the hidden RNo column, since its place in the grid depends on the sorting
    // and the filter. Row 0 holds the headings, so the search starts at 1, and a list of one
    // booking has Rows() == 2. A booking that is not listed gives -1.
    int rowOfRNo(long long rno)
    {
        for (int r = 1; r < grid().Rows(); ++r)
            if (grid().TextMatrix(r, ListTab::ColRNo) == QString::number(rno))
                return r;
        return -1;
    }
    // Reads one stored column straight from TblBook, past the grid, so that a cell which merely
    // looks right does not pass. A row that is gone reads as an empty string, which
    // DeleteAsksFirst uses. The column name is pasted into the statement and must be a plain
    // literal.
    QString db(long long rno, const QString &column)
    {
        return scalar(QStringLiteral("Select ") + column + QStringLiteral(" From TblBook Where RNo = ") + QString::number(rno));
    }
    // The stored date is parsed and written again as yyyy/MM/dd, so a comparison does not depend
    // on the form in which a database returns a date as text. Text that does not parse gives an
    // empty string.
    QString dbDate(long long rno)
    {
        const auto d = app::ParseDate(db(rno, QStringLiteral("OPDate")));
        return d ? d->date().toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    // Scrolls first, because visualRect() is measured in the viewport: the centre of a cell
    // outside the visible part would be a point where the click hits nothing or another cell.
    QPoint cellCentre(int row, int col)
    {
        const QModelIndex index = grid().model()->index(row, col);
        grid().scrollTo(index);
        return grid().visualRect(index).center();
    }
    // A tap on a cell, with the mouse.
    void tap(int row, int col)
    {
        // The click goes to the viewport and not to the grid itself. In Qt's item views the
        // viewport receives the mouse events for the cells, and cellCentre() is in its
        // coordinates.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(row, col));
    }
    // Typing into a cell: the cell becomes current, the keys go to whatever has the focus.
    void type(int row, int col, const QString &text, bool enter = true)
    {
        // The focus widget is looked up anew for each key below: the grid takes the first one, and
        // the editor this opens takes the rest. With enter false the editor stays open and nothing
        // is committed yet, which AFailedWriteLeavesTheCellAsStored needs.
        grid().setRow(row);
        grid().setCol(col);
        grid().setFocus();
        // 目前狀態 opens for typing only when asked for (F2); a typed character alone is ignored.
        if (col == ListTab::ColStatus)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        // keyClicks knows Latin-1 only; an IME's characters come as keys carrying their text.
        for (const QChar ch : text)
            if (ch.unicode() < 0x100)
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        if (enter) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();   // the editor commits on a queued call
        }
    }
    // Looks the button up by its object name among the tab's children. It goes through tab(), so a
    // click that comes first in a test also makes and loads the tab.
    void click(const char *button)
    {
        QTest::mouseClick(tab().findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    QString status() { return tab().statusLine().Caption(); }
    // Without a condition this counts the whole table, whatever date or period the grid shows, so
    // it also notices rows the list would not display. The condition is inserted as SQL text.
    int count(const QString &where = QString())
    {
        return scalar(QStringLiteral("Select Count(*) From TblBook") + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where)).toInt();
    }

    // Null until tab() is first called. LoadsTheDateAndNarrowsByPeriod fills it by itself, as it
    // needs InitList with a period, where tab() passes an empty one.
    std::unique_ptr<ListTab> m_tab;
};

// Walks the two filters, date and period, through load, query, pick and cancel. Four rows are
// enough to tell them apart: two at dinner and one at lunch on 2026/03/05, and one at dinner the
// day after.
TEST_P(ListTabTest, LoadsTheDateAndNarrowsByPeriod)
{
    const long long a = listRow(QStringLiteral("20260305-002"), QStringLiteral("晚二"), QStringLiteral("2"));
    // Stored after the first row but with the lower booking number, so the order in the grid shows
    // sorting by number and not by insertion: this row must come first. It also has a table, which
    // fills the area and table cells.
    const long long b = listRow(QStringLiteral("20260305-001"), QStringLiteral("晚一"), QStringLiteral("2"), QStringLiteral("2026/03/05"),
                                QStringLiteral("A1"), 1, 1);
    const long long c = listRow(QStringLiteral("20260305-003"), QStringLiteral("午"), QStringLiteral("1"));
    listRow(QStringLiteral("20260306-001"), QStringLiteral("明天"), QStringLiteral("2"), QStringLiteral("2026/03/06"));

    // The first load takes the board's period while the period box stays empty.
    m_tab = std::make_unique<ListTab>();
    m_tab->InitList(QStringLiteral("2026/03/05"), QStringLiteral("2"));
    EXPECT_EQ(tab().txtOPDate().text(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(tab().txtBookTerm().text(), QString());
    // One heading row and the two dinner rows; the lunch row and the row of the next day are left
    // out.
    ASSERT_EQ(grid().Rows(), 3);
    EXPECT_EQ(grid().Cols(), 18);
    // The expected cells in column order, 0 to 17. The two empty ones are values listRow() does
    // not set, and the last four belong to the hidden columns, beginning with the RNo at index 14.
    const QStringList first = {QStringLiteral("2026/03/05"), QStringLiteral("2"), QStringLiteral("20260305-001"), QStringLiteral("A1"),
                               QStringLiteral("晚一"), QStringLiteral("0912000000"), QStringLiteral("2"), QStringLiteral("1"),
                               QStringLiteral("18:00"), QString(), QStringLiteral("U01"), QStringLiteral("B"),
                               QStringLiteral("一般訂位"), QStringLiteral("預定"), QString::number(b), QStringLiteral("1"),
                               QString(), QStringLiteral("1")};
    for (int col = 0; col < 18; ++col)
        EXPECT_EQ(grid().TextMatrix(1, col), first.at(col)) << col;
    EXPECT_EQ(grid().TextMatrix(2, ListTab::ColRNo), QString::number(a));
    // The hidden columns carry the keys of a row, its RNo, area and table. TextMatrix still reads
    // them, which is how rowOfRNo() works.
    for (int col = ListTab::ColRNo; col <= ListTab::ColTblNo; ++col)
        EXPECT_TRUE(grid().ColHidden(col));
    EXPECT_EQ(grid().TextMatrix(0, ListTab::ColTel), QStringLiteral("電話"));

    // "查詢" with an empty period box lists the whole date, period by period.
    m_tab->resize(1000, 600);
    m_tab->show();
    click("cmdQuery");
    // The heading and the three rows of the date. The period given to InitList no longer counts
    // here, as the query goes by the empty period box. The lunch row leads although its number,
    // 003, is the highest, because the period sorts before the number.
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColRNo), QString::number(c));

    // The period picker narrows the list; a cancelled pick widens it again.
    pickers().pickF2(QStringLiteral("1"), QStringLiteral("午餐"));
    // The pick is queued beforehand, since the picker opens and is answered inside the double
    // click. The box then shows the name 午餐, while the code behind it is what termCode() returns.
    QTest::mouseDClick(&tab().txtBookTerm(), Qt::LeftButton);
    const auto calls = pickers().takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].heads, (QStringList{QStringLiteral("時段代碼"), QStringLiteral("時段名稱")}));
    EXPECT_EQ(tab().txtBookTerm().text(), QStringLiteral("午餐"));
    click("cmdQuery");
    EXPECT_EQ(grid().Rows(), 2);
    pickers().cancelF2();
    QTest::mouseDClick(&tab().txtBookTerm(), Qt::LeftButton);
    pickers().takeCalls();
    // A cancelled period pick clears the code along with the text. With the code left behind, the
    // box would look empty while the query still narrowed by lunch.
    EXPECT_EQ(tab().termCode(), QString());
    EXPECT_EQ(tab().txtBookTerm().text(), QString());

    // The calendar changes the date; no pick leaves it.
    dates().pickDate(QDate(2026, 3, 6));
    // The first double click takes 03/06 and the second is cancelled. Both openings must be
    // recorded, and the date must still be 03/06 after the cancel: unlike the period, a cancelled
    // date is not cleared.
    QTest::mouseDClick(&tab().txtOPDate(), Qt::LeftButton);
    dates().cancelDate();
    QTest::mouseDClick(&tab().txtOPDate(), Qt::LeftButton);
    EXPECT_EQ(dates().takePrompts(), (QStringList{QStringLiteral("frmFgDate"), QStringLiteral("frmFgDate")}));
    EXPECT_EQ(tab().txtOPDate().text(), QStringLiteral("2026/03/06"));
    // A single tap opens each picker too, and only once.
    dates().cancelDate();
    QTest::mouseClick(&tab().txtOPDate(), Qt::LeftButton);
    // Queued events run before the openings are counted, so a second opening that was merely
    // posted would be counted as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(dates().takePrompts(), QStringList{QStringLiteral("frmFgDate")});
    pickers().cancelF2();
    QTest::mouseClick(&tab().txtBookTerm(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(pickers().takeCalls().size(), 1);
    click("cmdQuery");
    // Both filters together: the date is now 03/06 and the period box is empty after the cancel,
    // which leaves the heading and the single row of that day.
    ASSERT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColCustName), QStringLiteral("明天"));
}

// Adding without the site edition asks nothing: the click stores a row of placeholders at once, to
// be filled in through the cells. The fixture has no keypad answer queued here.
TEST_P(ListTabTest, AddNewStandardEdition)
{
    tab();
    click("cmdAddNew");
    ASSERT_EQ(grid().Rows(), 2);
    const long long rno = grid().TextMatrix(1, ListTab::ColRNo).toLongLong();
    EXPECT_EQ(dbDate(rno), QStringLiteral("2026/03/05"));
    EXPECT_EQ(db(rno, QStringLiteral("BookTerm")), QString());   // no period chosen
    // The number is the date as eight digits, a dash and a three-digit count, which starts at 001
    // for a date without bookings.
    EXPECT_EQ(db(rno, QStringLiteral("BookNo")), QStringLiteral("20260305-001"));
    // This is the literal text HH:mm, a hint shown in the cell. Anything that reads BookTime has
    // to expect a value that is no time.
    EXPECT_EQ(db(rno, QStringLiteral("BookTime")), QStringLiteral("HH:mm"));
    EXPECT_EQ(db(rno, QStringLiteral("CustName")), QStringLiteral("訂位名稱"));
    EXPECT_EQ(db(rno, QStringLiteral("Tel")), QStringLiteral("TEL"));
    EXPECT_EQ(db(rno, QStringLiteral("SalesRep")), QStringLiteral("U01"));
    EXPECT_EQ(db(rno, QStringLiteral("CFlag")), QStringLiteral("BYICR"));
    EXPECT_EQ(db(rno, QStringLiteral("CustMark")), QStringLiteral("一般訂位"));
    EXPECT_EQ(db(rno, QStringLiteral("Status")), QStringLiteral("預定"));
    // Read through toInt(), so an empty value and a 0 pass alike: a new row has no area and no
    // guests yet.
    EXPECT_EQ(db(rno, QStringLiteral("AreaNo")).toInt(), 0);
    EXPECT_EQ(db(rno, QStringLiteral("BookCust")).toInt(), 0);
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColBookNo), QStringLiteral("20260305-001"));
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColCustName), QStringLiteral("訂位名稱"));

    // With a period chosen, the row takes it; the new row scrolls to the top.
    for (int i = 0; i < 30; ++i)
        listRow(QStringLiteral("20260305-9%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("x"));
    pickers().pickF2(QStringLiteral("2"), QStringLiteral("晚餐"));
    tab().txtBookTerm_DblClick();
    pickers().takeCalls();
    click("cmdQuery");
    click("cmdAddNew");
    // The row added first had no period and dropped out with the query. The grid now holds the
    // heading, thirty filler rows and the new one, so the last index is 31.
    const int last = grid().Rows() - 1;
    // Two checks on the scrolling: the top row has moved down from the start, and the centre of
    // the new row's first cell lies inside the visible part.
    EXPECT_GT(grid().TopRow(), 1);
    EXPECT_TRUE(grid().viewport()->rect().contains(grid().visualRect(grid().model()->index(last, 0)).center()));
    EXPECT_EQ(db(grid().TextMatrix(last, ListTab::ColRNo).toLongLong(), QStringLiteral("BookTerm")), QStringLiteral("2"));
    // The new number is 002 and not 930: the filler rows numbered 900 to 929 do not push the count
    // up, while the row added by the first click does.
    EXPECT_EQ(grid().TextMatrix(last, ListTab::ColBookNo), QStringLiteral("20260305-002"));
}

// A date typed with dashes is the same day: the row is stored and numbered by it.
TEST_P(ListTabTest, AddNewOnADateTypedWithDashes)
{
    // The text is set directly, with no query after it, so the click has to work from what the box
    // holds at that moment. The loaded date has no rows, hence exactly one row besides the heading
    // afterwards.
    tab().txtOPDate().setText(QStringLiteral("2026-03-06"));
    click("cmdAddNew");
    ASSERT_EQ(grid().Rows(), 2);
    const long long rno = grid().TextMatrix(1, ListTab::ColRNo).toLongLong();
    EXPECT_EQ(dbDate(rno), QStringLiteral("2026/03/06"));
    EXPECT_EQ(db(rno, QStringLiteral("BookNo")), QStringLiteral("20260306-001"));
}

// The ticket program as the exchange sees it: the reply lands as soon as it is started.
void answerTicket(const QString &reply)
{
    // The program counts as not running, so it is started, and the start hook writes the reply
    // file right there in the folder it is given. The hooks outlive this function, which is why
    // the reply is captured by value.
    ticket::CtkCalls::current().isRunning = [](const QString &) { return false; };
    ticket::CtkCalls::current().start = [reply](const QString &, const QString &folder) {
        // Written as code page bytes with a CR LF at the end, not as UTF-8, so that the Chinese
        // names and messages take the same conversion as the tab's own reading of the file must
        // undo.
        WriteBytes(QDir(folder).filePath(QStringLiteral("OUT.txt")), platform::CodePage::fromUnicode(reply + QStringLiteral("\r\n")));
    };
}

// With the site edition, "新增" becomes a dialogue: telephone, query to the ticket program, name,
// period, time, and only then the row. Each case ends it at some point and checks what was asked
// up to there, what was said, and whether a row exists.
TEST_P(ListTabTest, AddNewSiteEditionAsksTheTicketSystem)
{
    // The folder exchanged with the ticket program. The object has to live to the end of the test,
    // because the directory is removed with it and IN.txt is still read near the end.
    QTemporaryDir ctk;
    platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("CTK"), QStringLiteral("Folder"), ctk.path());
    // This value of gsCustApp is what turns "新增" and the telephone cell over to the ticket system;
    // the tests that leave it alone see the plain behaviour.
    app::G().gsCustApp = QStringLiteral("ZAVQ");
    app::G().gsPOSID = QStringLiteral("POS01");
    const QString phoneHead = QStringLiteral("請輸入客戶的電話"), timeHead = QStringLiteral("訂位時間(四碼數字)");
    // One run of the dialogue. The script queues just the answers that run gets to, and keypads
    // and prompts are compared as whole lists, so a question asked after a refusal fails the case
    // as surely as one that is missing.
    struct Case {
        const char *what;
        std::function<void(ListTabTest &)> script;
        QString reply;                 // the ticket program's answer ("" when not asked)
        QList<KeypadPrompt> keypads;
        QList<Prompt> prompts;
        int combos;                    // period lists offered
        bool added;
    };
    const auto phone = [](const QString &tel) { return [tel](ListTabTest &) { FakeKeypads::instance().enter(tel); }; };
    // The last field is the text the keypad opens with. It is empty for the telephone and the
    // time; for the name it is what the ticket program returned, so the name passes from the reply
    // into the next question.
    const KeypadPrompt askPhone{QStringLiteral("frmANumKey"), QStringLiteral("ShowInput2"), phoneHead, QString()};
    const KeypadPrompt askTime{QStringLiteral("frmNumKey"), QStringLiteral("ShowInput2"), timeHead, QString()};
    const QString nameHead = QStringLiteral("訂位名稱(可修改)");
    const KeypadPrompt askName{QStringLiteral("frmANumKey"), QStringLiteral("ShowInput2"), nameHead, QStringLiteral("王小明")};
    const KeypadPrompt askNameEmpty{QStringLiteral("frmANumKey"), QStringLiteral("ShowInput2"), nameHead, QString()};
    // After the word and its padding come four digits of result, then the text. 0000 accepts the
    // caller, and what stands before the colon is the name. Any other result, such as 0001 in the
    // case of the unknown caller, ends the dialogue with its number and text in the notice.
    const QString ok = QStringLiteral("MOHTQUERY   0000王小明:C001");
    // The telephone is checked for its length before its digits: 091234567 has nine characters and
    // is refused as too short, while 09123456AB has ten and is refused for its letters. The booked
    // case has to stay last, as the rows are not cleared between the cases.
    const Case cases[] = {
        {"keypad left", [](ListTabTest &) { FakeKeypads::instance().leave(); }, {}, {askPhone}, {SureNotice(QStringLiteral("電話號碼一定要輸入?"))}, 0, false},
        {"nine digits", phone(QStringLiteral("091234567")), {}, {askPhone}, {SureNotice(QStringLiteral("電話號碼一定是十碼"))}, 0, false},
        {"letters", phone(QStringLiteral("09123456AB")), {}, {askPhone}, {SureNotice(QStringLiteral("電話號碼一定是數字"))}, 0, false},
        {"unknown caller", phone(QStringLiteral("0900000000")), QStringLiteral("MOHTQUERY   0001查無此電話"), {askPhone},
         {SureNotice(QStringLiteral("主機回傳錯誤碼:0001,查無此電話\r\n無法繼續訂位作業"))}, 0, false},
        {"no period picked",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().enter(QStringLiteral("王小明")); FakePickers::instance().cancelCombo(); },
         ok, {askPhone, askName}, {SureNotice(QStringLiteral("時段別一定要輸入"))}, 1, false},
        {"no time",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().enter(QStringLiteral("王小明")); FakePickers::instance().pickCombo(QStringLiteral("2")); FakeKeypads::instance().leave(); },
         ok, {askPhone, askName, askTime}, {SureNotice(QStringLiteral("訂位時間一定要輸入"))}, 1, false},
        {"hour 24",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().enter(QStringLiteral("王小明")); FakePickers::instance().pickCombo(QStringLiteral("2")); FakeKeypads::instance().enter(QStringLiteral("2430")); },
         ok, {askPhone, askName, askTime}, {SureNotice(QStringLiteral("小時要在0-23之間"))}, 1, false},
        {"three digits",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().enter(QStringLiteral("王小明")); FakePickers::instance().pickCombo(QStringLiteral("2")); FakeKeypads::instance().enter(QStringLiteral("930")); },
         ok, {askPhone, askName, askTime}, {SureNotice(QStringLiteral("請輸入四碼數字"))}, 1, false},
        // The host sees the name the ticket program gave and leaves: nothing is stored.
        {"name left", [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().leave(); },
         ok, {askPhone, askName}, {}, 0, false},
        // A caller the ticket system knows without a name: the host types it.
        {"no name given",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0955000111")); FakeKeypads::instance().enter(QString(41, QChar(0x6797))); },
         QStringLiteral("MOHTQUERY   0000:"), {askPhone, askNameEmpty}, {SureNotice(QStringLiteral("訂位名稱長度不可超過40"))}, 0, false},
        // The name is corrected before it is stored.
        {"booked",
         [](ListTabTest &) { FakeKeypads::instance().enter(QStringLiteral("0912345678")); FakeKeypads::instance().enter(QStringLiteral(" 王曉明 ")); FakePickers::instance().pickCombo(QStringLiteral("2")); FakeKeypads::instance().enter(QStringLiteral("1830")); },
         ok, {askPhone, askName, askTime}, {}, 1, true},
    };
    // Made after the settings above, so the edition and the ticket folder are in place when the
    // tab is built, and before the loop, so the cases share one grid.
    tab();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answerTicket(c.reply);
        c.script(*this);
        // The grid is compared with its own size before the click, so a row added to the list but
        // not to the table, or the other way round, shows as a difference.
        const int before = grid().Rows();
        click("cmdAddNew");
        EXPECT_EQ(keys().takePrompts(), c.keypads);
        EXPECT_EQ(dialogs().takePrompts(), c.prompts);
        const auto calls = pickers().takeCalls();
        // ASSERT, because the next lines index into the list of calls. A case that stops before
        // the period must not have opened the period list at all.
        ASSERT_EQ(calls.size(), c.combos);
        if (c.combos) {
            EXPECT_EQ(calls[0].form, QStringLiteral("frmCombo"));
            EXPECT_EQ(calls[0].rows, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("午餐")}, {QStringLiteral("2"), QStringLiteral("晚餐")}}));
        }
        EXPECT_EQ(grid().Rows(), before + (c.added ? 1 : 0));
        // TblBook is counted outright: it must be empty after each refused case, which also shows
        // that a run broken off halfway leaves no partial row behind.
        EXPECT_EQ(count(), c.added ? 1 : 0);
    }
    // Checks the row of the booked case. The name was entered as " 王曉明 " with blanks around it,
    // replacing 王小明 from the ticket program, and is stored trimmed; the time typed as 1830 is
    // stored as 18:30.
    const long long rno = grid().TextMatrix(1, ListTab::ColRNo).toLongLong();
    EXPECT_EQ(db(rno, QStringLiteral("CustName")), QStringLiteral("王曉明"));
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColCustName), QStringLiteral("王曉明"));
    EXPECT_EQ(db(rno, QStringLiteral("Tel")), QStringLiteral("0912345678"));
    EXPECT_EQ(db(rno, QStringLiteral("BookTerm")), QStringLiteral("2"));
    EXPECT_EQ(db(rno, QStringLiteral("BookTime")), QStringLiteral("18:30"));
    // The request of the latest run: the same word and padding as in the reply, 0000, and the ten
    // digits of the telephone directly after, ended by CR LF. That is why the zeros seem to run
    // into the number.
    EXPECT_EQ(ReadBytes(QDir(ctk.path()).filePath(QStringLiteral("IN.txt"))), QByteArray("MOHTQUERY   00000912345678\r\n"));

    // The time as the list's cells show it, colon and all, is the same time.
    exec(QStringLiteral("Delete From TblBook"));
    answerTicket(ok);
    keys().enter(QStringLiteral("0912345678"));
    keys().enter(QStringLiteral("王小明"));
    pickers().pickCombo(QStringLiteral("2"));
    keys().enter(QStringLiteral("20:00"));
    click("cmdAddNew");
    keys().takePrompts();
    pickers().takeCalls();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(scalar(QStringLiteral("Select BookTime From TblBook")), QStringLiteral("20:00"));
    // The row deleted by SQL above is still in the grid; the query brings the list back in line
    // with the table.
    click("cmdQuery");

    // "未設定時段別" when the site has no meal periods.
    exec(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    // The telephone and the name are still asked for, and so two answers are queued. The missing
    // periods are noticed only when the dialogue gets to the period, and the notice takes the
    // place of an empty list.
    answerTicket(ok);
    keys().enter(QStringLiteral("0912345678"));
    keys().enter(QStringLiteral("王小明"));
    click("cmdAddNew");
    keys().takePrompts();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("未設定時段別"))});
}

// A ticket program that never answers: the host hears one question and nothing after it,
// whichever way he answers it, and nothing is stored.
TEST_P(ListTabTest, NoReplyFromTheTicketSystemIsOneQuestion)
{
    QTemporaryDir ctk;
    platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("CTK"), QStringLiteral("Folder"), ctk.path());
    app::G().gsCustApp = QStringLiteral("ZAVQ");
    auto &calls = ticket::CtkCalls::current();
    // Two polls of 50 ms make the waiting short enough for a test that runs it twice. The start
    // hook does nothing, so no reply file ever appears.
    calls.polls = 2;
    calls.pollMs = 50;
    calls.isRunning = [](const QString &) { return false; };
    calls.start = [](const QString &, const QString &) {};
    tab();
    // -1 stands for OK and 0 for Cancel, as DeleteAsksFirst shows with the same fake. Neither may
    // lead on to the name, the period or a second notice.
    for (int answer : {-1, 0}) {
        SCOPED_TRACE(answer);
        keys().enter(QStringLiteral("0912345678"));
        dialogs().answer(answer);
        click("cmdAddNew");
        keys().takePrompts();
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("呼叫票券系統失敗."))});
        EXPECT_EQ(count(), 0);
        // Just the heading row: the list has not gained a row that the table does not have.
        EXPECT_EQ(grid().Rows(), 1);
    }
}

// With the site edition a telephone typed into a cell goes through the same query as in "新增". The
// write waits for the answer: with 0001 the old number stays in the cell and in the table, with
// 0000 the new one is stored.
TEST_P(ListTabTest, SiteEditionChecksATypedTelephoneWithTheTicketSystem)
{
    QTemporaryDir ctk;
    platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("CTK"), QStringLiteral("Folder"), ctk.path());
    app::G().gsCustApp = QStringLiteral("ZAVQ");
    const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
    tab();
    answerTicket(QStringLiteral("MOHTQUERY   0001查無此電話"));
    type(1, ListTab::ColTel, QStringLiteral("0900000000"));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("主機回傳錯誤碼:0001,查無此電話\r\n無法繼續訂位作業"))});
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColTel), QStringLiteral("0912000000"));
    EXPECT_EQ(db(rno, QStringLiteral("Tel")), QStringLiteral("0912000000"));

    answerTicket(QStringLiteral("MOHTQUERY   0000王小明:C001"));
    type(1, ListTab::ColTel, QStringLiteral("0912345678"));
    // Now the same route with a caller who is known. The name in the reply is not needed for this
    // edit; the checks are on the number alone.
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColTel), QStringLiteral("0912345678"));
    EXPECT_EQ(db(rno, QStringLiteral("Tel")), QStringLiteral("0912345678"));
    EXPECT_EQ(ReadBytes(QDir(ctk.path()).filePath(QStringLiteral("IN.txt"))), QByteArray("MOHTQUERY   00000912345678\r\n"));
}

// Enter on a cell that is not being edited moves on instead of opening an editor. From 目前狀態, the
// last visible column, it passes over the hidden ones to the first column of the next row.
TEST_P(ListTabTest, EnterMovesOnLikeTab)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("甲"));
    listRow(QStringLiteral("20260305-002"), QStringLiteral("乙"));
    tab();
    grid().setRow(1);
    grid().setCol(ListTab::ColCustMark);
    grid().setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid().Col(), ListTab::ColStatus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().Col(), ListTab::ColOPDate);
    EXPECT_FALSE(grid().isEditing());
}

// CheckTime is static and works on text alone, so this needs neither a tab nor a database and runs
// once. A good time is rewritten as HH:mm in the caller's string; a refused one is left as it was
// typed, with the reason in msg.
TEST(ListTabCheckTime, FourDigitsToHoursAndMinutes)
{
    // Blanks and full-width characters are normalised and the colon dropped before four digits are
    // asked for: 20:00 passes, but 20:0 leaves three digits and is refused. The hour is judged
    // next, then the minute, so 1860 fails on its minutes. An empty string passes with allowNull
    // set; without it the result is false with no message, so a caller has to find its own words.
    struct Case { QString in; bool allowNull; bool ok; QString out, msg; } cases[] = {
        {QStringLiteral("1830"), false, true, QStringLiteral("18:30"), QString()},
        {QStringLiteral("0000"), false, true, QStringLiteral("00:00"), QString()},
        {QStringLiteral("2359"), false, true, QStringLiteral("23:59"), QString()},
        {QStringLiteral("20:00"), false, true, QStringLiteral("20:00"), QString()},
        {QStringLiteral(" ２０：３０ "), false, true, QStringLiteral("20:30"), QString()},
        {QStringLiteral("20:0"), false, false, QStringLiteral("20:0"), QStringLiteral("請輸入四碼數字")},
        {QStringLiteral("25:00"), false, false, QStringLiteral("25:00"), QStringLiteral("小時要在0-23之間")},
        {QString(), true, true, QString(), QString()},
        {QString(), false, false, QString(), QString()},
        {QStringLiteral("930"), false, false, QStringLiteral("930"), QStringLiteral("請輸入四碼數字")},
        {QStringLiteral("18a0"), false, false, QStringLiteral("18a0"), QStringLiteral("請輸入四碼數字")},
        {QStringLiteral("2400"), false, false, QStringLiteral("2400"), QStringLiteral("小時要在0-23之間")},
        {QStringLiteral("1860"), false, false, QStringLiteral("1860"), QStringLiteral("分鐘要在0-59之間")},
    };
    for (const auto &c : cases) {
        // A copy is passed, because CheckTime writes its result back through the argument and c.in
        // is still needed for the failure text.
        QString t = c.in, msg;
        EXPECT_EQ(ListTab::CheckTime(t, msg, c.allowNull), c.ok) << c.in.toStdString();
        EXPECT_EQ(t, c.out);
        EXPECT_EQ(msg, c.msg);
    }
}

// One tap on each visible column that reacts, with the answer given, left or wrong. It pins down
// which kind of input a column opens, a calendar, a list or a keypad, and that after a cancel or a
// refusal the cell and the table both keep the stored value.
TEST_P(ListTabTest, TapEditingPerColumn)
{
    using Script = std::function<void(ListTabTest &)>;
    // These helpers queue a single answer: a keypad entry, a keypad left, or a choice in a list.
    // They are run just before the tap, since the input opens and closes within it.
    const auto key = [](const QString &s) -> Script { return [s](ListTabTest &) { FakeKeypads::instance().enter(s); }; };
    const auto leave = [](ListTabTest &) { FakeKeypads::instance().leave(); };
    const auto combo = [](const QString &s) -> Script { return [s](ListTabTest &) { FakePickers::instance().pickCombo(s); }; };
    // The counts of pickers and keypads matter as much as the values: they show that a tap opened
    // the expected kind of input once, and that a tap on the booking number or the name opened
    // none.
    struct Case {
        const char *what;
        int col;
        Script script;
        QString cell;       // what the cell shows afterwards
        QString column;     // the TblBook column and what it holds ("" = not checked)
        QString stored;
        QString status;     // status line
        int pickerCalls;
        int keypads;
    };
    // Guest counts have to be whole numbers, so 1.5 is refused just like words and the cell keeps
    // its 1. The time accepts 0000 as midnight, so zero is a value there and not a sign of missing
    // input. A refusal appears on the status line, not in a dialog.
    const Case cases[] = {
        {"date", ListTab::ColOPDate, [](ListTabTest &) { FakeDatePickers::instance().pickDate(QDate(2026, 3, 6)); }, QStringLiteral("2026/03/06"),
         QStringLiteral("OPDate"), QStringLiteral("2026/03/06"), {}, 0, 0},
        {"date cancelled", ListTab::ColOPDate, [](ListTabTest &) { FakeDatePickers::instance().cancelDate(); }, QStringLiteral("2026/03/05"),
         QStringLiteral("OPDate"), QStringLiteral("2026/03/05"), {}, 0, 0},
        {"period", ListTab::ColBookTerm, [](ListTabTest &) { FakePickers::instance().pickF2(QStringLiteral("1"), QStringLiteral("午餐")); },
         QStringLiteral("1"), QStringLiteral("BookTerm"), QStringLiteral("1"), {}, 1, 0},
        {"table", ListTab::ColTblName, combo(QStringLiteral("B1")), QStringLiteral("B1"), QStringLiteral("TblName"), QStringLiteral("B1"), {}, 1, 0},
        {"table cancelled", ListTab::ColTblName, [](ListTabTest &) { FakePickers::instance().cancelCombo(); }, QString(), QStringLiteral("TblName"), QString(), {}, 1, 0},
        {"table of no area", ListTab::ColTblName, combo(QStringLiteral("Z9")), QString(), QStringLiteral("TblName"), QString(),
         QStringLiteral("無此區別-7"), 1, 0},
        {"telephone", ListTab::ColTel, key(QStringLiteral("0922333444")), QStringLiteral("0922333444"), QStringLiteral("Tel"),
         QStringLiteral("0922333444"), {}, 0, 1},
        {"telephone left", ListTab::ColTel, leave, QStringLiteral("0912000000"), QStringLiteral("Tel"), QStringLiteral("0912000000"), {}, 0, 1},
        {"adults", ListTab::ColBookCust, key(QStringLiteral("4")), QStringLiteral("4"), QStringLiteral("BookCust"), QStringLiteral("4"), {}, 0, 1},
        {"adults not a number", ListTab::ColBookCust, key(QStringLiteral("4); Delete From TblBook; --")), QStringLiteral("2"),
         QStringLiteral("BookCust"), QStringLiteral("2"), QStringLiteral("成人人數輸入錯誤"), 0, 1},
        {"children", ListTab::ColCustTotal, key(QStringLiteral("3")), QStringLiteral("3"), QStringLiteral("CustTotal"), QStringLiteral("3"), {}, 0, 1},
        {"children not a number", ListTab::ColCustTotal, key(QStringLiteral("1.5")), QStringLiteral("1"), QStringLiteral("CustTotal"),
         QStringLiteral("1"), QStringLiteral("兒童人數輸入錯誤"), 0, 1},
        {"time", ListTab::ColBookTime, key(QStringLiteral("1830")), QStringLiteral("18:30"), QStringLiteral("BookTime"), QStringLiteral("18:30"), {}, 0, 1},
        {"time of three digits", ListTab::ColBookTime, key(QStringLiteral("930")), QStringLiteral("18:00"), QStringLiteral("BookTime"),
         QStringLiteral("18:00"), QStringLiteral("訂位時間輸入四碼數字"), 0, 1},
        {"time no clock has", ListTab::ColBookTime, key(QStringLiteral("2575")), QStringLiteral("18:00"), QStringLiteral("BookTime"),
         QStringLiteral("18:00"), QStringLiteral("小時要在0-23之間"), 0, 1},
        {"midnight", ListTab::ColBookTime, key(QStringLiteral("0000")), QStringLiteral("00:00"), QStringLiteral("BookTime"),
         QStringLiteral("00:00"), {}, 0, 1},
        {"reasons", ListTab::ColCFlag, key(QStringLiteral("BYI")), QStringLiteral("BYI"), QStringLiteral("CFlag"), QStringLiteral("BYI"), {}, 0, 1},
        {"kind", ListTab::ColCustMark, combo(QStringLiteral("VIP")), QStringLiteral("VIP"), QStringLiteral("CustMark"), QStringLiteral("VIP"), {}, 1, 0},
        {"state", ListTab::ColStatus, combo(QStringLiteral("取消")), QStringLiteral("取消"), QStringLiteral("Status"), QStringLiteral("取消"),
         QStringLiteral("目前狀態已改為 取消，共 1 筆"), 1, 0},
        {"state cancelled", ListTab::ColStatus, [](ListTabTest &) { FakePickers::instance().cancelCombo(); }, QStringLiteral("預定"),
         QStringLiteral("Status"), QStringLiteral("預定"), {}, 1, 0},
        {"booking number", ListTab::ColBookNo, [](ListTabTest &) {}, QStringLiteral("20260305-001"), QString(), QString(), {}, 0, 0},
        {"name", ListTab::ColCustName, [](ListTabTest &) {}, QStringLiteral("客"), QString(), QString(), {}, 0, 0},
    };
    // Z9 lies in area 7, for which there is no area record. The fake returns whatever was queued,
    // listed or not, so the case "table of no area" can pick a table the list does not show and
    // gets 無此區別-7.
    exec(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (7, 1, 'Z9', 4, '', 0)"));
    tab();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from one fresh row with the default values, so an earlier edit cannot
        // make a later one pass. The RNo is new each time and the grid is loaded again before the
        // tap.
        exec(QStringLiteral("Delete From TblBook"));
        const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
        tab().cmdQuery_Click();
        c.script(*this);
        tap(1, c.col);
        EXPECT_EQ(grid().TextMatrix(1, c.col), c.cell);
        if (!c.column.isEmpty()) {
            EXPECT_EQ(c.column == QLatin1String("OPDate") ? dbDate(rno) : db(rno, c.column), c.stored);
        }
        // Compared in the cases without a message too, where it must be empty: text left over from
        // the case before would fail here.
        EXPECT_EQ(status(), c.status);
        const auto calls = pickers().takeCalls();
        EXPECT_EQ(calls.size(), c.pickerCalls);
        EXPECT_EQ(keys().takePrompts().size(), c.keypads);
        // Date prompts are taken off the fake but not compared; whether the calendar was opened
        // shows in the resulting cell.
        dates().takePrompts();
        if (c.col == ListTab::ColTblName && c.cell == QLatin1String("B1")) {
            // The tables of the board's four areas on a weekday, without the holiday-only H1 and
            // without the tables of the fifth area and of an area TblArea does not have.
            EXPECT_EQ(calls[0].heads, (QStringList{QStringLiteral("桌別"), QStringLiteral("座位 / 狀態")}));
            EXPECT_EQ(calls[0].rows, (QList<QStringList>{{QStringLiteral("A1"), QStringLiteral("4人  空桌")},
                                                         {QStringLiteral("A2"), QStringLiteral("4人  空桌")},
                                                         {QStringLiteral("A3"), QStringLiteral("6人  空桌")},
                                                         {QStringLiteral("B1"), QStringLiteral("10人  空桌")},
                                                         {QStringLiteral("C1"), QStringLiteral("2人  空桌")},
                                                         {QStringLiteral("D1"), QStringLiteral("2人  空桌")}}));
            // Choosing B1 fills more than the visible name: area 2, table 1 and the area name 包廂
            // go into the hidden cells and into the row. With the name alone, later edits would
            // work with the area and table numbers of the old table.
            EXPECT_EQ(grid().TextMatrix(1, ListTab::ColAreaNo), QStringLiteral("2"));
            EXPECT_EQ(grid().TextMatrix(1, ListTab::ColTblNo), QStringLiteral("1"));
            EXPECT_EQ(grid().TextMatrix(1, ListTab::ColAreaName), QStringLiteral("包廂"));
            EXPECT_EQ(db(rno, QStringLiteral("AreaName")), QStringLiteral("包廂"));
        }
        if (c.col == ListTab::ColStatus && c.pickerCalls) {
            EXPECT_EQ(calls[0].heads, QStringList{QStringLiteral("目前狀態")});
        }
        if (c.col == ListTab::ColCustMark) {
            EXPECT_EQ(calls[0].rows, (QList<QStringList>{{QStringLiteral("一般訂位")}, {QStringLiteral("VIP")}, {QStringLiteral("指定")}, {QStringLiteral("其他")}}));
        }
    }
    EXPECT_EQ(count(), 1);
}

// The same columns by keyboard. Typing has to come to the same stored values as tapping, plus the
// cases a picker cannot produce, such as unknown periods and tables, dates without a year, or
// full-width digits from an input method.
TEST_P(ListTabTest, InCellEditingChecksEachColumn)
{
    // A case with a refusal leaves the last three fields empty, since the loop then compares with
    // the value the cell had before the typing.
    struct Case {
        const char *what;
        int col;
        QString typed;
        QString refusal;    // status line; the cell keeps what is stored
        QString cell;
        QString column, stored;
    };
    // A date without a year, 12/20 or 0308, comes out in 2026, the year of the row's own date;
    // 1320 is refused for its month. A blank name is no error but no change either: the cell goes
    // back to 客 without a message. Full-width digits are stored as plain ones, １２ as 12. 目前狀態 and
    // the reasons take free text, even with a quote in it.
    const Case cases[] = {
        {"booking number", ListTab::ColBookNo, QStringLiteral("9"), QStringLiteral("此欄位不可修改"), QStringLiteral("20260305-001"), {}, {}},
        {"date", ListTab::ColOPDate, QStringLiteral("2026/03/07"), {}, QStringLiteral("2026/03/07"), QStringLiteral("OPDate"), QStringLiteral("2026/03/07")},
        {"not a date", ListTab::ColOPDate, QStringLiteral("03/77"), QStringLiteral("日期格式錯誤"), {}, {}, {}},
        {"month and day", ListTab::ColOPDate, QStringLiteral("12/20"), {}, QStringLiteral("2026/12/20"), QStringLiteral("OPDate"), QStringLiteral("2026/12/20")},
        {"month and day as digits", ListTab::ColOPDate, QStringLiteral("0308"), {}, QStringLiteral("2026/03/08"), QStringLiteral("OPDate"), QStringLiteral("2026/03/08")},
        {"no such month", ListTab::ColOPDate, QStringLiteral("1320"), QStringLiteral("日期格式錯誤"), {}, {}, {}},
        {"period", ListTab::ColBookTerm, QStringLiteral("1"), {}, QStringLiteral("1"), QStringLiteral("BookTerm"), QStringLiteral("1")},
        {"no such period", ListTab::ColBookTerm, QStringLiteral("9"), QStringLiteral("時段別錯誤"), {}, {}, {}},
        {"table", ListTab::ColTblName, QStringLiteral("B1"), {}, QStringLiteral("B1"), QStringLiteral("AreaNo"), QStringLiteral("2")},
        {"no such table", ListTab::ColTblName, QStringLiteral("QQ"), QStringLiteral("桌名錯誤"), {}, {}, {}},
        {"name", ListTab::ColCustName, QStringLiteral("Chen"), {}, QStringLiteral("Chen"), QStringLiteral("CustName"), QStringLiteral("Chen")},
        {"name too long", ListTab::ColCustName, QString(41, QLatin1Char('n')), QStringLiteral("訂位名稱長度不可超過40"), {}, {}, {}},
        {"blank name", ListTab::ColCustName, QStringLiteral("   "), {}, QStringLiteral("客"), QStringLiteral("CustName"), QStringLiteral("客")},
        {"adults", ListTab::ColBookCust, QStringLiteral("6"), {}, QStringLiteral("6"), QStringLiteral("BookCust"), QStringLiteral("6")},
        {"adults in an IME's digits", ListTab::ColBookCust, QStringLiteral("\u3000１２"), {}, QStringLiteral("12"), QStringLiteral("BookCust"), QStringLiteral("12")},
        {"adults in letters", ListTab::ColBookCust, QStringLiteral("ab"), QStringLiteral("成人人數輸入錯誤"), {}, {}, {}},
        {"children in letters", ListTab::ColCustTotal, QStringLiteral("x"), QStringLiteral("兒童人數輸入錯誤"), {}, {}, {}},
        {"time", ListTab::ColBookTime, QStringLiteral("19:15"), {}, QStringLiteral("19:15"), QStringLiteral("BookTime"), QStringLiteral("19:15")},
        {"time as typed", ListTab::ColBookTime, QStringLiteral("2359"), {}, QStringLiteral("23:59"), QStringLiteral("BookTime"), QStringLiteral("23:59")},
        {"time in an IME's digits", ListTab::ColBookTime, QStringLiteral("２０：００"), {}, QStringLiteral("20:00"), QStringLiteral("BookTime"), QStringLiteral("20:00")},
        {"hour no clock has", ListTab::ColBookTime, QStringLiteral("2575"), QStringLiteral("小時要在0-23之間"), {}, {}, {}},
        {"minute no clock has", ListTab::ColBookTime, QStringLiteral("19:60"), QStringLiteral("分鐘要在0-59之間"), {}, {}, {}},
        {"time in words", ListTab::ColBookTime, QStringLiteral("7pm"), QStringLiteral("訂位時間輸入四碼數字"), {}, {}, {}},
        {"contact", ListTab::ColContact, QStringLiteral("Lin"), {}, QStringLiteral("Lin"), QStringLiteral("Contact"), QStringLiteral("Lin")},
        {"sales", ListTab::ColSalesRep, QStringLiteral("S9"), {}, QStringLiteral("S9"), QStringLiteral("SalesRep"), QStringLiteral("S9")},
        {"quote", ListTab::ColCFlag, QStringLiteral("B'Y"), {}, QStringLiteral("B'Y"), QStringLiteral("CFlag"), QStringLiteral("B'Y")},
        {"kind", ListTab::ColCustMark, QStringLiteral("VIP"), {}, QStringLiteral("VIP"), QStringLiteral("CustMark"), QStringLiteral("VIP")},
        {"state", ListTab::ColStatus, QStringLiteral("X"), {}, QStringLiteral("X"), QStringLiteral("Status"), QStringLiteral("X")},
    };
    tab();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From TblBook"));
        const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
        tab().cmdQuery_Click();
        int beeps = 0;
        const QString before = grid().TextMatrix(1, c.col);
        // The handler holds a reference to the local counter, so it is taken out again right after
        // the typing, before the counter goes out of scope at the end of the round.
        platform::SetBeepHandler([&] { ++beeps; });
        type(1, c.col, c.typed);
        platform::SetBeepHandler({});
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(status(), c.refusal);
            // A refusal made while typing sounds exactly two beeps; one or three would mean that
            // the check ran a different number of times or signalled differently.
            EXPECT_EQ(beeps, 2);
            // The refused text is not kept: the editor has closed on the stored value.
            EXPECT_FALSE(grid().isEditing());
            // The value was read from the grid before the typing, so this shows that the refusal
            // changed nothing whichever column is being tried.
            EXPECT_EQ(grid().TextMatrix(1, c.col), before);
            continue;
        }
        EXPECT_FALSE(grid().isEditing());
        // A status edit says how many rows of the booking took it: a row without a table is no table.
        EXPECT_EQ(status(), c.col == ListTab::ColStatus ? QStringLiteral("目前狀態已改為 X，共 1 筆") : QString());
        EXPECT_EQ(grid().TextMatrix(1, c.col), c.cell);
        // The table cases compare the stored AreaNo instead of the name, which shows that typing
        // B1 looks the table up and brings its area along, just as picking it does.
        EXPECT_EQ(c.column == QLatin1String("OPDate") ? dbDate(rno) : db(rno, c.column), c.stored);
    }
    // A table typed into the cell brings its hidden area and table cells along.
    EXPECT_EQ(count(), 1);

    // A longer name than the column had room for widens the column: the name is never cut.
    const QString longName = QStringLiteral("Chen Da-wen and his family of twelve");
    type(1, ListTab::ColCustName, longName);
    EXPECT_GE(grid().columnWidth(ListTab::ColCustName), grid().fontMetrics().horizontalAdvance(longName));
}

// A host types a wrong period, is refused, and goes on with the keyboard: the refused cell shows
// its stored value again with no editor left open, so the next keys reach the cell they are meant
// for; the refusal goes from the status line by itself, and at once with the next good edit.
TEST_P(ListTabTest, ARefusedCellGoesBackAndTheNextKeysStartAfresh)
{
    const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
    // A short display time, so the wait further down can watch the message disappear by itself
    // without holding the test up.
    tab().setMessageTime(300);
    // Unlike type(), this sets neither the cell nor the focus: the keys go wherever the previous
    // step left them. That is the point of the test, as an editor left open would swallow them.
    const auto keys = [](const QString &text, Qt::Key end) {
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), end);
        QCoreApplication::processEvents();
    };
    grid().setRow(1);
    grid().setCol(ListTab::ColBookTerm);
    grid().setFocus();
    keys(QStringLiteral("9"), Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("時段別錯誤"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColBookTerm), QStringLiteral("2"));
    EXPECT_EQ(db(rno, QStringLiteral("BookTerm")), QStringLiteral("2"));
    // The focus is back on the grid itself and not on an editor, so the arrow keys below move from
    // cell to cell instead of moving a cursor within text.
    EXPECT_EQ(QApplication::focusWidget(), &grid());

    // On to the time, by arrow keys: an hour no clock has is refused with the words that say so.
    for (int c = ListTab::ColBookTerm; c < ListTab::ColBookTime; ++c)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(grid().Col(), ListTab::ColBookTime);
    keys(QStringLiteral("2599"), Qt::Key_Return);
    // 2599 is wrong twice over, and the hour is named because it is checked before the minutes.
    EXPECT_EQ(status(), QStringLiteral("小時要在0-23之間"));
    // The period is looked at again here, since keys landing in the wrong cell would show in it
    // first.
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColBookTerm), QStringLiteral("2"));
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColBookTime), QStringLiteral("18:00"));
    EXPECT_FALSE(grid().isEditing());
    // Left alone, the message goes.
    RV_WAIT_UNTIL(status().isEmpty(), 3000);

    keys(QStringLiteral("2599"), Qt::Key_Return);
    EXPECT_EQ(status(), QStringLiteral("小時要在0-23之間"));
    // Typed right after the second refusal, so the empty status line comes from the good edit and
    // not from the message running out.
    keys(QStringLiteral("1930"), Qt::Key_Return);
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(db(rno, QStringLiteral("BookTime")), QStringLiteral("19:30"));
    EXPECT_EQ(db(rno, QStringLiteral("BookTerm")), QStringLiteral("2"));
}

// A table is held by date, period and table together. The holder has A1 at dinner on 03/05, and
// each other row differs from it in one point: no table, lunch, or the next day. Closing that one
// gap by an edit must be refused, whether it is the table, the period or the date that changes.
TEST_P(ListTabTest, ATableIsNeverHeldTwiceInOnePeriod)
{
    const long long holder = listRow(QStringLiteral("20260305-001"), QStringLiteral("先"), QStringLiteral("2"), QStringLiteral("2026/03/05"),
                                     QStringLiteral("A1"), 1, 1);
    const long long other = listRow(QStringLiteral("20260305-002"), QStringLiteral("後"));
    const long long lunch = listRow(QStringLiteral("20260305-003"), QStringLiteral("午"), QStringLiteral("1"), QStringLiteral("2026/03/05"),
                                    QStringLiteral("A1"), 1, 1);
    const long long tomorrow = listRow(QStringLiteral("20260306-001"), QStringLiteral("明"), QStringLiteral("2"), QStringLiteral("2026/03/06"),
                                       QStringLiteral("A1"), 1, 1);
    tab();
    const QList<Prompt> taken{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))};

    // By tap.
    pickers().pickCombo(QStringLiteral("A1"));
    // The notice must come up and both the table and the grid must stay as they were. A check made
    // after the write, or a cell updated before it, would show in one of the two.
    tap(rowOfRNo(other), ListTab::ColTblName);
    pickers().takeCalls();
    EXPECT_EQ(dialogs().takePrompts(), taken);
    EXPECT_EQ(db(other, QStringLiteral("TblName")), QString());
    EXPECT_EQ(grid().TextMatrix(rowOfRNo(other), ListTab::ColTblName), QString());

    // By typing the name: refused as well, the cell shows what the row holds.
    type(rowOfRNo(other), ListTab::ColTblName, QStringLiteral("A1"));
    EXPECT_EQ(dialogs().takePrompts(), taken);
    EXPECT_EQ(db(other, QStringLiteral("TblName")), QString());
    EXPECT_EQ(grid().TextMatrix(rowOfRNo(other), ListTab::ColTblName), QString());

    // The lunch row moving to dinner, by typing the period; the row of tomorrow moving to today, by tap.
    type(rowOfRNo(lunch), ListTab::ColBookTerm, QStringLiteral("2"));
    EXPECT_EQ(dialogs().takePrompts(), taken);
    EXPECT_EQ(db(lunch, QStringLiteral("BookTerm")), QStringLiteral("1"));
    EXPECT_EQ(grid().TextMatrix(rowOfRNo(lunch), ListTab::ColBookTerm), QStringLiteral("1"));
    // The row of 03/06 is not in the list of 03/05, so the list is loaded for its own day first;
    // rowOfRNo() would otherwise give -1.
    tab().InitList(QStringLiteral("2026/03/06"), QString());
    dates().pickDate(QDate(2026, 3, 5));
    tap(rowOfRNo(tomorrow), ListTab::ColOPDate);
    dates().takePrompts();
    EXPECT_EQ(dialogs().takePrompts(), taken);
    EXPECT_EQ(dbDate(tomorrow), QStringLiteral("2026/03/06"));
    EXPECT_EQ(grid().TextMatrix(rowOfRNo(tomorrow), ListTab::ColOPDate), QStringLiteral("2026/03/06"));

    // Once the holder lets go, the table is free; the holder itself may tap its own table again.
    tab().InitList(QStringLiteral("2026/03/05"), QString());
    pickers().pickCombo(QStringLiteral("A1"));
    // The holder picks the A1 it already has. The conflict check has to leave out the row being
    // edited, or a booking would be in conflict with itself.
    tap(rowOfRNo(holder), ListTab::ColTblName);
    pickers().takeCalls();
    // Moving the holder to A2 is what frees A1, so the same pick that was refused at the beginning
    // now goes through for the other row.
    type(rowOfRNo(holder), ListTab::ColTblName, QStringLiteral("A2"));
    pickers().pickCombo(QStringLiteral("A1"));
    tap(rowOfRNo(other), ListTab::ColTblName);
    pickers().takeCalls();
    EXPECT_EQ(db(holder, QStringLiteral("TblName")), QStringLiteral("A2"));
    EXPECT_EQ(db(other, QStringLiteral("TblName")), QStringLiteral("A1"));
    EXPECT_EQ(grid().TextMatrix(rowOfRNo(other), ListTab::ColTblName), QStringLiteral("A1"));
}

// A party that had left ("" or "6") and is typed back into a state that holds its tables gets
// them only while no other booking holds them; a state that does not hold a table, or another
// booking that has let go too, leaves nothing to refuse. A joined booking comes back whole or not at all.
TEST_P(ListTabTest, APartyThatLeftComesBackOnlyToItsFreeTables)
{
    struct Case {
        const char *what;
        QString was;            // the returning party's state
        QStringList itsTables;  // the returning party's tables, one row each
        QString otherState;     // another booking on A2 at dinner ("" = none)
        QString otherTerm;
        QString typed;
        bool refused;
        QString said;           // status line when written
    };
    // "" and "6" are the states that hold no table; "1" and 預定 both hold one. The name left is
    // simply an empty string, used for the returning party and for the other one alike.
    const QString left, moved = QStringLiteral("6"), live = QStringLiteral("1");
    const QStringList a2{QStringLiteral("A2")}, joined{QStringLiteral("A1"), QStringLiteral("A2")};
    // In the joined case A1 is free but A2 is taken at dinner, so both rows must keep their old
    // state. With the other party at lunch there is no conflict, both rows change, and the message
    // says 2 桌. The last case writes "6" over "": as neither holds a table, the live booking on A2
    // does not matter.
    const Case cases[] = {
        {"left, the table taken since", left, a2, live, QStringLiteral("2"), QStringLiteral("預定"), true, {}},
        {"moved off, the table taken since", moved, a2, QStringLiteral("預定"), QStringLiteral("2"), QStringLiteral("1"), true, {}},
        {"joined, one of its tables taken", left, joined, live, QStringLiteral("2"), QStringLiteral("預定"), true, {}},
        {"the other party left too", left, a2, left, QStringLiteral("2"), QStringLiteral("預定"), false, QStringLiteral("目前狀態已改為 預定，共 1 桌")},
        {"the other party moved off", left, a2, moved, QStringLiteral("2"), QStringLiteral("預定"), false, QStringLiteral("目前狀態已改為 預定，共 1 桌")},
        {"the other party at lunch", left, joined, live, QStringLiteral("1"), QStringLiteral("預定"), false, QStringLiteral("目前狀態已改為 預定，共 2 桌")},
        {"a state that holds no table", left, a2, live, QStringLiteral("2"), QStringLiteral("6"), false, QStringLiteral("目前狀態已改為 6，共 1 桌")},
    };
    const QList<Prompt> taken{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))};
    tab();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From TblBook"));
        QList<long long> rows;
        // The rows share one booking number, which is what makes them one joined booking. Area and
        // table numbers follow the name: A1 is table 1 and A2 is table 2, both in area 1.
        for (const QString &t : c.itsTables)
            rows << listRow(QStringLiteral("20260305-001"), QStringLiteral("舊"), QStringLiteral("2"), QStringLiteral("2026/03/05"), t, 1,
                            t == QLatin1String("A1") ? 1 : 2);
        // listRow() stores 預定, so the state is set by SQL, which also gets past the very check
        // under test and lets two bookings stand on one table before the edit.
        for (long long r : rows)
            exec(QStringLiteral("Update TblBook Set Status = '") + c.was + QStringLiteral("' Where RNo = ") + QString::number(r));
        if (!c.otherTerm.isEmpty()) {
            const long long other = listRow(QStringLiteral("20260305-002"), QStringLiteral("新"), c.otherTerm, QStringLiteral("2026/03/05"),
                                            QStringLiteral("A2"), 1, 2);
            exec(QStringLiteral("Update TblBook Set Status = '") + c.otherState + QStringLiteral("' Where RNo = ") + QString::number(other));
        }
        tab().cmdQuery_Click();
        // The state is typed into the first row alone. The loop below then expects the same result
        // in each row of the booking, so the edit has to reach the rows that were not touched.
        type(rowOfRNo(rows.first()), ListTab::ColStatus, c.typed);
        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(dialogs().takePrompts(), c.refused ? taken : QList<Prompt>());
        for (long long r : rows) {
            EXPECT_EQ(db(r, QStringLiteral("Status")), c.refused ? c.was : c.typed);
            EXPECT_EQ(grid().TextMatrix(rowOfRNo(r), ListTab::ColStatus), c.refused ? c.was : c.typed);
        }
        if (!c.refused) {
            EXPECT_EQ(status(), c.said);
        }
        // Whatever was typed, no table holds two live bookings at dinner.
        EXPECT_LE(count(QStringLiteral("TblName = 'A2' And BookTerm = '2' And Status <> '' And Status <> '6'")), 1);
    }
}

// The table picker calls a table taken exactly when picking it would be refused: a row of a
// party that has left still keeps the table from the list.
TEST_P(ListTabTest, ThePickerOffersOnlyTablesItWouldGive)
{
    // Giving a table is stricter than coming back to one: here a row with the state "" or "6"
    // still counts as taken, although the test above lets a returning party back in beside it.
    // Another period does not count.
    struct Case { const char *what; QString state; QString term; bool taken; } cases[] = {
        {"a live booking", QStringLiteral("預定"), QStringLiteral("2"), true},
        {"a party that left", QString(), QStringLiteral("2"), true},
        {"a party moved off", QStringLiteral("6"), QStringLiteral("2"), true},
        {"another period", QStringLiteral("預定"), QStringLiteral("1"), false},
    };
    tab();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From TblBook"));
        const long long holder = listRow(QStringLiteral("20260305-001"), QStringLiteral("先"), c.term, QStringLiteral("2026/03/05"),
                                         QStringLiteral("A3"), 1, 3);
        exec(QStringLiteral("Update TblBook Set Status = '") + c.state + QStringLiteral("' Where RNo = ") + QString::number(holder));
        const long long rno = listRow(QStringLiteral("20260305-002"), QStringLiteral("後"));
        tab().cmdQuery_Click();
        // A3 is picked in each case, even when the list calls it taken, because the fake does not
        // look at the list. So the words in the list and the outcome of the pick can be compared.
        pickers().pickCombo(QStringLiteral("A3"));
        tap(rowOfRNo(rno), ListTab::ColTblName);
        const auto calls = pickers().takeCalls();
        ASSERT_EQ(calls.size(), 1);
        const auto a3 = std::find_if(calls[0].rows.begin(), calls[0].rows.end(),
                                     [](const QStringList &r) { return r.value(0) == QLatin1String("A3"); });
        // ASSERT, because the iterator is dereferenced in the next line and A3 might be missing
        // from the list altogether.
        ASSERT_NE(a3, calls[0].rows.end());
        // A taken table stays in the list with 已有訂位 in place of 空桌 and is not left out, so the
        // host can see why it is not available.
        EXPECT_EQ(a3->value(1), c.taken ? QStringLiteral("6人  已有訂位") : QStringLiteral("6人  空桌"));
        EXPECT_EQ(dialogs().takePrompts(), c.taken ? QList<Prompt>{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))} : QList<Prompt>());
        EXPECT_EQ(db(rno, QStringLiteral("TblName")), c.taken ? QString() : QStringLiteral("A3"));
    }
}

// Both ways of editing are tried without the right. No keypad answer is queued for the tap, as the
// refusal has to come before a keypad opens, and for the typing no editor may be left open.
TEST_P(ListTabTest, WithoutTheUpdateRightNothingChanges)
{
    const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
    data::DV().gsUFlag = QStringLiteral("N");
    tab();
    tap(1, ListTab::ColBookCust);
    EXPECT_EQ(status(), QStringLiteral("沒有修改訂位資料的權限"));
    type(1, ListTab::ColCustName, QStringLiteral("Other"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(status(), QStringLiteral("沒有修改訂位資料的權限"));
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColCustName), QStringLiteral("客"));
    EXPECT_EQ(db(rno, QStringLiteral("CustName")), QStringLiteral("客"));
    EXPECT_EQ(db(rno, QStringLiteral("BookCust")).toInt(), 2);
}

TEST_P(ListTabTest, AFailedWriteLeavesTheCellAsStored)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
    tab();
    // Typed without Enter, so the editor is still open and nothing has been written when the
    // connection closes. The Return after that is what starts the write that fails.
    type(1, ListTab::ColContact, QStringLiteral("Lin"), false);
    data::gCN().close();   // the server goes away while the operator types
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    const auto prompts = dialogs().takePrompts();
    // Exactly one prompt: a failed write must not be reported by the save and then again by a
    // reload. ASSERT, as the first entry is read below.
    ASSERT_EQ(prompts.size(), 1);
    // A driver that reports the closed connection as an outage gets the plain notice; one that
    // reports an ordinary error gets the error box naming the step.
    if (data::gCN().isLost())
        EXPECT_EQ(prompts[0].text, QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入"));
    else {
        EXPECT_EQ(prompts[0].form, QStringLiteral("SysMsgBox"));
        EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("fmRV_fgList_AfterEdit")));
    }
    // listRow() sets no contact, so the stored value is empty and the typed Lin has to disappear.
    // The table cannot be asked, because the connection is closed.
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColContact), QString());
}

// The deletion needs a current row and a confirmation. The first two clicks have no current row
// and expect silence; a question asked there would turn up as an extra prompt in the first
// comparison below.
TEST_P(ListTabTest, DeleteAsksFirst)
{
    tab();
    click("cmdDelete");   // an empty list: nothing happens
    const long long a = listRow(QStringLiteral("20260305-001"), QStringLiteral("甲"));
    const long long b = listRow(QStringLiteral("20260305-002"), QStringLiteral("乙"), QStringLiteral("2"), QStringLiteral("2026/03/05"),
                                QStringLiteral("A02"), 1, 2);
    click("cmdQuery");
    click("cmdDelete");   // no current row yet
    // A tap on the name makes row 2 current and opens no input, as TapEditingPerColumn shows for
    // that column.
    tap(2, ListTab::ColCustName);
    // The question names the guest and the table it deletes.
    const Prompt question{QStringLiteral("frmSure"), QStringLiteral("是否要刪除 乙 的訂位(A02)?"), QStringLiteral("訊息視窗"),
                          QStringLiteral("OK|Cancel")};
    // 0 is Cancel and leaves both rows; -1 further down is OK and deletes. The same question is
    // expected both times, so the first answer must not be remembered.
    dialogs().answer(0);
    click("cmdDelete");
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{question});
    EXPECT_EQ(count(), 2);
    dialogs().answer(-1);
    click("cmdDelete");
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{question});
    EXPECT_EQ(count(), 1);
    // The neighbour must survive: the deletion goes by the current row's booking and not by its
    // date or by what the list shows. The deleted row reads back as empty.
    EXPECT_EQ(db(a, QStringLiteral("CustName")), QStringLiteral("甲"));
    EXPECT_EQ(db(b, QStringLiteral("CustName")), QString());
    ASSERT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColCustName), QStringLiteral("甲"));
}

// "歷程" on the current row: the history window lists what was done to that booking, the table
// given here recorded as this workstation's 排桌.
TEST_P(ListTabTest, HistoryOfTheCurrentRow)
{
    // Set before anything is done to the booking, since the history line records the workstation
    // along with the user and the action.
    app::G().gsPOSID = QStringLiteral("002");
    const long long rno = listRow(QStringLiteral("20260305-001"), QStringLiteral("客"));
    listRow(QStringLiteral("20260305-002"), QStringLiteral("別人"));
    tab();
    // Without a current row there is no booking to show, so the window is not even created and the
    // pointer stays null.
    click("cmdHistory");   // no current row yet
    EXPECT_EQ(tab().historyWindow(), nullptr);
    pickers().pickCombo(QStringLiteral("A1"));
    tap(rowOfRNo(rno), ListTab::ColTblName);
    pickers().takeCalls();
    ASSERT_EQ(db(rno, QStringLiteral("TblName")), QStringLiteral("A1"));
    click("cmdHistory");
    booking::HistoryWindow *w = tab().historyWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->lblBooking().text().startsWith(QStringLiteral("20260305-001")));
    // Two entries, the newest on top: the table given by the tap, and below it the 新增 that
    // listRow() caused through ADD_TblBook. The other guest's booking, stored in the same way,
    // must not appear here.
    ASSERT_EQ(w->lstHistory().count(), 2);
    // The two blanks between 桌 and the arrow are the old table, which was empty: the entry gives
    // the value before and the value after.
    EXPECT_TRUE(w->lstHistory().item(0)->text().contains(QStringLiteral(" 002 U01 排桌 桌  → A1")))
        << w->lstHistory().item(0)->text().toStdString();
    EXPECT_TRUE(w->lstHistory().item(1)->text().contains(QStringLiteral("新增"))) << w->lstHistory().item(1)->text().toStdString();
}

// Inside the board, the tab gets its date and period from there. The period box stays empty while
// the first load is still narrowed to dinner, so only the row 晚 is listed; this is the InitList
// behaviour from the first test, now seen through the board.
TEST_P(ListTabTest, TheBoardHostsTheListAsItsSecondTab)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("午"), QStringLiteral("1"));
    listRow(QStringLiteral("20260305-002"), QStringLiteral("晚"), QStringLiteral("2"));
    board::FmRV &f = open();
    EXPECT_EQ(f.tabPage().tabText(1), QStringLiteral(" 批次輸入"));
    EXPECT_EQ(f.tabPage().widget(1), &f.listTab());
    ListTab &list = f.listTab();
    EXPECT_EQ(list.txtOPDate().text(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(list.txtBookTerm().text(), QString());
    ASSERT_EQ(list.fgList().Rows(), 2);
    EXPECT_EQ(list.fgList().TextMatrix(1, ListTab::ColCustName), QStringLiteral("晚"));
    // The list reports on the board's status line; its buttons are the ones the rights hide.
    EXPECT_EQ(&list.statusLine(), &f.elaMsg());
    // The search covers the whole board, including the list tab inside it, so a count of 1 means
    // that a lookup by name finds this button and no other.
    for (const char *name : {"cmdAddNew", "cmdQuery", "cmdDelete"})
        EXPECT_EQ(f.findChildren<QPushButton *>(QLatin1String(name)).size(), 1) << name;
}

// The keys leave the grid (Tab past its last cell, Shift+Tab before its first, Ctrl+Tab from any
// cell), Space on 目前狀態 offers its states, and Enter on a button the keys reached presses it.
TEST_P(ListTabTest, KeysLeaveTheGridAndEnterPressesAFocusedButton)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("甲"));
    listRow(QStringLiteral("20260305-002"), QStringLiteral("乙"));
    tab();
    // The leaves field says whether the focus should be outside the grid after the key. The last
    // cell is 目前狀態 in row 2, as the columns behind it are hidden and Tab does not stop there.
    struct Case { const char *name; int row; int col; Qt::Key key; Qt::KeyboardModifiers mods; bool leaves; };
    const Case cases[] = {
        {"Tab inside walks the cells", 1, ListTab::ColCustName, Qt::Key_Tab, Qt::NoModifier, false},
        {"Tab from the last cell", 2, ListTab::ColStatus, Qt::Key_Tab, Qt::NoModifier, true},
        {"Shift+Tab from the first cell", 1, ListTab::ColOPDate, Qt::Key_Backtab, Qt::ShiftModifier, true},
        {"Ctrl+Tab from any cell", 1, ListTab::ColTel, Qt::Key_Tab, Qt::ControlModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid().setRow(c.row);
        grid().setCol(c.col);
        grid().setFocus();
        // Sent to the grid itself and not to the focus widget. Shift+Tab is given as Key_Backtab
        // with the Shift modifier, the form in which Qt delivers it.
        QTest::keyClick(&grid(), c.key, c.mods);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget() != &grid(), c.leaves);
        EXPECT_FALSE(grid().isEditing());
    }

    grid().setRow(1);
    grid().setCol(ListTab::ColStatus);
    grid().setFocus();
    // The state is chosen from the list by Space alone, without F2, an editor or the mouse; one
    // call to the picker shows that it opened once.
    pickers().pickCombo(QStringLiteral("異動"));
    QTest::keyClick(&grid(), Qt::Key_Space);
    EXPECT_EQ(pickers().takeCalls().size(), 1);
    EXPECT_EQ(grid().TextMatrix(1, ListTab::ColStatus), QStringLiteral("異動"));

    auto *add = tab().findChild<QPushButton *>(QStringLiteral("cmdAddNew"));
    add->setFocus(Qt::TabFocusReason);
    const int rows = grid().Rows();
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(grid().Rows(), rows + 1) << "Enter on 新增 adds a row";
}

// Each TEST_P above runs once per database kind. The plain TESTs, ListTabCheckTime and the child
// of the race, are outside this and run once.
INSTANTIATE_TEST_SUITE_P(Db, ListTabTest, ::testing::ValuesIn(DatabaseKinds()));

// Two workstations give the same table to two different list rows at the same moment, round
// after round: each round ends with the table on exactly one row.
constexpr int kRounds = 12;
// Counts from one with two digits: round 0 is L01 and round 11 is L12. The parent creates the
// tables with this function and the child processes pick them with it, so both sides have to agree
// on the names without passing them on.
QString roundTable(int round) { return QStringLiteral("L%1").arg(round + 1, 2, 10, QLatin1Char('0')); }

// The same fixture under a suite name of its own. In gtest a parameterised suite runs only with an
// instantiation of its own, which is why a second one follows the test.
class ListTabRace : public ListTabTest {};

TEST_P(ListTabRace, TwoWorkstationsNeverGiveOneTableTwice)
{
    for (int i = 0; i < kRounds; ++i) {
        // The tables and rows of all the rounds are stored before the race begins, because a child
        // loads its list just once. The two rows of a round share date and period and have no
        // table yet, so both can ask for the same one; their names, W0-3 and W1-3 in round 3, tell
        // each child which row is its own.
        addTable(4, 100 + i, roundTable(i), 4, QString());
        for (int w = 0; w < 2; ++w)
            listRow(QStringLiteral("20260305-%1%2").arg(i, 2, 10, QLatin1Char('0')).arg(w), QStringLiteral("W%1-%2").arg(w).arg(i));
    }
    // The text names the gtest case that the child processes run, so it has to follow any renaming
    // of that test. What comes back is one list for each of the two workstations, with one line
    // per round.
    const QList<QStringList> outcomes = RunRace(QStringLiteral("ListRaceChild.GiveEveryRound"), m_db->connString());
    ASSERT_EQ(outcomes.size(), 2);
    ASSERT_EQ(outcomes[0].size(), kRounds);
    ASSERT_EQ(outcomes[1].size(), kRounds);
    for (int i = 0; i < kRounds; ++i) {
        const QString t = roundTable(i);
        // The table itself is asked first: 0 would mean that both were turned away, 2 that both
        // got it.
        EXPECT_EQ(count(QStringLiteral("TblName = '") + t + QLatin1Char('\'')), 1) << t.toStdString();
        // Comparing the two answers for inequality demands that exactly one workstation was told
        // it got the table. Together with the count above, this also catches a workstation that
        // was told the wrong thing about a correct table.
        EXPECT_NE(outcomes[0][i].endsWith(QLatin1String(" GIVEN")), outcomes[1][i].endsWith(QLatin1String(" GIVEN")))
            << outcomes[0][i].toStdString() << " / " << outcomes[1][i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ListTabRace, ::testing::ValuesIn(DatabaseKinds()));

// One workstation of the race, run only inside a process that the race test started.
TEST(ListRaceChild, GiveEveryRound)
{
    // In an ordinary run of all the tests there is no job for this process, and the case skips
    // itself instead of racing against nobody.
    const auto job = RaceJobOfThisProcess();
    if (!job)
        GTEST_SKIP() << "runs only as a child of TwoWorkstationsNeverGiveOneTableTwice";
    const int me = job->me;
    RaceWorkstation station(*job);
    // There is no fixture here, so the update right has to be set by hand; without it each tap
    // would be refused for that reason and not for the table.
    data::DV().gsUFlag = QStringLiteral("Y");
    ASSERT_TRUE(station.connect());
    {
        ListTab list;
        // Loaded once for the whole race. In later rounds the list still shows what it knew at the
        // start, so the refusal has to come from the database at the moment of writing and not
        // from the grid.
        list.InitList(QStringLiteral("2026/03/05"), QString());
        auto &grid = list.fgList();
        for (int i = 0; i < kRounds; ++i) {
            int row = -1;
            // The child looks for its own row by the guest name the parent gave it, made from its
            // number and the round. A row that is not found leaves -1, and the ASSERT stops the
            // child there.
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, ListTab::ColCustName) == QStringLiteral("W%1-%2").arg(me).arg(i))
                    row = r;
            ASSERT_GT(row, 0);
            // Queued before the meeting point, so that after meet() nothing stands between the two
            // processes and their taps and the writes come as close together as possible.
            FakePickers::instance().pickCombo(roundTable(i));
            ASSERT_TRUE(job->meet(i));
            // Calls the tab directly instead of clicking: the window is never shown in this
            // process, so there is no cell on a screen to hit.
            list.tapCell(row, ListTab::ColTblName);
            FakePickers::instance().takeCalls();
            const auto prompts = FakeDialogs::instance().takePrompts();
            // Just this one notice counts as a refusal. No prompt at all means the table was
            // given, and anything else, such as a lock or connection error, fails the child and
            // prints the prompt with the error log.
            const bool refused = prompts == QList<Prompt>{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))};
            ASSERT_TRUE(refused || prompts.isEmpty()) << prompts.value(0).text.toStdString() << " "
                                                       << ReadBytes(app::G().gsErrFile).toStdString();
            // The parent decides by the ending of this line, a blank and GIVEN, so the two words
            // have to stay in step with the comparison there.
            RaceWorkstation::reportRound(i, refused ? QStringLiteral("REFUSED") : QStringLiteral("GIVEN"));
        }
    }
}

} // namespace
} // namespace rv::test
