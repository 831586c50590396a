// The two booking lists on a fixture day, on every database kind: headings, titles, every row
// with its computed cells, an empty period, a long list over three pages, the ROC calendar, and
// the board's two buttons with the print right.
#include "../board/board_fixture.h"

#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "data/suite_connection.h"
#include "platform/system.h"
#include "reports/booking_reports.h"
#include "guests/guest_notes.h"
#include "reports/print_form.h"
#include "faces.h"
#include "readers.h"

#include <QRegularExpression>

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <iostream>

using namespace rv;
using reports::FrmPrint;

namespace {

// One booking as plain UTF-8 pointers, so that a test can copy a fixture row and change a few
// fields. The struct owns no text: a value built at run time has to stay in a named QByteArray
// until add() has returned.
struct Booking {
    const char *bookNo, *date, *term;
    int area;
    const char *areaName, *table, *time, *name;
    int bookCust, custTotal;
    const char *contact, *salesRep, *tel, *deposit, *mark, *cflag, *remark, *fileDate;
};

// 2026/03/05: three bookings for dinner (period 2), one for lunch, one on the next day.
const Booking kBookings[] = {
    {"B001", "2026/03/05", "2", 2, "包廂", "B1", "19:00", "林公司", 10, 0, "林經理", "小王", "0223456789", "1000", "", "", "", "2026/03/01"},
    {"B002", "2026/03/05", "2", 1, "大廳", "A2", "18:30", "王先生", 4, 3, "", "小李", "0912345678", "", "VIP", "", "", "2026/02/28"},
    {"B003", "2026/03/05", "2", 1, "大廳", "A1", "18:00", "陳小姐", 2, 0, "陳媽媽", "小李", "0933000111", "500", "", "", "靠窗;大人|2", "2026/03/04"},
    {"B004", "2026/03/05", "1", 1, "大廳", "A1", "12:00", "張太太", 6, 0, "", "小王", "0955123456", "", "VIP", "生日", "兒童椅", "2026/03/02"},
    {"B005", "2026/03/06", "2", 1, "大廳", "A1", "18:00", "明天的客人", 2, 0, "", "", "", "", "", "", "", "2026/03/03"},
};

// Starts each test with the five fixture bookings in TblBook, once per database kind, and holds
// the helpers that cut a printed page into its frame and its body.
class BookingReportTest : public test::BoardTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since add() below already works on the database through
        // data::gCN().
        test::BoardTest::SetUp();
        // The headings and the footer print this name; frame() expects it word for word.
        app::G().gsCustName = QStringLiteral("好吃餐廳");
        for (const Booking &b : kBookings)
            add(b);
    }
    // Stores one booking through the program's own ADD_TblBook and then corrects its FileDate. A
    // failed ASSERT here leaves add() only: the test is marked as failed but its remaining lines
    // still run.
    void add(const Booking &b)
    {
        booking::TblBookRecord r;
        r.OPDate = QString::fromUtf8(b.date);
        r.BookNo = QString::fromUtf8(b.bookNo);
        r.AreaNo = QString::number(b.area);
        r.AreaName = QString::fromUtf8(b.areaName);
        r.TblNo = QStringLiteral("1");
        r.TblName = QString::fromUtf8(b.table);
        r.BookTerm = QString::fromUtf8(b.term);
        r.BookTime = QString::fromUtf8(b.time);
        r.Status = booking::status::Booked;
        r.CustName = QString::fromUtf8(b.name);
        r.BookCust = QString::number(b.bookCust);
        r.CustTotal = QString::number(b.custTotal);
        r.Contact = QString::fromUtf8(b.contact);
        r.SalesRep = QString::fromUtf8(b.salesRep);
        r.Tel = QString::fromUtf8(b.tel);
        r.PAmtNote = QString::fromUtf8(b.deposit);
        r.CustMark = QString::fromUtf8(b.mark);
        r.CFlag = QString::fromUtf8(b.cflag);
        r.Remark = QString::fromUtf8(b.remark);
        ASSERT_TRUE(booking::ADD_TblBook(r, data::gCN()));
        // The date the booking was taken is printed by both reports, so it is set to the fixture's
        // value by a separate Update. The row is found by r.RNo, which is not set above and has to
        // come from the insert.
        exec(QStringLiteral("Update TblBook Set FileDate = ") + app::QuotDate(QString::fromUtf8(b.fileDate))
             + QStringLiteral(" Where RNo = ") + QString::number(r.RNo));
    }
    static QString exe() { return platform::ExeBaseName(); }
    // Gives the three heading lines and, as the fourth, the footer. The page number counts from 1
    // here, while pageLines() and body() count from 0: page index 1 of 3 is checked against
    // frame(..., 2, 3), which ends in 2/3.
    static QStringList frame(const QString &progID, int page, int pages)
    {
        return {QStringLiteral("好吃餐廳"), QStringLiteral("訂位明細表"), QStringLiteral("列印時間: 2026/03/05"),
                QStringLiteral("程式編號:%1\t好吃餐廳\t頁次:%2/%3").arg(progID).arg(page).arg(pages)};
    }
    // The page's lines between the heading lines of the frame and its footer.
    static QStringList body(const FrmPrint &f, int page)
    {
        QStringList lines = const_cast<FrmPrint &>(f).vsp().pageLines(page);
        return lines.mid(3, lines.size() - 4);
    }
    // Fills short rows with empty cells up to the given width, as the export grid gives every row
    // all its columns; a row that is already wider stays as it is.
    static QList<QStringList> padded(QList<QStringList> rows, int cols)
    {
        for (QStringList &r : rows)
            while (r.size() < cols)
                r.append(QString());
        return rows;
    }
};

// Titles are joined by tabs just as pageLines() joins the cells of a row. The detail list has nine
// of them, hence eight tabs, and the page count test below recognises a booking row by that
// number.
const QString kListTitles = QStringLiteral("區別\t桌\t時間\t訂位名稱(客戶)\t人數\t連絡人\t接桌人\t連絡電話\t訂金\t接訂日期");
const QString kDetailTitles = QStringLiteral("桌名\t時間\t客戶名稱\t人數\t接桌人\t電話\t接訂日期\t特殊需求\t備註");

// Only the three dinner bookings of the day may appear: B004 is lunch and B005 is the next day.
// They were inserted with B1 first but have to come out by area and table, A1, A2, B1. The guests
// column shows bookCust alone, so B002 prints 4 although its custTotal is 3.
TEST_P(BookingReportTest, ListShowsThePeriodTableByTable)
{
    FrmPrint f;
    // The second value picks the bookings by period code; the third is the period's name, printed
    // in the heading.
    ASSERT_TRUE(reports::BuildBookingList(f, {QStringLiteral("2026/03/05"), QStringLiteral("2"), QStringLiteral("晚餐")}));
    ASSERT_EQ(f.vsp().PageCount(), 1);
    const QStringList lines = f.vsp().pageLines(0);
    const QStringList fr = frame(exe(), 1, 1);
    EXPECT_EQ(lines.mid(0, 3), fr.mid(0, 3));
    EXPECT_EQ(lines.last(), fr.last());
    const QStringList expected = {
        QStringLiteral("訂位日期:2026/03/05"),
        QStringLiteral("餐別:晚餐"),
        kListTitles,
        QStringLiteral("大廳\tA1\t18:00\t陳小姐\t2\t陳媽媽\t小李\t0933000111\t500\t2026/03/04"),
        QStringLiteral("大廳\tA2\t18:30\t王先生\t4\t\t小李\t0912345678\t\t2026/02/28"),
        QStringLiteral("包廂\tB1\t19:00\t林公司\t10\t林經理\t小王\t0223456789\t1000\t2026/03/01"),
    };
    EXPECT_EQ(body(f, 0), expected);
    // The export grid: the two heading lines and the rows, ten columns, no titles.
    EXPECT_EQ(f.exportGrid().Cols(), 10);
    const QList<QStringList> rows = f.exportRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0][0], QStringLiteral("訂位日期:2026/03/05"));
    EXPECT_EQ(rows[1][0], QStringLiteral("餐別:晚餐"));
    EXPECT_EQ(rows[2].join(QLatin1Char('\t')), expected[3]);
    // isHidden() is asked because the form was not shown: isVisible() would be false for the
    // button in any case.
    EXPECT_FALSE(f.button(QStringLiteral("cmdSaveXLS"))->isHidden());
}

// All periods of the day appear, lunch before dinner, and dinner follows the booking numbers B001
// to B003, not the tables. Guests are bookCust plus custTotal, so B002 gives 4 + 3 = 7. Special
// needs join mark and cflag with a slash: VIP and 生日 give VIP/生日, VIP alone gives "VIP/", and two
// empty fields give an empty cell.
TEST_P(BookingReportTest, DetailShowsEveryPeriodWithGuestsAndSpecialNeeds)
{
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    ASSERT_EQ(f.vsp().PageCount(), 1);
    const QStringList lines = f.vsp().pageLines(0);
    EXPECT_EQ(lines.last(), frame(exe() + QStringLiteral("(A)"), 1, 1).last());
    const QStringList expected = {
        QStringLiteral("統計期間: 2026/03/05"),
        kDetailTitles,
        QStringLiteral("A1\t12:00\t張太太\t6\t小王\t0955123456\t03/02\tVIP/生日\t兒童椅"),
        QStringLiteral("B1\t19:00\t林公司\t10\t小王\t0223456789\t03/01\t\t"),
        QStringLiteral("A2\t18:30\t王先生\t7\t小李\t0912345678\t02/28\tVIP/\t"),
        QStringLiteral("A1\t18:00\t陳小姐\t2\t小李\t0933000111\t03/04\t\t靠窗;大人|2"),   // one row, one cell, as typed
    };
    EXPECT_EQ(body(f, 0), expected);
    EXPECT_EQ(f.exportGrid().Cols(), 16);
    // Unlike the list, this export carries the report title and the column titles as rows. The
    // grid is 16 columns wide while a booking fills nine, so the expected rows are padded before
    // comparing.
    QList<QStringList> want{{QStringLiteral("訂位明細表")}, {QStringLiteral("統計期間: 2026/03/05")}};
    want.append(expected[1].split(QLatin1Char('\t')));
    for (const QString &l : expected.mid(2))
        want.append(l.split(QLatin1Char('\t')));
    EXPECT_EQ(f.exportRows(), padded(want, 16));
}

// A guest's standing notes print beside the booking's own special note, for every booking made
// under that telephone however it was typed, and a guest without notes prints as before.
TEST_P(BookingReportTest, DetailPrintsTheGuestsNotesWithTheSpecialNeeds)
{
    // Saved with dashes, while the booking B003 holds 0933000111: the match has to ignore how the
    // number was typed. B003 has no mark or flag of its own, so its cell shows the notes alone.
    guests::GuestNote allergy;
    allergy.tel = QStringLiteral("0933-000-111");
    allergy.allergy = QStringLiteral("花生");
    allergy.highChair = true;
    ASSERT_TRUE(guests::SaveGuestNote(data::gCN(), allergy));
    guests::GuestNote vip;
    vip.tel = QStringLiteral("0955 123 456");
    vip.vip = true;
    ASSERT_TRUE(guests::SaveGuestNote(data::gCN(), vip));
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    // The cells as exported (the page wraps a long one inside its column).
    QStringList special;
    // The first three export rows are title, period and column titles. Cell 2 is the customer's
    // name and cell 7 the special needs, where a booking's own text comes first and the notes
    // follow after a full-width semicolon.
    for (const QStringList &row : f.exportRows().mid(3))
        special << row.value(2) + QLatin1Char('|') + row.value(7);
    EXPECT_EQ(special, (QStringList{QStringLiteral("張太太|VIP/生日；VIP"), QStringLiteral("林公司|"), QStringLiteral("王先生|VIP/"),
                                    QStringLiteral("陳小姐|過敏:花生；兒童椅")}));
    // The search text stops after 花 because the column may break the line inside 花生.
    EXPECT_TRUE(f.vsp().pageLines(0).join(QString()).contains(QStringLiteral("過敏:花"))) << "printed on the page too";
}

TEST_P(BookingReportTest, EmptyPeriodStillShowsTheHeadings)
{
    FrmPrint f;
    // Takes away B004, the only lunch booking, so the period asked for next has no rows. The
    // builder still has to return true.
    exec(QStringLiteral("Delete From TblBook Where BookTerm = '1'"));
    ASSERT_TRUE(reports::BuildBookingList(f, {QStringLiteral("2026/03/05"), QStringLiteral("1"), QStringLiteral("午餐")}));
    EXPECT_EQ(body(f, 0), (QStringList{QStringLiteral("訂位日期:2026/03/05"), QStringLiteral("餐別:午餐"), kListTitles}));
    // The same form is filled a second time: the page may show only the new report, with nothing
    // left of the list before it.
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/07")));
    EXPECT_EQ(body(f, 0), (QStringList{QStringLiteral("統計期間: 2026/03/07"), kDetailTitles}));
    EXPECT_EQ(f.vsp().PageCount(), 1);
}

// How many rows fit on a page depends on the layout, so bookings are added ten at a time and the
// report is rebuilt until it has three pages. The limit of 20 batches, 200 bookings, ends the loop
// if the page count does not grow.
TEST_P(BookingReportTest, LongListRunsOverThreePagesWithTitlesOnEach)
{
    FrmPrint f;
    int added = 0;
    for (int batch = 0; batch < 20 && f.vsp().PageCount() < 3; ++batch) {
        for (int i = 0; i < 10; ++i, ++added) {
            Booking b = kBookings[0];
            // Named so that the bytes behind b.bookNo live until add() has read them; the numbers
            // run L000, L001 and so on.
            const QByteArray no = QStringLiteral("L%1").arg(added, 3, 10, QLatin1Char('0')).toUtf8();
            b.bookNo = no.constData();
            b.term = "3";
            add(b);
        }
        ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    }
    ASSERT_EQ(f.vsp().PageCount(), 3);
    int rows = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QStringList lines = f.vsp().pageLines(p);
        EXPECT_EQ(lines.last(), frame(exe() + QStringLiteral("(A)"), p + 1, 3).last());
        EXPECT_EQ(lines[0], QStringLiteral("好吃餐廳"));
        const QStringList b = body(f, p);
        EXPECT_EQ(b.count(kDetailTitles), 1);
        // Page one has the period line above the titles; the following pages start with the titles
        // at once.
        if (p > 0) {
            EXPECT_EQ(b.first(), kDetailTitles);
        }
        // Nine cells mean eight tabs, which leaves out the period line; the titles have as many
        // and are excluded by comparison. The sum has to be the added bookings plus the four
        // fixture bookings of that day, so a row lost or repeated at a page break shows.
        for (const QString &l : b)
            rows += l.count(QLatin1Char('\t')) == 8 && l != kDetailTitles ? 1 : 0;
    }
    EXPECT_TRUE(f.vsp().pageLines(1).last().endsWith(QStringLiteral("頁次:2/3")));
    EXPECT_EQ(rows, added + 4);
}

// ROC years count from 1912 as year 1, so 98/03/05 is 98 + 1911 = 2009/03/05. The heading keeps
// the date as it was passed, while the query has to find the booking stored under the western
// date.
TEST_P(BookingReportTest, ListConvertsTheRocDateBeforeQuerying)
{
    app::G().gsCalendar = QStringLiteral("CC/MM/DD");
    Booking b = kBookings[1];
    b.date = "2009/03/05";
    add(b);
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingList(f, {QStringLiteral("98/03/05"), QStringLiteral("2"), QStringLiteral("晚餐")}));
    const QStringList lines = body(f, 0);
    // Date, period, titles and the one booking of that day. The detail list further down has a
    // single heading line instead of two, hence three lines.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("訂位日期:98/03/05"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("大廳\tA2\t18:30\t王先生"))) << lines[3].toStdString();
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("98/03/05")));
    EXPECT_EQ(body(f, 0).size(), 3);
}

TEST_P(BookingReportTest, PdfOfTheDetailReadsBackThroughPdftotext)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("detail.pdf"));
    ASSERT_TRUE(f.SavePDF(pdf));
    QProcess p;
    // The final "-" sends the text to standard output, so no second file is needed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *t : {"好吃餐廳", "訂位明細表", "統計期間: 2026/03/05", "客戶名稱", "特殊需求", "VIP/生日", "VIP/",
                          "王先生", "頁次:1/1", "程式編號:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

// The emoji and 𠀀 lie above U+FFFF and take two UTF-16 units each. A PDF writer that treats the
// units one by one would lose them or give back other characters.
TEST_P(BookingReportTest, NamesBeyondTheBasicPlaneReadBackFromThePdf)
{
    if (!test::HavePdftotext())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Booking b = kBookings[1];
    b.bookNo = "B009";
    b.name = "王😀𠀀";
    b.remark = "生日🎉";
    add(b);
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("detail.pdf"));
    ASSERT_TRUE(f.SavePDF(pdf));
    // Text is read without -layout and stripped of white space, so a name that wraps in its column
    // or is set in several fonts still reads as one piece.
    const QString text = test::PdfText(pdf, false).remove(QRegularExpression(QStringLiteral("\\s")));
    // Each only where a face on this machine draws it (scripts/deps.sh installs them).
    for (const char *t : {"王", "😀", "𠀀", "生日🎉", "王😀𠀀"}) {
        const QString want = QString::fromUtf8(t);
        if (!test::Drawable(want)) {
            // Prints a note and goes on instead of GTEST_SKIP, which would end the test and leave
            // the remaining texts unchecked.
            std::cout << "[  SKIPPED ] " << t << ": no installed face draws it\n";
            continue;
        }
        EXPECT_TRUE(text.contains(want)) << t << "\n" << text.toStdString();
    }
}

TEST_P(BookingReportTest, BoardButtonsFollowThePrintRightAndOpenThePreview)
{
    struct Case { const char *flag; bool shown; };
    for (const Case &c : {Case{"N", false}, Case{"", false}, Case{"Y", true}}) {
        SCOPED_TRACE(c.flag);
        // Set before open(), so that the form is created under the right being tested; an empty
        // flag counts as no right, like N.
        data::DV().gsPFlag = QString::fromLatin1(c.flag);
        board::FmRV &fm = open();
        fm.show();
        for (const char *name : {"cmdPrintList", "cmdPrintA"}) {
            auto *b = fm.findChild<QPushButton *>(QLatin1String(name));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->isVisible(), c.shown) << name;
            EXPECT_EQ(b->isEnabled(), c.shown) << name;
        }
        // Drops the form so that the next round opens a new one under its own flag.
        m_form.reset();
    }

    // The loop ended with the flag Y, and the clicks below depend on that: a disabled button would
    // ignore them.
    board::FmRV &fm = open();
    fm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fm));
    // "訂位明細表": modeless, the board stays usable.
    QTest::mouseClick(fm.findChild<QPushButton *>(QStringLiteral("cmdPrintA")), Qt::LeftButton);
    FrmPrint *f = nullptr;
    // The board hands out no pointer to the preview, so it is looked for among the visible
    // top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<FrmPrint *>(w); p && p->isVisible())
            f = p;
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(fm.isEnabled());
    EXPECT_EQ(f->fvProgID, platform::ExeBaseName() + QStringLiteral("(A)"));
    // The period line, the titles and the four bookings of the day.
    EXPECT_EQ(body(*f, 0).size(), 6);

    // "列印" while that window is still open: modal now, on the board's date and period, the
    // board disabled until it closes.
    bool seen = false;
    // Has to be queued before the click: the modal preview runs its own event loop inside
    // mouseClick(), which returns only when the window has closed. The timer fires in that loop,
    // checks the window and closes it with Escape.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<FrmPrint *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_FALSE(fm.isEnabled());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(body(*w, 0).mid(0, 2), (QStringList{QStringLiteral("訂位日期:2026/03/05"), QStringLiteral("餐別:晚餐")}));
        // Date, period, titles and the three dinner bookings.
        EXPECT_EQ(body(*w, 0).size(), 6);
        // Keys go to the focused widget as they would from a keyboard, or to the window itself
        // when nothing has the focus.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_Escape);
    });
    QTest::mouseClick(fm.findChild<QPushButton *>(QStringLiteral("cmdPrintList")), Qt::LeftButton);
    // Without this flag the test would pass even if no modal window had come up, as the checks
    // inside the timer would not have run.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(fm.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(BookingReportTest, DatabaseErrorEndsTheListAndGivesTheBoardBack)
{
    data::DV().gsPFlag = QStringLiteral("Y");
    board::FmRV &fm = open();
    fm.show();
    // Dropped only after the board has opened, so the failure falls in the print click and not in
    // loading the board.
    exec(QStringLiteral("Drop Table TblBook"));
    QTest::mouseClick(fm.findChild<QPushButton *>(QStringLiteral("cmdPrintList")), Qt::LeftButton);
    const QList<test::Prompt> prompts = dialogs().takePrompts();
    // One message, naming the handler that failed, and afterwards the board has to be usable
    // again: enabled, with no busy cursor and no modal window left behind.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].form, QStringLiteral("SysMsgBox"));
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("fmRV_cmdPrintList_Click"))) << prompts[0].text.toStdString();
    EXPECT_TRUE(fm.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The texts hold characters that a grid or a CSV file could take for separators, a bar and a
// semicolon, as well as a rare Chinese character and Korean. Each has to stay whole in its own
// cell.
TEST_P(BookingReportTest, WhatTheHostTypedComesOutUnchangedInEveryFile)
{
    if (!test::HavePdftotext() || !test::HavePython("openpyxl"))
        GTEST_SKIP() << "pdftotext or python3-openpyxl is not installed";
    Booking b = kBookings[1];
    b.bookNo = "B009";
    b.table = "C1";
    b.name = "A|B";
    b.tel = "100;200";
    b.remark = "王小明𠀀 한국";
    add(b);
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    const QStringList typed{QStringLiteral("A|B"), QStringLiteral("100;200"), QStringLiteral("王小明𠀀 한국")};
    // Finds the row by table C1, which no fixture booking uses, and compares name, telephone and
    // remark in cells 2, 5 and 8. Without such a row the answer is false.
    auto hasRow = [&](const QList<QStringList> &rows) {
        for (const QStringList &r : rows)
            if (r.value(0) == QLatin1String("C1"))
                return r.value(2) == typed[0] && r.value(5) == typed[1] && r.value(8) == typed[2];
        return false;
    };
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("d.pdf")), csv = dir.filePath(QStringLiteral("d.csv")),
                  xlsx = dir.filePath(QStringLiteral("d.xlsx"));
    ASSERT_TRUE(f.SavePDF(pdf));
    const QString text = test::PdfText(pdf);
    // The remark is left out here: whether its rare character can be drawn depends on the
    // installed faces. The CSV and the workbook store text, so they are checked for all three.
    for (const QString &t : typed.mid(0, 2))
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // The answer for the file dialog is prepared before the click that opens it.
    pickers().saveAs(csv, 1);
    QTest::mouseClick(f.button(QStringLiteral("cmdSaveDoc")), Qt::LeftButton);
    pickers().saveAs(xlsx);
    QTest::mouseClick(f.button(QStringLiteral("cmdSaveXLS")), Qt::LeftButton);
    pickers().takeCalls();
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    QString err;
    // The utf-8-sig encoding drops a byte order mark at the start, which would otherwise stick to
    // the first cell.
    EXPECT_TRUE(hasRow(test::CsvRows(csv, "utf-8-sig", &err))) << err.toStdString();
    const auto sheet = test::OpenpyxlRows(xlsx, QStringLiteral("REPORT"), true, &err);
    EXPECT_TRUE(hasRow(sheet.mid(1))) << err.toStdString();
}

TEST_P(BookingReportTest, LongRemarksWrapInTheirColumnAndGoOnOverThePageBreak)
{
    if (!test::HavePdftotext())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 801 characters, and one longer than a whole page; each word is numbered so that a lost line
    // shows. PostgreSQL's TblBook keeps 255 characters of a remark: there both are as long as that.
    auto remark = [](char letter, int words, const QString &filler) {
        // A word is a letter, three digits and a space, five characters, with the filler after it.
        // That gives 160 * 5 + 1 = 801 characters without filler, and with the five-character
        // filler 25 * 10 + 1 = 251 for PostgreSQL or 99 * 10 + 1 = 991 elsewhere.
        QString r;
        for (int i = 0; i < words; ++i)
            r += QStringLiteral("%1%2 ").arg(QLatin1Char(letter)).arg(i, 3, 10, QLatin1Char('0')) + filler;
        return r + QLatin1Char('.');
    };
    const bool pg = GetParam() == "pg";
    const QString r801 = pg ? remark('r', 25, QStringLiteral("備註內容 ")) : remark('r', 160, QString());
    const QString r2001 = remark('s', pg ? 25 : 99, QStringLiteral("備註內容 "));
    ASSERT_EQ(r801.size(), pg ? 251 : 801);
    // These keep the UTF-8 bytes alive for the whole loop, as b.remark only points into them.
    const QByteArray a = r801.toUtf8(), c = r2001.toUtf8();
    for (int i = 0; i < 20; ++i) {
        Booking b = kBookings[0];
        const QByteArray no = QStringLiteral("W%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        b.bookNo = no.constData();
        // The long remarks go to W012 and W018, with short rows around them, so they start some
        // way down a page. The r words have to be printed before the s words, which the comparison
        // at the end relies on.
        b.remark = i == 12 ? a.constData() : i == 18 ? c.constData() : "";
        add(b);
    }
    FrmPrint f;
    ASSERT_TRUE(reports::BuildBookingDetail(f, QStringLiteral("2026/03/05")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(f.SavePDF(pdf));
    // Every word with its box, as poppler finds it on the page.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList found;
    // Twips are divided by 20 to give points: 1200 is 60 points from the top, and 16838, the
    // height of A4, less 1000 is 791.9. The checks below allow one point more on either side.
    const double top = 1200 / 20.0, bottom = (16838 - 1000) / 20.0;   // the margins, in points
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString w = m.captured(5);
        // Keeps only the numbered words, such as r012; filler, headings and other cells are passed
        // over.
        if (!QRegularExpression(QStringLiteral("^[rs]\\d{3}$")).match(w).hasMatch())
            continue;
        found.append(w);
        EXPECT_GE(m.captured(2).toDouble(), top - 1) << w.toStdString();
        EXPECT_LE(m.captured(4).toDouble(), bottom + 1) << w.toStdString() << " runs into the footer";
    }
    QStringList expected;
    // The filler is four characters long too, so the first character has to be ASCII as well; the
    // closing full stop falls out by its length.
    for (const QString &w : (r801 + QLatin1Char(' ') + r2001).split(QLatin1Char(' ')))
        if (w.size() == 4 && w.at(0).unicode() < 128)
            expected.append(w);
    // Comparing the joined words in order catches a line that was lost, printed twice or moved at
    // a page break.
    EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_GE(f.vsp().PageCount(), pg ? 2 : 3);
}

// Runs every test above once for each kind that DatabaseKinds() returns; GetParam() gives the
// kind, such as "pg".
INSTANTIATE_TEST_SUITE_P(Db, BookingReportTest, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
