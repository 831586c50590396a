/*
 * Drives the board's hand-over button and its order-date repair against a real database, then
 * checks the dialogs shown, the table rows, the booking history and the log. The tests share one
 * shape: seed rows, open the board, queue the answer to the question, click, then compare the
 * prompts taken with the expected list. Answers must be queued before the click, since the handler
 * asks while it runs. In these tests a handed-over table ends with SeqCount -1 and the booking's
 * marks in Remark, and a table passed over keeps its earlier values.
 */
#include "move_fixture.h"
#include "app/error_trail.h"
#include "booking/booking_history.h"
#include "platform/codepage.h"

#include <QPushButton>

using namespace rv;
using rv::test::BoardTest;
using rv::test::Prompt;
using rv::test::SureNotice;
using rv::test::SureQuestion;

namespace {

// The text carries both a time and a period, so it matches only while the program's clock reads
// 18:00 and the board shows dinner.
const QString kAsk = QStringLiteral("目前時間為:18:00\r\n請問是否要轉入晚餐的訂位資料嗎?");

// Adds readers for what the hand-over leaves behind: table marks, log text and the button's
// visibility.
class BoardHandOver : public BoardTest {
protected:
    // "SeqCount|Remark" of a table.
    QString mark(const QString &tblName)
    {
        // Reads the database rather than the grid, so a test sees what was really written. Joining
        // the columns lets one comparison cover both: SeqCount -1 with Remark 生日/Y reads as
        // "-1|生日/Y".
        auto rs = data::gCN().Open(QStringLiteral("Select SeqCount, Remark From TblInfo Where TblName = '") + tblName + QLatin1Char('\''));
        return rs.value(0) + QLatin1Char('|') + rs.value(1);
    }
    // The log is stored as code page bytes, so it is converted before Chinese text can be searched
    // in it.
    QString programLog() { return platform::CodePage::toUnicode(test::ReadBytes(app::G().gsLogFile)); }
    // Found by object name and dereferenced at once, so the board must be open and the name must
    // stay cmdToPOS01.
    QPushButton &button() { return *form().findChild<QPushButton *>(QStringLiteral("cmdToPOS01")); }
    void setMarks(const QString &tblName, const QString &custMark, const QString &cflag)
    {
        // Changes every booking row of the table, whatever its booking number. The three-argument
        // arg() substitutes in one pass, so a percent sign inside a mark is not expanded again.
        exec(QStringLiteral("Update TblBook Set CustMark = '%1', CFlag = '%2' Where TblName = '%3'").arg(custMark, cflag, tblName));
    }
};

TEST_P(BoardHandOver, RefusedOnAnotherDateAndEmptyPeriod)
{
    auto &f = open();
    // One day off the board's date: the handler must refuse before it asks anything, so no answer
    // is queued.
    app::G().gsOPDate = QStringLiteral("2026/03/04");
    f.cmdToPOS01_Click();
    EXPECT_EQ(dialogs().takePrompts(),
              QList<Prompt>{SureNotice(QStringLiteral("目前指定的日期與系統營業日不同,無法轉入POS桌況畫面"))})
        << "refused before any question";

    app::G().gsOPDate = QStringLiteral("2026/03/05");
    // 0 declines the question, and the hand-over then ends without a further box.
    dialogs().answer(0);
    f.cmdToPOS01_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(kAsk)});

    // -1 accepts. Missing bookings are reported only after the question, which is why both prompts
    // are expected here.
    dialogs().answer(-1);
    f.cmdToPOS01_Click();
    EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{SureQuestion(kAsk), SureNotice(QStringLiteral("沒有晚餐的訂位資料"))}));
    EXPECT_FALSE(button().isHidden());
}

TEST_P(BoardHandOver, MarksEveryRowsTableTheLaterMarkWinning)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"), 4, 0);
    addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QStringLiteral(""), QStringLiteral("已離場"), 2, 2);
    addRow(QStringLiteral("20260305-003"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("乙"), 2, 0);
    addRow(QStringLiteral("20260305-004"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("午"), 2, 0,
           QStringLiteral("12:00"), QStringLiteral("1"));
    setMarks(QStringLiteral("A1"), QStringLiteral("生日"), QStringLiteral("Y"));
    // Addressed by booking number because A2 has two rows and setMarks would change both. This
    // mark must not show up in A2's Remark, which is expected to follow the empty mark of booking
    // 003.
    exec(QStringLiteral("Update TblBook Set CustMark = '先', CFlag = '' Where BookNo = '20260305-002'"));
    auto &f = open();
    dialogs().answer(-1);
    f.cmdToPOS01_Click();
    EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{SureQuestion(kAsk), SureNotice(QStringLiteral("已轉入晚餐的訂位資料"))}));
    EXPECT_EQ(mark(QStringLiteral("A1")), QStringLiteral("-1|生日/Y"));
    EXPECT_EQ(mark(QStringLiteral("A2")), QStringLiteral("-1|")) << "the later row's empty mark wins";
    EXPECT_EQ(mark(QStringLiteral("B1")), QStringLiteral("0|")) << "another period";
    // Bookings 001, 003 and 004 were seeded with status 1 and must still have it: the hand-over
    // writes to the tables and the history, not to the booking status.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where Status = '1'")), QStringLiteral("3"));
    EXPECT_FALSE(button().isHidden());
    // Each booking handed over says so in its history, as this workstation and operator; the
    // party that left and the other period's booking do not.
    for (const char *bookNo : {"20260305-001", "20260305-003"}) {
        const auto h = booking::BookingHistory(data::gCN(), QString::fromLatin1(bookNo));
        // Stops the test here, because first() on an empty list is invalid.
        ASSERT_FALSE(h.isEmpty()) << bookNo;
        EXPECT_EQ(h.first().kind, QStringLiteral("轉POS")) << bookNo;
        EXPECT_EQ(h.first().station + QLatin1Char('|') + h.first().userId,
                  app::G().gsPOSID + QLatin1Char('|') + app::G().gsUserID);
        EXPECT_EQ(h.first().table, QString::fromLatin1(bookNo).endsWith(QLatin1Char('1')) ? QStringLiteral("A1") : QStringLiteral("A2"));
    }
    for (const char *bookNo : {"20260305-002", "20260305-004"})
        EXPECT_NE(booking::BookingHistory(data::gCN(), QString::fromLatin1(bookNo)).first().kind, QStringLiteral("轉POS"))
            << bookNo;
}

// The POS holds a table: the hand-over stops there and says which tables it left; a table the
// suite does not know is named and passed over. Tables before a stop stay marked, tables after
// it are untouched.
TEST_P(BoardHandOver, StopsAtATableInUseAndPassesOverAnUnknownOne)
{
    struct Case {
        const char *name;
        const char *second;     // the second row's table
        int seqCount;           // the second table's SeqCount
        const char *notice;
        const char *a3;         // A3's mark afterwards
        const char *logLine;
    };
    // In the first case A1 is marked, A2 stops the run with SeqCount 3, and A3 stays "0|" though
    // it is named as aborted. In the second, Z9 has no table row, so the run goes on and A3 gets
    // "-1|素食/": its mark, the slash and an empty flag.
    const Case cases[] = {
        {"in use", "A2", 3,
         "此桌已入座,無法轉入訂位資料:A2\r\n下列訂位未轉入:\r\nA2:此桌已入座\r\nA3:轉入已中止", "0|",
         "此桌已入座,無法轉入訂位資料:1/A2/SeqCount=3"},
        {"unknown", "Z9", 0, "已轉入晚餐的訂位資料\r\n下列訂位未轉入:\r\nZ9:找不到該桌的設定資料", "-1|素食/",
         "找不到該桌的設定資料:1/Z9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From TblBook"));
        // The cases share one database, so marks left by the previous case are cleared first. A2's
        // own count has to be set after this blanket reset.
        exec(QStringLiteral("Update TblInfo Set SeqCount = 0, Remark = ''"));
        exec(QStringLiteral("Update TblInfo Set SeqCount = %1 Where TblName = 'A2'").arg(c.seqCount));
        addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"), 4, 0);
        addRow(QStringLiteral("20260305-002"), 1, 2, QString::fromUtf8(c.second), QStringLiteral("1"), QStringLiteral("乙"), 4, 0);
        addRow(QStringLiteral("20260305-003"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("丙"), 4, 0);
        setMarks(QStringLiteral("A3"), QStringLiteral("素食"), QString());
        auto &f = open();
        dialogs().answer(-1);
        f.cmdToPOS01_Click();
        EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{SureQuestion(kAsk), SureNotice(QString::fromUtf8(c.notice))}));
        EXPECT_EQ(mark(QStringLiteral("A1")), QStringLiteral("-1|"));
        // A2 keeps its seeded count in both cases: 3 because the hand-over refuses it, 0 because
        // no booking names it when the second row is on Z9.
        EXPECT_EQ(mark(QStringLiteral("A2")), QStringLiteral("%1|").arg(c.seqCount));
        EXPECT_EQ(mark(QStringLiteral("A3")), QString::fromUtf8(c.a3));
        // The log is not emptied between cases, so this searches the whole text. The two expected
        // lines differ, so the first case cannot satisfy the second.
        EXPECT_TRUE(programLog().contains(QString::fromUtf8(c.logLine))) << programLog().toStdString();
        EXPECT_FALSE(button().isHidden());
    }
}

// A period with a list booking (no table yet), a party that has left and an ignored row: every
// other table is handed over, the passed-over rows are named, and a table in use at the POS
// whose party has left does not stop the hand-over.
TEST_P(BoardHandOver, PassesOverRowsWithoutTableAndPartiesGone)
{
    struct Case {
        const char *name;
        const char *leftStatus;   // status of the party on A2
        const char *notice;
        const char *a2;           // A2's mark afterwards
    };
    // Both statuses leave A2 at "5|" and differ only in the reason given. A row without a table is
    // named by booking number and customer, since it has no table name to show.
    const Case cases[] = {
        {"left", "", "已轉入晚餐的訂位資料\r\n下列訂位未轉入:\r\n20260305-004 清單客:尚未排桌\r\nA2:客人已離場", "5|"},
        {"ignored", "6", "已轉入晚餐的訂位資料\r\n下列訂位未轉入:\r\n20260305-004 清單客:尚未排桌\r\nA2:此筆訂位不轉入", "5|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Update TblInfo Set SeqCount = 0, Remark = ''"));
        // The POS has seated the next party at A2 after the booked one left.
        exec(QStringLiteral("Update TblInfo Set SeqCount = 5 Where TblName = 'A2'"));
        // The list booking comes first: it used to end the hand-over before any table.
        addRow(QStringLiteral("20260305-004"), 0, 0, QString(), QStringLiteral("1"), QStringLiteral("清單客"), 6, 0);
        addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("甲"), 4, 0);
        // A2 has SeqCount 5, which would stop the hand-over for a party still expected. Passing it
        // over shows that the booking's status is decided before the table's state.
        addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QString::fromUtf8(c.leftStatus), QStringLiteral("走了"), 2, 2);
        // Status 2 in a second area: this booking is handed over as well, so neither status 1 nor
        // the first area is a condition.
        addRow(QStringLiteral("20260305-003"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("丙"), 4, 4);
        auto &f = open();
        dialogs().answer(-1);
        f.cmdToPOS01_Click();
        EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{SureQuestion(kAsk), SureNotice(QString::fromUtf8(c.notice))}));
        EXPECT_EQ(mark(QStringLiteral("A1")), QStringLiteral("-1|"));
        EXPECT_EQ(mark(QStringLiteral("A2")), QString::fromUtf8(c.a2)) << "a party that left is not handed over";
        EXPECT_EQ(mark(QStringLiteral("B1")), QStringLiteral("-1|"));
        EXPECT_FALSE(button().isHidden());
    }
}

// Only rows that hold nothing to hand over: nothing is marked and the notice says so.
TEST_P(BoardHandOver, NothingToHandOverNamesTheRows)
{
    addRow(QStringLiteral("20260305-004"), 0, 0, QString(), QStringLiteral("1"), QStringLiteral("清單客"), 6, 0);
    addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QString(), QStringLiteral("走了"), 2, 2);
    auto &f = open();
    dialogs().answer(-1);
    f.cmdToPOS01_Click();
    // The first line equals the notice for an empty period; the list of passed-over rows is what
    // tells the two situations apart.
    EXPECT_EQ(dialogs().takePrompts(),
              (QList<Prompt>{SureQuestion(kAsk),
                             SureNotice(QStringLiteral("沒有晚餐的訂位資料\r\n下列訂位未轉入:\r\n20260305-004 清單客:尚未排桌\r\nA2:客人已離場"))}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblInfo Where SeqCount = -1")), QStringLiteral("0"));
}

// Order lines without an order date take their header's; dated lines and lines of other days
// stay as they are.
TEST_P(BoardHandOver, OrderDateRepairFillsOnlyMissingDates)
{
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, OrderDate) Values ('P1', %1, %2)")
             .arg(app::QuotDate(QStringLiteral("2026/03/05")), app::QuotDate(QStringLiteral("2026/03/05 12:30:00"))));
    // This header has no OPDate, so it can only serve lines that have none either.
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, OrderDate) Values ('P2', NULL, %1)")
             .arg(app::QuotDate(QStringLiteral("2026/03/05 19:00:00"))));
    // A line is repaired when both OrderPID and OPDate agree with a header. P1/1 takes 12:30 and
    // P2/1 takes 19:00, the missing OPDate counting as equal on both sides. P1/2 already has a
    // date, and P1/3 and P2/2 differ from their header in OPDate, so these three stay unchanged.
    const char *lines[][4] = {
        // OrderPID, SeqNo, OPDate, OrderDate
        {"P1", "1", "2026/03/05", ""},
        {"P1", "2", "2026/03/05", "2026/03/01 08:00:00"},
        {"P1", "3", "2026/03/04", ""},
        {"P2", "1", "", ""},
        {"P2", "2", "2026/03/05", ""},
    };
    for (const auto &l : lines)
        exec(QStringLiteral("Insert Into ORDERI (OrderPID, SeqNo, OPDate, OrderDate) Values ('%1', %2, %3, %4)")
                 .arg(QLatin1String(l[0]), QLatin1String(l[1]), app::QuotDate(QLatin1String(l[2])), app::QuotDate(QLatin1String(l[3]))));
    auto &f = open();
    // Sorted by order and line number so that list positions match the seeded rows. Dates are
    // reformatted to the minute to compare independently of the database's own text form, and a
    // missing date becomes an empty string without being parsed.
    const auto orderDates = [&] {
        QStringList out;
        auto rs = data::gCN().Open(QStringLiteral("Select OrderDate From ORDERI Order by OrderPID, SeqNo"));
        for (; !rs.eof(); rs.moveNext())
            out << (rs.value(0).isEmpty() ? QString() : app::ParseDate(rs.value(0))->toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        return out;
    };
    const QStringList before = orderDates();

    // The boxes are the program's own, with Chinese buttons.
    test::SureSpy spy;
    app::DialogRegistry::install<app::IFrmSure>(&spy);
    // The registry holds a pointer to the local spy. Declared after it, this guard runs first on
    // leaving the test, so the registry never points at a destroyed object.
    app::Finally restore([] { app::DialogRegistry::install<app::IFrmSure>(&test::FakeDialogs::instance()); });
    const Prompt ask = SureQuestion(QStringLiteral("要修正點單明細檔的點單日期嗎?"), app::kProgramTitle);
    // The spy records a box as its text followed by the button captions, joined with bars.
    const QString askCaptions = QStringLiteral("要修正點單明細檔的點單日期嗎?|是|否");
    dialogs().answer(0);
    f.Label2_DblClick();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{ask});
    EXPECT_EQ(spy.captions, QStringList{askCaptions});
    EXPECT_EQ(orderDates(), before);

    // Captions accumulate across clicks, so the declined run's entry is dropped before the
    // accepted run.
    spy.captions.clear();
    dialogs().answer(-1);
    f.Label2_DblClick();
    EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{ask, SureNotice(QStringLiteral("更新完成"), app::kProgramTitle)}));
    EXPECT_EQ(spy.captions, (QStringList{askCaptions, QStringLiteral("更新完成|確定|取消")}));
    EXPECT_EQ(orderDates(), (QStringList{QStringLiteral("2026/03/05 12:30"), QStringLiteral("2026/03/01 08:00"), QString(),
                                         QStringLiteral("2026/03/05 19:00"), QString()}));
}

// Repeats each test of the fixture for every database kind that DatabaseKinds() returns.
INSTANTIATE_TEST_SUITE_P(Db, BoardHandOver, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
