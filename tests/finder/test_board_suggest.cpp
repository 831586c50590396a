// 帶位建議 on the real board: the party's size, the proposal marked, and 訂位 (F2) books it, by
// keys and by touch; a table another workstation took is never proposed, and the booking still
// checks the tables under its lock; the warnings before a booking passes the tables' seats or the
// quarter hour's cap; the notes beside the tables and the period line.
#include "board/board_fixture.h"
#include "board/host_stand.h"
#include "finder/turn_times_keeper.h"
#include "booking/date_picker_form.h"
#include "schema/schema.h"
#include "support/fake_keypad.h"
#include "support/fake_seat.h"
#include "widgets/status_panel.h"

#include <QApplication>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

using namespace rv;
using board::FmRV;
using rv::test::FakeKeypads;
using rv::test::FakeSeat;
using rv::test::MsgNotice;
using rv::test::Prompt;

namespace {

booking::SeatValues guest(const QString &name, const QString &time, const QString &guests)
{
    booking::SeatValues v;
    v.pvCustName = name;
    v.pvBookTime = time;
    v.pvBookCust = guests;
    return v;
}

class BoardSuggest : public rv::test::BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        schema::Ensure(data::gCN());
    }
    void TearDown() override
    {
        FakeSeat::instance().verifyAllTaken();
        BoardTest::TearDown();
    }
    FmRV &show()
    {
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    QWidget *focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(k), mods);
    }
    void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QStringList selected()
    {
        QStringList out;
        for (int g = 0; g < FmRV::kAreaGrids; ++g)
            for (int r : grid(g).SelectedRows())
                out << grid(g).TextMatrix(r, FmRV::ColTblName);
        return out;
    }
    QString holder(const QString &tblName)
    {
        return scalar(
            QStringLiteral("Select CustName From TblBook Where TblName = '%1' And BookTerm = '2'").arg(tblName));
    }
    QList<test::KeypadPrompt> partyPrompt()
    {
        return {
            {QStringLiteral("frmNumKey"), QStringLiteral("ShowInput2"), QStringLiteral("帶位建議：幾位?"), QString()}};
    }
};

// Keys: Alt+G, the size on the keypad, F2; touch: the button, the size, the 訂位 button.
TEST_P(BoardSuggest, ABookingFromTheSuggestionByKeysAndByTouch)
{
    auto &f = show();
    auto &keypad = FakeKeypads::instance();
    auto &seat = FakeSeat::instance();

    keypad.enter(QStringLiteral("3"));
    key(Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(keypad.takePrompts(), partyPrompt());
    EXPECT_EQ(selected(), QStringList{QStringLiteral("A1")});
    EXPECT_EQ(f.elaMsg().Caption(), QStringLiteral("建議 A1（4 位，約 90 分鐘）：按 F2 訂位"));
    seat.confirm(guest(QStringLiteral("王"), QStringLiteral("1830"), QStringLiteral("3")));
    key(Qt::Key_F2);
    ASSERT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(holder(QStringLiteral("A1")), QStringLiteral("王"));

    keypad.enter(QStringLiteral("6"));
    tap(&f.hostStand().cmdSuggest());
    EXPECT_EQ(keypad.takePrompts(), partyPrompt());
    EXPECT_EQ(selected(), QStringList{QStringLiteral("A3")});
    seat.confirm(guest(QStringLiteral("李"), QStringLiteral("1900"), QStringLiteral("6")));
    tap(f.findChild<QPushButton *>(QStringLiteral("cmdBook")));
    ASSERT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(holder(QStringLiteral("A3")), QStringLiteral("李"));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{});

    // The keypad left: nothing proposed, nothing marked.
    keypad.leave();
    key(Qt::Key_G, Qt::AltModifier);
    keypad.takePrompts();
    EXPECT_EQ(selected(), QStringList{});
}

// Another workstation takes the table the painted board shows free: the suggestion reads who
// holds the tables and passes it over; one taken between the suggestion and F2 is refused by the
// booking's own check, and nothing is written.
TEST_P(BoardSuggest, ATableAnotherWorkstationHoldsIsNeverProposedNorBooked)
{
    show();
    auto &keypad = FakeKeypads::instance();
    data::Connection other;
    m_db->scratch().open(other);
    data::SetDBType(&other, m_db->connString());
    const auto takeAt = [&](const char *table, int no, const char *name) {
        other.Execute(
            QStringLiteral(
                "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                "CustName, BookCust, CustTotal) Values (%1, 'W2-%2', 1, %2, '%3', '2', '19:00', '1', '%4', 2, 0)")
                .arg(app::QuotDate(QStringLiteral("2026/03/05")))
                .arg(no)
                .arg(QLatin1String(table), QString::fromUtf8(name)));
    };
    takeAt("A1", 1, "別台");
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookNo), QString()) << "the board has not heard of it yet";
    keypad.enter(QStringLiteral("4"));
    key(Qt::Key_G, Qt::AltModifier);
    keypad.takePrompts();
    EXPECT_EQ(selected(), QStringList{QStringLiteral("A2")});

    takeAt("A2", 2, "又一台");
    key(Qt::Key_F2);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
    EXPECT_TRUE(FakeSeat::instance().takeOpenings().isEmpty());
    EXPECT_EQ(holder(QStringLiteral("A2")), QStringLiteral("又一台"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook")), QStringLiteral("2"));
    other.close();
}

// More guests than the tables seat, a quarter hour past its cap: the host is asked, may go back
// to the dialog (what was typed comes back) or go on.
TEST_P(BoardSuggest, WarningsBeforeTheBookingIsWritten)
{
    booking::SaveBoardSetting(platform::settings::PacingCap, QStringLiteral("6"));
    addRow(QStringLiteral("P-1"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("先到"), 4, 0,
           QStringLiteral("19:05"));
    auto &f = show();
    auto &seat = FakeSeat::instance();
    struct Case {
        const char *table;
        const char *time;
        const char *guests;
        const char *warning;
    };
    const Case cases[] = {
        {"A1", "1830", "5", "訂位人數 5 位超過所選桌位的 4 個座位\n仍要訂位嗎?"},
        {"A1", "1910", "3", "19:00–19:15 入座將達 7 位，超過每15分鐘上限 6 位\n仍要訂位嗎?"},
        {"A1", "1910", "5",
         "訂位人數 5 位超過所選桌位的 4 個座位\n19:00–19:15 入座將達 9 位，超過每15分鐘上限 6 位\n仍要訂位嗎?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        const booking::SeatValues v = guest(QStringLiteral("多"), QLatin1String(c.time), QLatin1String(c.guests));
        // Back to the dialog, which comes again with the typing, then closed.
        grid(0).setSelectedRow(rowOf(0, QLatin1String(c.table)), true);
        seat.confirm(v);
        dialogs().answer(0);
        seat.cancel();
        f.cmdBook_Click();
        f.Timer1().stop();
        auto openings = seat.takeOpenings();
        ASSERT_EQ(openings.size(), 2);
        EXPECT_EQ(openings[1].in.pvBookCust, QLatin1String(c.guests));
        const auto prompts = dialogs().takePrompts();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, QString::fromUtf8(c.warning));
        EXPECT_EQ(prompts[0].buttons, QStringLiteral("OK|Cancel"));
        EXPECT_EQ(holder(QLatin1String(c.table)), QString());
    }
    // Going on books.
    grid(0).setSelectedRow(rowOf(0, QStringLiteral("A1")), true);
    seat.confirm(guest(QStringLiteral("多"), QStringLiteral("1830"), QStringLiteral("5")));
    dialogs().answer(-1);
    f.cmdBook_Click();
    f.Timer1().stop();
    seat.takeOpenings();
    dialogs().takePrompts();
    EXPECT_EQ(holder(QStringLiteral("A1")), QStringLiteral("多"));
}

// Today's board: a seated party's minutes and likely leave, a late booking's minutes, and the
// period line's counts and quarter hours; painted from the grids, without a statement.
TEST_P(BoardSuggest, NotesBesideTheTablesAndThePeriodLine)
{
    addRow(QStringLiteral("N-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("坐"), 0, 4,
           QStringLiteral("17:00"));
    exec(QStringLiteral("Update TblBook Set SeatTime = '17:10' Where BookNo = 'N-1'"));
    addRow(QStringLiteral("N-2"), 1, 2, QStringLiteral("A2"), QStringLiteral("4"), QStringLiteral("遲"), 3, 0,
           QStringLiteral("17:45"));
    addRow(QStringLiteral("N-3"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("晚"), 8, 0,
           QStringLiteral("19:00"));
    auto &f = open();
    // A3 (6), C1 and D1 (2 each) are free; H1 is a holiday table and E1's area is not shown.
    EXPECT_EQ(f.hostStand().noteOf(0, rowOf(0, QStringLiteral("A1"))), QStringLiteral("50分→18:40"));
    EXPECT_EQ(f.hostStand().noteOf(0, rowOf(0, QStringLiteral("A2"))), QStringLiteral("遲15分"));
    EXPECT_EQ(f.hostStand().noteOf(1, rowOf(1, QStringLiteral("B1"))), QString());
    EXPECT_EQ(f.hostStand().periodLine().text(),
              QStringLiteral("訂位 2組11位 · 入座 1組4位 · 空位 10　每15分 17:00 4 · 17:45 3 · 19:00 8"));
    data::gCN().clearTrace();
    platform::Clock::advance(20 * 60);
    f.hostStand().paint();
    EXPECT_EQ(data::gCN().trace(), QStringList{});
    EXPECT_EQ(f.hostStand().noteOf(0, rowOf(0, QStringLiteral("A1"))), QStringLiteral("70分→18:40"));
    EXPECT_EQ(f.hostStand().noteOf(0, rowOf(0, QStringLiteral("A2"))), QStringLiteral("遲35分"));
}

// The board's statements that write: a write on its connection at a clock tick would hold the
// tick, and on SQLite make every board refresh.
QStringList writesOf(const QStringList &trace)
{
    static const QRegularExpression write(QStringLiteral("^\\s*(insert|update|delete|begin)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return trace.filter(write);
}

// The first tick of a new day: the board reads the stored turn times (one statement, no write);
// the day's figures are recomputed and stored beside it, and painted once they are there.
TEST_P(BoardSuggest, ANewDaysTickReadsTheTurnTimesAndWritesNothing)
{
    auto &f = open();
    const QDate first = platform::Clock::today();
    RV_WAIT_UNTIL(f.hostStand().turnTimes().computedOn() == first, 5000);
    platform::Clock::set(QDateTime(first.addDays(1), QTime(10, 0)));
    data::gCN().clearTrace();
    tick(1);
    const QStringList trace = data::gCN().trace();
    EXPECT_EQ(writesOf(trace), QStringList{});
    EXPECT_EQ(trace.filter(QStringLiteral("rv_turn_times")).size(), 1) << trace.join(QLatin1Char('\n')).toStdString();
    RV_WAIT_UNTIL(f.hostStand().turnTimes().computedOn() == first.addDays(1), 5000);
    EXPECT_EQ(scalar(QStringLiteral("Select ComputedOn From rv_turn_times Where Band = -1")),
              first.addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(writesOf(data::gCN().trace()), QStringList{});
}

// A recompute that failed is tried again after a short while, not the next day; until then the
// board keeps the figures it had and asks nothing.
TEST_P(BoardSuggest, AFailedRecomputeOfTheTurnTimesIsTriedAgain)
{
    auto &f = open();
    const QDate first = platform::Clock::today();
    RV_WAIT_UNTIL(f.hostStand().turnTimes().computedOn() == first, 5000);
    auto *keeper = dynamic_cast<finder::TurnTimesKeeper *>(f.hostStand().findChild<QObject *>(QStringLiteral("turnTimes")));
    ASSERT_NE(keeper, nullptr);
    std::atomic<int> failures{1};
    finder::TurnTimesKeeper::setBeforeRecompute([&](data::Connection &) {
        if (failures-- > 0)
            throw app::RvError(0, QStringLiteral("the link dropped"));
    });
    platform::Clock::set(QDateTime(first.addDays(1), QTime(10, 0)));
    tick(1);
    RV_WAIT_UNTIL(!keeper->recomputing(), 5000);
    EXPECT_EQ(f.hostStand().turnTimes().computedOn(), first) << "the figures it had are kept";

    data::gCN().clearTrace();
    tick(1);
    EXPECT_EQ(data::gCN().trace().filter(QStringLiteral("rv_turn_times")), QStringList{});
    platform::Clock::advance(finder::TurnTimesKeeper::kRetrySeconds);
    tick(1);
    RV_WAIT_UNTIL(f.hostStand().turnTimes().computedOn() == first.addDays(1), 5000);
    finder::TurnTimesKeeper::setBeforeRecompute({});
}

INSTANTIATE_TEST_SUITE_P(Db, BoardSuggest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
