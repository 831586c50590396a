#include "move_fixture.h"
#include "board/change_tbl_form.h"
#include "support/fake_keypad.h"
#include "support/fake_picker.h"
#include "support/run_program.h"
#include "widgets/status_panel.h"

#include <QLineEdit>
#include <functional>
#include <QPushButton>
#include <QTest>

using namespace rv;
using board::FmRV;
using test::MsgNotice;
using test::SureQuestion;
using test::MoveTest;

namespace {

const QString kTitle = app::kProgramTitle;

// ---- dragging ----------------------------------------------------------------------------------

struct DragCase {
    const char *name;
    // The direction decides the action. An occupied table dragged onto a free one moves its party,
    // so B1 to C1 leaves a row for C1 and none for B1. A free table dragged onto an occupied one
    // joins that party, so A3 to A1 leaves the party on A1, A2 and A3.
    const char *from;
    const char *to;
    // -1 accepts and 0 declines. The list is empty where the drop is refused before a question is
    // asked, as when A1 is dropped on B1.
    std::vector<int> answers;          // queued answers to the confirmation
    // Holds the whole caption with its button texts, split by bars. The prompt check uses the part
    // before the first bar, the caption check the whole string.
    QString question;                  // "" when none is asked
    QString notice;                    // frmMsg text, "" when none
    int noticeSeconds;
    // An entry reads table/period/status, so D1/3/5 is table D1 in period 3 with status 5. The
    // board stands on period 2 here.
    QStringList wang, lee, chen;       // rows afterwards
    // With kChen the party itself already holds C1 later on, and a join adds just the missing row
    // for period 2. With another booking number C1 is taken in period 3, and a join or a carried
    // move onto it is refused as a whole, period 2 included.
    QString c1Period3 = {};            // booking that holds C1 in period 3 beforehand
    const char *takenMeanwhile = "";   // table another workstation books after the board was painted
};

class DragTables : public test::MoveTest {};

const QString kOther = QStringLiteral("20260305-009");
const QString kChen = MoveTest::kChen;
// What the parties hold before the drop. Refused and declined cases expect these same lists back,
// which is how they show that nothing was written.
const QStringList kWangRows{QStringLiteral("A1/2/1"), QStringLiteral("A2/2/1")};
const QStringList kLeeRows{QStringLiteral("B1/2/2")};
// Two rows for one party that stays from period 2 into period 3. A drag has to deal with both: D1
// onto C1 turns them into C1/2/5 and C1/3/5.
const QStringList kChenRows{QStringLiteral("D1/2/5"), QStringLiteral("D1/3/5")};

// The refusals come at two different moments. The same table, two free tables and two occupied
// ones are turned away without a question. A clash in a later period, or a table booked since the
// board was painted, comes to light after the operator has agreed, so those cases hold both a
// question and a notice.
std::vector<DragCase> dragCases()
{
    return {
        {"SameTable", "A1", "A1", {}, {}, QStringLiteral("不可選同一桌"), 3, kWangRows, kLeeRows, kChenRows},
        {"FreeOntoFree", "A3", "C1", {}, {}, QStringLiteral("要選擇有人坐或有訂位的桌子"), 3, kWangRows, kLeeRows, kChenRows},
        {"OccupiedOntoOccupied", "A1", "B1", {}, {}, QStringLiteral("要轉入的桌子已有人坐"), 3, kWangRows, kLeeRows, kChenRows},
        {"MoveSeated", "B1", "C1", {-1}, QStringLiteral("要將B1換到C1嗎?|正確|取消"), {}, 0, kWangRows,
         {QStringLiteral("C1/2/2")}, kChenRows},
        {"MoveOneOfTwoTables", "A2", "A3", {-1}, QStringLiteral("要將A2換到A3嗎?|正確|取消"), {}, 0,
         {QStringLiteral("A1/2/1"), QStringLiteral("A3/2/1")}, kLeeRows, kChenRows},
        {"MoveDeclined", "B1", "C1", {0}, QStringLiteral("要將B1換到C1嗎?|正確|取消"), {}, 0, kWangRows, kLeeRows, kChenRows},
        {"MoveCarriedInEveryLaterPeriod", "D1", "C1", {-1}, QStringLiteral("要將D1換到C1嗎?|正確|取消"), {}, 0, kWangRows,
         kLeeRows, {QStringLiteral("C1/2/5"), QStringLiteral("C1/3/5")}},
        {"Join", "A3", "A1", {-1}, QStringLiteral("王小明要加入A3嗎?|確定|取消"), {}, 0,
         {QStringLiteral("A1/2/1"), QStringLiteral("A2/2/1"), QStringLiteral("A3/2/1")}, kLeeRows, kChenRows},
        {"JoinNextPeriodAlreadyThere", "C1", "D1", {-1}, QStringLiteral("陳先生要加入C1嗎?|確定|取消"), {}, 0, kWangRows, kLeeRows,
         {QStringLiteral("C1/2/5"), QStringLiteral("C1/3/5"), QStringLiteral("D1/2/5"), QStringLiteral("D1/3/5")}, kChen},
        {"RefusedNextPeriod", "C1", "D1", {-1}, QStringLiteral("陳先生要加入C1嗎?|確定|取消"),
         QStringLiteral("該桌在下一個時段已有人入座(訂位)"), 15, kWangRows, kLeeRows, kChenRows, kOther},
        {"MoveCarriedRefusedByALaterPeriod", "D1", "C1", {-1}, QStringLiteral("要將D1換到C1嗎?|正確|取消"),
         QStringLiteral("要轉入的桌子，在其它時段已有人座"), 10, kWangRows, kLeeRows, kChenRows, kOther},
        {"MoveOntoATableTakenMeanwhile", "B1", "C1", {-1}, QStringLiteral("要將B1換到C1嗎?|正確|取消"),
         QStringLiteral("要轉入的桌子已有人坐"), 3, kWangRows, kLeeRows, kChenRows, {}, "C1"},
        {"JoinATableTakenMeanwhile", "A3", "A1", {-1}, QStringLiteral("王小明要加入A3嗎?|確定|取消"),
         QStringLiteral("此桌已有人訂位或入座"), 3, kWangRows, kLeeRows, kChenRows, {}, "A3"},
        {"JoinDeclined", "A3", "A1", {0}, QStringLiteral("王小明要加入A3嗎?|確定|取消"), {}, 0, kWangRows, kLeeRows, kChenRows},
        {"JoinIntoTheNextPeriod", "C1", "D1", {-1}, QStringLiteral("陳先生要加入C1嗎?|確定|取消"), {}, 0, kWangRows, kLeeRows,
         {QStringLiteral("C1/2/5"), QStringLiteral("C1/3/5"), QStringLiteral("D1/2/5"), QStringLiteral("D1/3/5")}},
    };
}

TEST_P(DragTables, RowsAndPromptsAfterTheDrop)
{
    for (const DragCase &c : dragCases()) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the bookings are rebuilt and the spy's captions cleared
        // before each pass. Otherwise a row moved by one case would be the starting point of the
        // next.
        exec(QStringLiteral("Delete From TblBook"));
        seed();
        addCarried();
        if (!c.c1Period3.isEmpty())
            addRow(c.c1Period3, 3, 1, QStringLiteral("C1"), c.c1Period3 == kChen ? QStringLiteral("5") : QStringLiteral("1"),
                   QStringLiteral("林"), 2, 0, QStringLiteral("21:00"), QStringLiteral("3"));
        m_spy.captions.clear();
        open();
        // This has to follow open(): the board must still show the table as free while the
        // database says otherwise, so that the check made after the question is what refuses the
        // drop.
        if (*c.takenMeanwhile)
            takeMeanwhile(at(c.takenMeanwhile), kOther);
        for (int a : c.answers)
            dialogs().answer(a);
        drag(at(c.from), at(c.to));

        // The lists are compared in order, so a notice shown ahead of its question fails as well.
        QList<test::Prompt> expected;
        if (!c.question.isEmpty())
            expected << SureQuestion(c.question.section(QLatin1Char('|'), 0, 0), kTitle);
        if (!c.notice.isEmpty())
            expected << MsgNotice(c.notice, c.noticeSeconds);
        EXPECT_EQ(dialogs().takePrompts(), expected);
        EXPECT_EQ(m_spy.captions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_EQ(rows(kWang), c.wang);
        EXPECT_EQ(rows(kLee), c.lee);
        EXPECT_EQ(rows(kChen), c.chen);
        // Counts the whole table, so a stray row under some other booking number is caught too. A
        // foreign booking in period 3 adds one, and so does a table taken meanwhile:
        // RefusedNextPeriod expects 2 + 1 + 2 + 1 = 6. The period 3 row given to kChen is not
        // added, since c.chen already lists it.
        EXPECT_EQ(rowCount(), c.wang.size() + c.lee.size() + c.chen.size()
                                  + (!c.c1Period3.isEmpty() && c.c1Period3 != kChen) + (*c.takenMeanwhile != 0));
        // -1 stands for no current table. Refused and declined drops are held to this too, so the
        // board must end up unselected and usable whatever the outcome.
        EXPECT_EQ(form().currentArea(), -1);
        EXPECT_TRUE(form().isEnabled());
    }
}

// A TEST_P suite needs an instantiation before its tests run, so a new fixture class here needs a
// line of its own like this one.
INSTANTIATE_TEST_SUITE_P(Db, DragTables, ::testing::ValuesIn(test::DatabaseKinds()));


// ---- dragging: what the written rows hold -------------------------------------------------------

class DragDetails : public test::MoveTest {};

// The move updates the existing row instead of deleting it and inserting another, so the RNo read
// under B1 must turn up again under C1. Grids count from 0 and areas from 1: C1 lies in area 3 and
// is looked up in grid 2, B1 in area 2 and grid 1.
TEST_P(DragDetails, MovedRowKeepsItsKeyAndTheBoardShowsItOnTheNewTable)
{
    const QString rno = scalar(QStringLiteral("Select RNo From TblBook Where TblName = 'B1'"));
    open();
    dialogs().answer(-1);
    drag(at("B1"), at("C1"));
    dialogs().takePrompts();
    EXPECT_EQ(scalar(QStringLiteral("Select RNo From TblBook Where TblName = 'C1'")), rno);
    EXPECT_EQ(scalar(QStringLiteral("Select AreaNo From TblBook Where TblName = 'C1'")), QStringLiteral("3"));
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColName), QStringLiteral("李大同"));
    EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColBookNo), QString());
}

// By the time the operator answers, the painted board can be out of date. The SQL trace shows that
// the deciding read falls between the locks and the update, so another workstation cannot book C1
// between the check and the write.
TEST_P(DragDetails, TheFreeTableIsReadAgainUnderTheWriteLockBeforeTheRowMoves)
{
    open();
    // Cleared after open(), so that statements from painting the board are not mistaken for those
    // of the drop.
    data::gCN().clearTrace();
    dialogs().answer(-1);
    drag(at("B1"), at("C1"));
    dialogs().takePrompts();
    const QStringList trace = data::gCN().trace();
    // Gives the first entry that contains the text, or -1. That it is the first one matters: a
    // matching read or update ahead of the locks would be found instead and break the order
    // checked below.
    auto indexOf = [&](const QString &part) {
        for (int i = 0; i < trace.size(); ++i)
            if (trace[i].contains(part, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    // SQLite has no row locks, so BEGIN IMMEDIATE takes the write lock for the whole transaction
    // at the start. PostgreSQL begins plainly and locks the chosen rows with FOR UPDATE, hence the
    // suffix on both lock statements.
    const bool pg = m_db->scratch().isPostgres();
    const int begin = indexOf(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    const QString bookingLock = QStringLiteral("Select RNo From TblBook Where BookNo = '") + kLee
                                + QStringLiteral("' Order by RNo") + (pg ? QStringLiteral(" FOR UPDATE") : QString());
    // On the business day both tables are locked, so the POS's hand-over mark can move with the row.
    const QString tableLock = QStringLiteral("Select AreaNo , TblNo , SeqCount , Remark From TblInfo Where "
                                             "( AreaNo = 2 And TblNo = 1 ) Or ( AreaNo = 3 And TblNo = 1 ) "
                                             "Order by AreaNo , TblNo")
                              + (pg ? QStringLiteral(" FOR UPDATE") : QString());
    // These two are matched as whole strings, unlike the searches below, so a change of spacing or
    // letter case in the lock statements has to be made here as well.
    const int booking = static_cast<int>(trace.indexOf(bookingLock));
    const int table = static_cast<int>(trace.indexOf(tableLock));
    const int reread = indexOf(QStringLiteral("Select BookNO , Status From tblBook"));
    const int update = indexOf(QStringLiteral("update tblbook set "));
    const int commit = indexOf(QStringLiteral("COMMIT"));
    // The booking first, then the table, then the reads that decide, then the write.
    EXPECT_GE(begin, 0);
    // A statement that was not sent has position -1 and fails one of these checks, because begin
    // must be at least 0 and each later position must exceed the one before it.
    EXPECT_LT(begin, booking);
    EXPECT_LT(booking, table);
    EXPECT_LT(table, reread);
    EXPECT_LT(reread, update);
    EXPECT_LT(update, commit);
}

TEST_P(DragDetails, JoinedRowsCopyTheBookingRowOfTheBoardPeriod)
{
    // The later period's row comes first in the table and differs: the board period's row is the model.
    addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 9, QStringLiteral("21:30"),
           QStringLiteral("3"));
    addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 4, QStringLiteral("19:00"));
    open();
    dialogs().answer(-1);
    drag(at("C1"), at("D1"));
    dialogs().takePrompts();
    auto rs = data::gCN().Open(QStringLiteral("Select BookTerm, BookTime, CustTotal, BookCust, Status, AreaNo, TblNo, Tel "
                                              "From TblBook Where TblName = 'C1' Order By BookTerm"));
    QStringList got;
    for (const QStringList &r : rs.rows())
        got << r.join(QLatin1Char(','));
    // Both rows, the one for period 3 included, carry 19:00 and 4 guests from the period 2 row,
    // not 21:30 and 9 from the row stored first. Area 3 and table 1 are C1's own numbers, where
    // the copied row had 4 and 1.
    EXPECT_EQ(got, (QStringList{QStringLiteral("2,19:00,4,3,5,3,1,0912345678"), QStringLiteral("3,19:00,4,3,5,3,1,0912345678")}));
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColBookNo), kChen);
}

TEST_P(DragDetails, JoinInTwoPeriodsWritesBothOrNeither)
{
    // The carried rows go in before the trigger exists, because one of them is for period 3 and
    // the trigger would refuse it.
    addCarried();
    // The trigger lets a period 2 row through and fails the insert for period 3. PostgreSQL needs
    // a separate function for this, while SQLite takes the body inline.
    if (m_db->scratch().isPostgres()) {
        exec(QStringLiteral("CREATE FUNCTION rv_no_late() RETURNS trigger AS $$ BEGIN IF NEW.BookTerm = '3' THEN "
                            "RAISE EXCEPTION 'no late rows'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER rv_no_late BEFORE INSERT ON TblBook FOR EACH ROW EXECUTE FUNCTION rv_no_late()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER rv_no_late BEFORE INSERT ON TblBook WHEN NEW.BookTerm = '3' "
                            "BEGIN SELECT RAISE(ABORT, 'no late rows'); END"));
    }
    open();
    dialogs().answer(-1);
    drag(at("C1"), at("D1"));
    const auto prompts = dialogs().takePrompts();
    // Stops the test if the count is off, since prompts[1] is read next. The first prompt is the
    // question, the second the error box.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].form, QStringLiteral("SysMsgBox")) << "the failed write is reported";
    // If the two inserts did not succeed or fail together, C1/2/5 would be left here and the party
    // would hold C1 for one of its two periods.
    EXPECT_EQ(rows(kChen), kChenRows);
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColBookNo), QString());
    EXPECT_FALSE(data::gCN().inTransaction());
}

// The booking was cancelled on another workstation while the operator read the question: the
// join and the move are refused and write nothing; the cancelled booking gets no table back.
TEST_P(DragDetails, ABookingCancelledWhileTheQuestionWasOpenIsNotBroughtBack)
{
    const QString gone = QStringLiteral("此訂位已被取消或異動，請重新查詢");
    struct Case { const char *name; const char *from; const char *to; QString question; QString cancelled; };
    const Case cases[] = {
        {"Join", "A3", "A1", QStringLiteral("王小明要加入A3嗎?"), kWang},
        {"Move", "B1", "C1", QStringLiteral("要將B1換到C1嗎?"), kLee},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed(false);
        // Runs while the question is open, before the queued answer is handed back. The booking
        // still exists when the drop begins, so the question is asked and the refusal has to come
        // afterwards.
        m_spy.beforeAnswer = [&] { exec(QStringLiteral("Delete From TblBook Where BookNo = '") + c.cancelled + QStringLiteral("'")); };
        dialogs().answer(-1);
        drag(at(c.from), at(c.to));
        EXPECT_EQ(dialogs().takePrompts(), (QList<test::Prompt>{SureQuestion(c.question, kTitle), MsgNotice(gone)}));
        // A join writes new rows copied from the booking, so it could bring a cancelled booking
        // back. The empty list rules that out.
        EXPECT_EQ(rows(c.cancelled), QStringList());
        EXPECT_FALSE(data::gCN().inTransaction());
    }
}

// The arguments are target grid, source grid, source row and target row. The first call drops on
// row 0 and the second has no source grid. Both get the same notice, and the three seeded rows
// stay.
TEST_P(DragDetails, DropOutsideTheTablesAsksForAnotherChoice)
{
    open();
    form().fgListTbl_OLEDragDrop(0, &grid(1), 1, 0);
    form().fgListTbl_OLEDragDrop(0, nullptr, 1, 1);
    EXPECT_EQ(dialogs().takePrompts(), (QList<test::Prompt>{MsgNotice(QStringLiteral("請重新選擇桌子")),
                                                             MsgNotice(QStringLiteral("請重新選擇桌子"))}));
    EXPECT_EQ(rowCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Db, DragDetails, ::testing::ValuesIn(test::DatabaseKinds()));

// ---- "換桌" ---------------------------------------------------------------------------------------

class ChangeTables : public test::MoveTest {};

TEST_P(ChangeTables, OpensOnTheBookingOfTheCurrentTableOnly)
{
    open();
    form().cmdChangeTbl_Click();   // no current table: nothing happens
    click(at("A3"));
    form().cmdChangeTbl_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{MsgNotice(QStringLiteral("此為空桌"))});

    click(at("A2"));
    // Queued ahead of the click, because the board opens the dialog and takes its outcome inside
    // cmdChangeTbl_Click().
    changeTbl().cancel();
    form().cmdChangeTbl_Click();
    using O = test::FakeChangeTbl::Opening;
    // A2 was clicked, yet the opening names both tables of the party, each followed by a space.
    // The 0 is the guest count handed to the dialog and the 2 is the board's period.
    const QList<O> expected{O{QStringLiteral("A1 ,A2 "), kWang, QStringLiteral("0"), kDate, QStringLiteral("2")}};
    EXPECT_EQ(changeTbl().takeOpenings(), expected);
    EXPECT_EQ(rows(kWang), kWangRows);
    EXPECT_EQ(form().currentArea(), -1) << "the board was refreshed";
}

// One press on the scripted dialog. A refusal leaves the dialog open, so a case that ends in one
// needs a further press to close it.
struct Press {
    QStringList names;   // empty with cancel = "取消"
    bool cancel;
};

struct ChangeCase {
    const char *name;
    std::vector<Press> presses;
    // Answers are counted per question, not per press. RefusedThenCorrected has two presses but
    // one answer, since B1 is refused before the question comes up.
    std::vector<int> answers;
    QList<test::Prompt> prompts;
    QStringList wang;
};

// Typed names are trimmed and upper-cased, and blanks and repeats fall away. Unknown names are
// skipped as long as a known one is left: ZZ9 with C1 gives C1, ZZ9 alone is refused. One taken
// table refuses the whole list, so C1 with B1 writes nothing. The party's own tables count as
// taken although its rows are about to be replaced, so A1 cannot be kept by typing it again.
std::vector<ChangeCase> changeCases()
{
    const QString ask = QStringLiteral("要換桌嗎?");
    auto L = [](std::initializer_list<const char *> l) {
        QStringList out;
        for (const char *s : l)
            out << QString::fromUtf8(s);
        return out;
    };
    return {
        {"UpperCasedAndReplaced", {{L({"a3", " c1 "}), false}}, {-1}, {SureQuestion(ask, kTitle)},
         {QStringLiteral("A3/2/1"), QStringLiteral("C1/2/1")}},
        {"ANameTypedTwiceGivesOneTable", {{L({"C1", "", "c1"}), false}}, {-1}, {SureQuestion(ask, kTitle)},
         {QStringLiteral("C1/2/1")}},
        {"TakenTableStaysOpen", {{L({"C1", "B1"}), false}, {{}, true}}, {}, {MsgNotice(QStringLiteral("此桌已有人訂位或入座"))},
         kWangRows},
        {"OwnTableCountsAsTaken", {{L({"A3", "A1"}), false}, {{}, true}}, {},
         {MsgNotice(QStringLiteral("此桌已有人訂位或入座"))}, kWangRows},
        {"UnknownNameDroppedSilently", {{L({"ZZ9", "C1"}), false}}, {-1}, {SureQuestion(ask, kTitle)},
         {QStringLiteral("C1/2/1")}},
        {"NoKnownNameRefused", {{L({"ZZ9"}), false}, {{}, true}}, {}, {MsgNotice(QStringLiteral("找不到要轉入的桌子"))},
         kWangRows},
        {"NothingTypedRefused", {{{}, false}, {{}, true}}, {}, {MsgNotice(QStringLiteral("請輸入要轉入的桌子"))}, kWangRows},
        {"DeclinedStaysOpen", {{L({"C1"}), false}, {{}, true}}, {0}, {SureQuestion(ask, kTitle)}, kWangRows},
        {"RefusedThenCorrected", {{L({"B1"}), false}, {L({"D1"}), false}}, {-1},
         {MsgNotice(QStringLiteral("此桌已有人訂位或入座")), SureQuestion(ask, kTitle)}, {QStringLiteral("D1/2/1")}},
    };
}

TEST_P(ChangeTables, RowsAndPromptsAfterTheDialog)
{
    for (const ChangeCase &c : changeCases()) {
        SCOPED_TRACE(c.name);
        reseed(false);
        for (const Press &p : c.presses) {
            if (p.cancel)
                changeTbl().cancel();
            else
                changeTbl().ok(p.names);
        }
        for (int a : c.answers)
            dialogs().answer(a);
        click(at("A1"));
        form().cmdChangeTbl_Click();
        changeTbl().takeOpenings();
        EXPECT_EQ(dialogs().takePrompts(), c.prompts);
        EXPECT_EQ(rows(kWang), c.wang);
        EXPECT_EQ(rows(kLee), kLeeRows);
        // One caption is expected even where the dialog was pressed twice, because neither a
        // refused press nor a cancel reaches the question.
        if (!c.answers.empty()) {
            EXPECT_EQ(m_spy.captions, QStringList{QStringLiteral("要換桌嗎?|要|不要")});
        }
    }
}

// The typed 09 is stored as the number 9. The rows of A1 and A2 give way to a single one, which
// takes its area and table number from C1, while the booked party of 6, the time 18:30 and the
// name come from the booking.
TEST_P(ChangeTables, NewRowsTakeTheTypedGuestCountAndTheBookingRow)
{
    open();
    click(at("A1"));
    changeTbl().ok({QStringLiteral("c1")}, QStringLiteral("09"));
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    auto rs = data::gCN().Open(QStringLiteral("Select TblName, AreaNo, TblNo, CustTotal, BookCust, BookTime, Status, CustName, "
                                              "Tel, OPDate From TblBook Where BookNo = '") + kWang + QStringLiteral("'"));
    ASSERT_EQ(rs.recordCount(), 1);
    QStringList got = rs.rows().at(0);
    // The databases can return OPDate in different forms, so the first ten characters are kept and
    // dashes turned into slashes before the comparison with kDate.
    got[9] = got[9].left(10).replace(QLatin1Char('-'), QLatin1Char('/'));
    EXPECT_EQ(got, (QStringList{QStringLiteral("C1"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("9"),
                                QStringLiteral("6"), QStringLiteral("18:30"), QStringLiteral("1"), QStringLiteral("王小明"),
                                QStringLiteral("0912345678"), kDate}));
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColName), QStringLiteral("王小明"));
}

// The guest count follows the booking dialog's rule: digits only (an IME's too), at most 999.
// Anything else is refused before a row is touched, and the dialog stays open.
TEST_P(ChangeTables, AGuestCountTheBookingDialogRefusesIsRefusedHereToo)
{
    open();
    // The last entry is 1000 in full-width digits, so the limit holds for those as well. No answer
    // is queued: the refusal comes ahead of the question, which the single prompt below confirms.
    for (const char *typed : {"-1", "1e9", "9人", "1000", "１０００"}) {
        SCOPED_TRACE(typed);
        // Clicked again in each pass, since closing the dialog refreshes the board and leaves no
        // current table.
        click(at("A1"));
        changeTbl().ok({QStringLiteral("C1")}, QString::fromUtf8(typed));
        changeTbl().cancel();
        form().cmdChangeTbl_Click();
        changeTbl().takeOpenings();
        const auto prompts = dialogs().takePrompts();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("人數"))) << prompts[0].text.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook Where BookNo = '") + kWang + QLatin1Char('\'')),
                  QStringLiteral("A1"));
    }
    // An IME's digits are the count they show, as in the booking dialog.
    click(at("A1"));
    // An ideographic space followed by a full-width 03: the space is dropped and the stored count
    // is 3.
    changeTbl().ok({QStringLiteral("C1")}, QStringLiteral("\u3000０３"));
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    EXPECT_EQ(scalar(QStringLiteral("Select TblName || '/' || CustTotal From TblBook Where BookNo = '") + kWang
                     + QLatin1Char('\'')),
              QStringLiteral("C1/3"));
}

// A drag takes the later periods along, but this command replaces rows of the board's period
// alone: D1 becomes C1 in period 2 and stays D1 in period 3. The period 3 row is stored first with
// 21:30, so 19:00 on the new row shows that the period 2 row was the one copied.
TEST_P(ChangeTables, OnlyTheBoardPeriodOfACarriedPartyIsReplaced)
{
    addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 9, QStringLiteral("21:30"),
           QStringLiteral("3"));
    addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 4, QStringLiteral("19:00"));
    open();
    click(at("D1"));
    changeTbl().ok({QStringLiteral("C1")});
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    EXPECT_EQ(rows(kChen), (QStringList{QStringLiteral("C1/2/5"), QStringLiteral("D1/3/5")}));
    EXPECT_EQ(scalar(QStringLiteral("Select BookTime From TblBook Where TblName = 'C1'")), QStringLiteral("19:00"));
}

TEST_P(ChangeTables, ATableTakenWhileTheQuestionWasOpenIsRefused)
{
    open();
    click(at("A1"));
    // C1 is free when the typed name is checked and booked by the time the answer arrives. The
    // refusal therefore has to come from a second check after the question. The dialog stays open
    // after it, which is why a cancel is queued too.
    m_spy.beforeAnswer = [this] { takeMeanwhile(at("C1"), QStringLiteral("20260305-009")); };
    changeTbl().ok({QStringLiteral("C1")});
    changeTbl().cancel();
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    EXPECT_EQ(dialogs().takePrompts(), (QList<test::Prompt>{SureQuestion(QStringLiteral("要換桌嗎?"), kTitle),
                                                             MsgNotice(QStringLiteral("此桌已有人訂位或入座"))}));
    EXPECT_EQ(rows(kWang), kWangRows);
    EXPECT_EQ(rows(QStringLiteral("20260305-009")), QStringList{QStringLiteral("C1/2/1")});
    EXPECT_FALSE(data::gCN().inTransaction());
}

// The trigger accepts A3 and refuses C1. The party must be back on exactly A1 and A2 afterwards,
// with no A3 row left over, so removing the old rows and writing the new ones have to succeed or
// fail together.
TEST_P(ChangeTables, OldRowsStayWhenANewOneCannotBeWritten)
{
    if (m_db->scratch().isPostgres()) {
        exec(QStringLiteral("CREATE FUNCTION rv_no_c1() RETURNS trigger AS $$ BEGIN IF NEW.TblName = 'C1' THEN "
                            "RAISE EXCEPTION 'no C1'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER rv_no_c1 BEFORE INSERT ON TblBook FOR EACH ROW EXECUTE FUNCTION rv_no_c1()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER rv_no_c1 BEFORE INSERT ON TblBook WHEN NEW.TblName = 'C1' "
                            "BEGIN SELECT RAISE(ABORT, 'no C1'); END"));
    }
    open();
    click(at("A1"));
    changeTbl().ok({QStringLiteral("A3"), QStringLiteral("C1")});
    changeTbl().cancel();
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].form, QStringLiteral("SysMsgBox"));
    EXPECT_EQ(rows(kWang), kWangRows);
}

// The new rows keep everything the booking's row holds (the contact, the deposit note and the
// sales person included) and name the area of their own table; a joined row and a moved row too.
TEST_P(ChangeTables, NewRowsKeepTheBookingsDetailsAndNameTheirOwnArea)
{
    // The old rows are given the area name 大廳, so a plain copy would carry it along to C1. The
    // rows expected at the end name 露台, 二樓 and 包廂 instead, while the other fields set here come
    // through unchanged.
    exec(QStringLiteral("Update TblBook Set Contact = '王太太', PAmtNote = '訂金500', SalesRep = '阿美', AreaName = '大廳', "
                        "CustMark = '生日', Remark = '大人-4' Where BookNo = '") + kWang + QStringLiteral("'"));
    open();
    click(at("A1"));
    // No table is called b1x, so that name falls away and the party sits at C1 and A3 after this
    // step.
    changeTbl().ok({QStringLiteral("C1"), QStringLiteral("b1x"), QStringLiteral("A3")});
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    // One more table joined by drag, then the row of A3 dragged into the private room.
    exec(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (2, 2, 'B2', 4, '', 0)"));
    // Opened again so that the board knows B2 before its row is looked up. D1 then joins the party
    // through C1 and A3 moves to B2, which takes the party from A3 and C1 to B2, C1 and D1.
    open();
    dialogs().answer(-1);
    drag(at("D1"), at("C1"));
    dialogs().answer(-1);
    form().fgListTbl_OLEDragDrop(1, &grid(0), rowOf(0, QStringLiteral("A3")), rowOf(1, QStringLiteral("B2")));
    dialogs().takePrompts();
    auto rs = data::gCN().Open(QStringLiteral("Select TblName, AreaName, Contact, PAmtNote, SalesRep, CustMark, Remark, CustName "
                                              "From TblBook Where BookNo = '") + kWang + QStringLiteral("' Order By TblName"));
    QStringList got;
    for (const QStringList &r : rs.rows())
        got << r.join(QLatin1Char('|'));
    const QString same = QStringLiteral("|王太太|訂金500|阿美|生日|大人-4|王小明");
    EXPECT_EQ(got, (QStringList{QStringLiteral("B2|包廂") + same, QStringLiteral("C1|露台") + same,
                                QStringLiteral("D1|二樓") + same}));
}

// A table of an area the board does not show is refused before the question: the booking would
// vanish from every board.
TEST_P(ChangeTables, ATableOfAnAreaTheBoardDoesNotShowIsRefused)
{
    addTable(90, 1, QStringLiteral("T1"), 2, QString());
    open();
    // The second list has a usable C1 ahead of t1, to show that one unsuitable table refuses the
    // lot. The notice names the offending table in upper case. It stands last in both lists, hence
    // typed.last() below.
    for (const QStringList &typed : {QStringList{QStringLiteral("E1")}, QStringList{QStringLiteral("C1"), QStringLiteral("t1")}}) {
        SCOPED_TRACE(typed.join(QLatin1Char(',')).toStdString());
        click(at("A1"));
        changeTbl().ok(typed);
        changeTbl().cancel();
        form().cmdChangeTbl_Click();
        changeTbl().takeOpenings();
        const QString name = typed.last().toUpper();
        EXPECT_EQ(dialogs().takePrompts(),
                  QList<test::Prompt>{MsgNotice(name + QStringLiteral(" 不在訂位畫面的區域，不可換入"))});
        EXPECT_EQ(rows(kWang), kWangRows);
    }
}

// Another workstation acts on the booking while this operator reads "要換桌嗎?": the change acts on
// the booking as it is then. Cancelled: refused, nothing comes back. Changed to other tables:
// exactly those rows are replaced, never kept beside the new ones.
TEST_P(ChangeTables, WhatAnotherWorkstationDidMeanwhileDecides)
{
    const QString gone = QStringLiteral("此訂位已被取消或異動，請重新查詢");
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        QList<test::Prompt> after;
        QStringList wang;
    };
    // In the second case the dialog was opened for A1 and A2, but by the time of the answer the
    // party sits at D1. Removing rows by the remembered table names would miss D1 and leave D1/2/1
    // beside C1/2/1.
    const std::vector<Case> cases{
        {"Cancelled", [this] { exec(QStringLiteral("Delete From TblBook Where BookNo = '") + kWang + QStringLiteral("'")); },
         {MsgNotice(gone)}, {}},
        {"ChangedToOtherTables",
         [this] {
             exec(QStringLiteral("Delete From TblBook Where BookNo = '") + kWang + QStringLiteral("'"));
             addRow(kWang, 4, 1, QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("王小明"), 6, 0);
         },
         {}, {QStringLiteral("C1/2/1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed(false);
        click(at("A1"));
        m_spy.beforeAnswer = c.meanwhile;
        changeTbl().ok({QStringLiteral("C1")});
        dialogs().answer(-1);
        form().cmdChangeTbl_Click();
        changeTbl().takeOpenings();
        QList<test::Prompt> expected{SureQuestion(QStringLiteral("要換桌嗎?"), kTitle)};
        expected << c.after;
        EXPECT_EQ(dialogs().takePrompts(), expected);
        EXPECT_EQ(rows(kWang), c.wang);
        EXPECT_FALSE(data::gCN().inTransaction());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeTables, ::testing::ValuesIn(test::DatabaseKinds()));

// ---- the dialog itself ---------------------------------------------------------------------------

class ChangeTblDialog : public test::MoveTest {
protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return. Keyboard focus
    // belongs to the active window, so the dialog has to be active before focus() can tell which
    // box holds it.
    void showDialog()
    {
        m_dlg.prepare(QStringLiteral("A1 ,A2 "), kWang, QStringLiteral("6"), kDate, QStringLiteral("2"));
        m_dlg.show();
        QApplication::setActiveWindow(&m_dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dlg));
        QApplication::processEvents();
    }
    QWidget *focus() const { return QApplication::focusWidget(); }
    void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

    // Created with the fixture, so a test begins with a new dialog. Within a test, prepare() is
    // what resets it for another booking.
    board::FmChangeTbl m_dlg;
};

// Enter and Tab lead from a filled box to the next one and from a blank box straight to the OK
// button, so a host who has finished typing need not walk through the remaining boxes. A name is
// upper-cased as its box is left. Enter must not save anything on the way, which the row check
// before the mouse click confirms.
TEST_P(ChangeTblDialog, EnterMovesOnUpperCasesAndNeverTypes)
{
    open();
    showDialog();
    EXPECT_EQ(m_dlg.txtTblList().text(), QStringLiteral("A1 ,A2 "));
    EXPECT_EQ(focus(), &m_dlg.txtCustCnt());
    // The count is selected on opening, so typing a number replaces the 6 instead of adding digits
    // to it.
    EXPECT_EQ(m_dlg.txtCustCnt().selectedText(), QStringLiteral("6"));

    m_dlg.txtTblList().setFocus();
    enter(&m_dlg.txtTblList());
    EXPECT_EQ(focus(), &m_dlg.txtCustCnt());
    enter(&m_dlg.txtCustCnt());
    EXPECT_EQ(focus(), &m_dlg.txtNewTbl(0));
    QTest::keyClicks(&m_dlg.txtNewTbl(0), QStringLiteral("a3"));
    enter(&m_dlg.txtNewTbl(0));
    EXPECT_EQ(focus(), &m_dlg.txtNewTbl(1));
    EXPECT_EQ(m_dlg.txtNewTbl(0).text(), QStringLiteral("A3"));
    enter(&m_dlg.txtNewTbl(1));   // blank: on to "確定"
    EXPECT_EQ(focus(), &m_dlg.cmdOK());

    // Boxes 1 to 4 stay blank. The names end up in boxes 0, 5 and 15, so the save further down
    // also shows that gaps between them are skipped.
    m_dlg.txtNewTbl(5).setFocus();
    QTest::keyClicks(&m_dlg.txtNewTbl(5), QStringLiteral("c1"));
    QTest::keyClick(&m_dlg.txtNewTbl(5), Qt::Key_Tab);
    EXPECT_EQ(focus(), &m_dlg.txtNewTbl(6));
    EXPECT_EQ(m_dlg.txtNewTbl(5).text(), QStringLiteral("C1"));
    QTest::keyClick(&m_dlg.txtNewTbl(6), Qt::Key_Tab);   // leaving a blank box forward
    EXPECT_EQ(focus(), &m_dlg.cmdOK());

    m_dlg.txtNewTbl(15).setFocus();
    QTest::keyClicks(&m_dlg.txtNewTbl(15), QStringLiteral("d1"));
    enter(&m_dlg.txtNewTbl(15));   // the last box: on to "確定"
    EXPECT_EQ(focus(), &m_dlg.cmdOK());
    EXPECT_TRUE(m_dlg.isVisible()) << "Enter did not press a button";
    EXPECT_EQ(rows(kWang), kWangRows);

    dialogs().answer(-1);
    QTest::mouseClick(&m_dlg.cmdOK(), Qt::LeftButton);
    EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{SureQuestion(QStringLiteral("要換桌嗎?"), kTitle)});
    EXPECT_FALSE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rows(kWang), (QStringList{QStringLiteral("A3/2/1"), QStringLiteral("C1/2/1"), QStringLiteral("D1/2/1")}));
    EXPECT_EQ(scalar(QStringLiteral("Select Max(CustTotal) From TblBook Where TblName = 'D1'")), QStringLiteral("6"));
}

TEST_P(ChangeTblDialog, ATapOffersTheFreeTablesWithTheirSeatsAndTheCountTakesTheKeypad)
{
    open();
    showDialog();
    // C1 is free in the database, but a table already entered in one box must not be offered for
    // another.
    m_dlg.txtNewTbl(1).setText(QStringLiteral("C1"));
    // Taken: A1, A2 (this booking), B1; H1 is a holiday table and E1's area is not on the
    // board; C1 is in another box already.
    test::FakePickers::instance().pickF2(QStringLiteral("D1"), QStringLiteral("2 人"));
    QTest::mouseClick(&m_dlg.txtNewTbl(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto calls = test::FakePickers::instance().takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].form, QStringLiteral("frmPickF2"));
    EXPECT_EQ(calls[0].heads, (QStringList{QStringLiteral("空桌"), QStringLiteral("座位")}));
    EXPECT_EQ(calls[0].rows, (QList<QStringList>{{QStringLiteral("A3"), QStringLiteral("6 人")},
                                                 {QStringLiteral("D1"), QStringLiteral("2 人")}}));
    EXPECT_EQ(m_dlg.txtNewTbl(0).text(), QStringLiteral("D1"));
    EXPECT_EQ(focus(), &m_dlg.txtNewTbl(1)) << "on to the next box";

    test::FakeKeypads::instance().enter(QStringLiteral("5"));
    QTest::mouseClick(&m_dlg.txtCustCnt(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::FakeKeypads::instance().takePrompts().size(), 1);
    EXPECT_EQ(m_dlg.txtCustCnt().text(), QStringLiteral("5"));

    // The headless face prints what the list offers.
    const test::Outcome printed = test::RunSuite({QStringLiteral("free-tables"), m_db->connString(), kDate, QStringLiteral("2")});
    EXPECT_EQ(printed.exitCode, 0) << test::Told(printed);
    // C1 is listed here although the picker left it out: this list comes from the database, where
    // nothing has been saved, and takes no account of the open dialog's boxes.
    EXPECT_EQ(printed.out, QStringLiteral("A3\t6 人\nC1\t2 人\nD1\t2 人\n"));

    // Every free table in boxes already: nothing to offer, and the status line says so.
    m_dlg.txtNewTbl(2).setText(QStringLiteral("A3"));
    // Boxes 0 to 2 now hold D1, C1 and A3, the same three free tables that were just printed.
    m_dlg.txtNewTbl(3).clear();
    QTest::mouseClick(&m_dlg.txtNewTbl(3), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::FakePickers::instance().takeCalls().isEmpty());
    EXPECT_EQ(m_dlg.elaMsg().Caption(), QStringLiteral("此時段沒有空桌"));
    QTest::mouseClick(&m_dlg.cmdCancel(), Qt::LeftButton);
}

// The booked party can be shown as a hint without counting as an entry. Given 0 and a party of 6,
// the box shows 6, yet the new row keeps 0 if the host leaves it alone. Once he puts in 7, 7 is
// stored. A given count of 3 takes precedence over the party.
TEST_P(ChangeTblDialog, ABookingNotYetSeatedShowsItsPartyAndKeepsItsOwnCount)
{
    open();
    // typed: the count the host leaves in the box ("" leaves it as shown).
    struct Case { const char *name; QString given; QString party; QString shown; QString typed; QString stored; };
    const Case cases[] = {
        {"no count yet: the party shows, the booking keeps 0", QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("6"), QString(), QStringLiteral("0")},
        {"the host changes it: his count is stored", QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("7")},
        {"a seated count stands", QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("3"), QString(), QStringLiteral("3")},
        {"no party either", QStringLiteral("0"), QString(), QStringLiteral("0"), QString(), QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed(false);
        // Set ahead of prepare(), so that the party is known when the count box is filled.
        m_dlg.setBookedParty(c.party);
        m_dlg.prepare(QStringLiteral("A1,A2"), kWang, c.given, kDate, QStringLiteral("2"));
        m_dlg.show();
        EXPECT_EQ(m_dlg.txtCustCnt().text(), c.shown);
        if (!c.typed.isEmpty())
            m_dlg.txtCustCnt().setText(c.typed);
        m_dlg.txtNewTbl(0).setText(QStringLiteral("C1"));
        dialogs().answer(-1);
        m_dlg.cmdOK_Click();
        dialogs().takePrompts();
        // Compared as numbers, so the text form in which a database returns the count does not
        // matter.
        EXPECT_EQ(scalar(QStringLiteral("Select CustTotal From TblBook Where TblName = 'C1'")).toInt(), c.stored.toInt());
    }
}

// The same dialog object serves one booking after another, so prepare() has to empty the boxes.
// Without that, C1 and D1 typed for this party would still stand there when the next one is
// opened.
TEST_P(ChangeTblDialog, CancelWritesNothingAndTheNextOpeningStartsEmpty)
{
    open();
    showDialog();
    m_dlg.txtNewTbl(0).setText(QStringLiteral("C1"));
    m_dlg.txtNewTbl(3).setText(QStringLiteral("D1"));
    QTest::mouseClick(&m_dlg.cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.result(), QDialog::Rejected);
    EXPECT_EQ(rows(kWang), kWangRows);

    m_dlg.prepare(QStringLiteral("B1"), kLee, QStringLiteral("7"), kDate, QStringLiteral("2"));
    EXPECT_EQ(m_dlg.txtNewTbl(0).text(), QString());
    EXPECT_EQ(m_dlg.txtNewTbl(3).text(), QString());
    EXPECT_EQ(m_dlg.txtCustCnt().text(), QStringLiteral("7"));
}

// The entry stays as typed, so the host can correct one name instead of starting over. B1 is
// refused ahead of the question, so no answer is queued.
TEST_P(ChangeTblDialog, ARefusalKeepsTheDialogOpenWithTheEntries)
{
    open();
    showDialog();
    m_dlg.txtNewTbl(0).setText(QStringLiteral("B1"));
    QTest::mouseClick(&m_dlg.cmdOK(), Qt::LeftButton);
    EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{MsgNotice(QStringLiteral("此桌已有人訂位或入座"))});
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.txtNewTbl(0).text(), QStringLiteral("B1"));
    // Closes the window that the refusal left open.
    m_dlg.reject();
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeTblDialog, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
