/*
 * Tests the seat booking dialog and the two small parsers behind it, one for the guest breakdown
 * and one for four-digit times. A fixture sets up a scratch database first, then keeps one dialog
 * object that is filled anew at every opening, so rounds within a test also check that nothing
 * leaks from one to the next. Tests act either by calling the dialog's handlers directly or by
 * sending key and mouse events to whatever has the focus, and read the outcome from the widgets,
 * the status line and answer(). Number pad and name pad are scripted singletons: a reply must be
 * queued before the action that opens the pad, and the recorded prompts are taken afterwards.
 * Message boxes are recorded the same way and compared as whole lists, so an extra message fails a
 * test as surely as a missing one.
 */
#include "booking/booking_row.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "data/connection.h"
#include "widgets/status_panel.h"
#include "data/suite_db.h"
#include "widgets/window_helpers.h"
#include "rvsuite/schema.h"
#include "support/fake_keypad.h"
#include "support/fake_name_pad.h"
#include "support/test_util.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace rv;
using booking::FmSeat;
using booking::SeatValues;
using rv::test::MsgNotice;

namespace {

// The dialog on a scratch database (for the phrase menu) with a settings store of its own.
class SeatForm : public rv::test::RvTest {
protected:
    void SetUp() override { m_db = std::make_unique<rv::test::SuiteDb>("sqlite"); }
    void TearDown() override
    {
        // The dialog goes before the database, so that it is never left alive with its connection
        // already gone; the base class cleans up last.
        m_form.reset();
        m_db.reset();
        RvTest::TearDown();
    }
    // The first call builds the dialog and later calls refill the same object. References and
    // field pointers from an earlier opening therefore stay good until TearDown(), and several
    // tests rely on that.
    FmSeat &open(const SeatValues &v)
    {
        if (!m_form)
            m_form = std::make_unique<FmSeat>();
        m_form->prepare(v);
        m_form->show();
        return *m_form;
    }
    // Looks the field up in the current dialog, so open() must have run first; the same holds for
    // box() and button().
    QLineEdit *field(const char *name) { return m_form->field(QLatin1String(name)); }
    QCheckBox *box(const char *name) { return m_form->findChild<QCheckBox *>(QLatin1String(name)); }
    // Adds one phrase under the code type RVSEAT. Tests call it before the first opening. Both
    // placeholders are filled in one arg() call, so a percent sign in the text is not mistaken for
    // a placeholder.
    void addPhrase(const QString &code, const QString &text)
    {
        data::gCN().Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVSEAT', '%1', '%2')")
                                .arg(code, text));
    }
    // Lists the phrase buttons not hidden as "slot=text", with slots counted from 1. Keeping the
    // slot number makes gaps visible: codes 001, 002 and 005 give 1, 2 and 5, not 1, 2 and 3.
    QStringList shownPhrases()
    {
        QStringList out;
        for (int i = 1; i <= FmSeat::kMenuItems; ++i)
            if (!m_form->menuButton(i)->isHidden())
                out << QString::number(i) + QLatin1Char('=') + m_form->menuButton(i)->text();
        return out;
    }
    rv::test::FakeKeypads &keypads() { return rv::test::FakeKeypads::instance(); }

    // The dialog as the operator meets it: shown, active, the focus in the name box.
    FmSeat &openActive(const SeatValues &v)
    {
        auto &f = open(v);
        f.activateWindow();
        // EXPECT and not ASSERT, because ASSERT leaves the function with a plain return and this
        // one has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QCoreApplication::processEvents();
        return f;
    }
    QPushButton *button(const char *name) { return m_form->findChild<QPushButton *>(QLatin1String(name)); }
    // Null when no widget of the application has the focus, so the window must be active before
    // keys are sent.
    static QWidget *focused() { return QApplication::focusWidget(); }
    // Keys typed on the keyboard go to whatever has the focus; any text, one character a key.
    static void typeKeys(const QString &text)
    {
        // The character travels as the event's text with no key code, which is how 王 or a
        // full-width digit can be typed at all. The focus is asked again for each event, so text
        // follows the focus if a handler moves it halfway.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void pressKey(Qt::Key key)
    {
        QTest::keyClick(focused(), key);
        // Runs what the key handler queued, so the caller sees the focus where it finally settles.
        QCoreApplication::processEvents();
    }
    // Clicks into a field and types text over what it held. The click opens the field's pad,
    // which the host leaves to type on the keyboard.
    void typeInto(QLineEdit *e, const QString &text)
    {
        const QString name = e->objectName();
        const bool namePad = name == QLatin1String("txtCustName");
        // The four fields whose click opens the number pad. Any other name, such as txtContact, is
        // taken to open no pad, so a field that gains one has to be added here or its prompt is
        // neither answered nor collected.
        const bool keypad = name == QLatin1String("txtCustCnt") || name == QLatin1String("txtBookTime")
                            || name == QLatin1String("txtSeatTime") || name == QLatin1String("txtTel");
        // The reply is queued before the click, since the pad asks for it as soon as it opens.
        if (namePad)
            rv::test::FakeNamePad::instance().leave();
        if (keypad)
            keypads().leave();
        QTest::mouseClick(e, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (namePad) {
            // Taking the prompt here also removes it from the record, so the caller's own
            // takePrompts() starts from an empty list.
            EXPECT_EQ(rv::test::FakeNamePad::instance().takePrompts().size(), 1);
        }
        if (keypad) {
            EXPECT_EQ(keypads().takePrompts().size(), 1);
        }
        // Ends this helper but not the calling test. Without the check, the keys below could land
        // in another field and clear that one.
        ASSERT_EQ(focused(), e);
        // Select all, then Backspace, so the old text is gone even when the new text is empty. The
        // cases that type nothing depend on it.
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        typeKeys(text);
    }
    void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<rv::test::SuiteDb> m_db;
    // Empty until the first open().
    std::unique_ptr<FmSeat> m_form;
};

// A booking in the untidy shape the board may hand over: times with a colon, a lower-case flag and
// a remark with blanks around it. The dialog returns them tidied, 18:30 as 1830, y as Y and the
// remark trimmed. The breakdown of 4 and 2 adds up to the 6 guests.
SeatValues sample()
{
    SeatValues v;
    v.pvCustName = QStringLiteral("王小明");
    v.pvBookTime = QStringLiteral("18:30");
    v.pvSeatTime = QStringLiteral("19:05");
    v.pvTel = QStringLiteral("0912345678");
    v.pvBookCust = QStringLiteral("6");
    v.pvCustNo = QStringLiteral("VIP001");
    v.pvRemark = QStringLiteral("大人-4,小孩-2");
    v.pvCFlag = QStringLiteral("y");
    v.pvTFlag = QStringLiteral("Y");
    v.pvJFlag = QString();
    // Above the 6 guests, so leaving the count untouched raises no warning. Tests that enter
    // larger counts set this to 0, which means no limit.
    v.pvTotalSeat = QStringLiteral("10");
    v.pvCustMark = QStringLiteral(" 靠窗 ");
    v.pvContact = QStringLiteral("王太太");
    v.pvPAmtNote = QStringLiteral("已收 1000");
    v.pvSalesRep = QStringLiteral("小李");
    return v;
}

TEST(GuestBreakdown, ParsedIntoTheThreeCountsAndRebuiltInFixedOrder)
{
    struct Case { QString remark; booking::GuestBreakdown parsed; QString rebuilt; };
    // Parsing ignores blanks and the order of the parts, so " 老人-2 , 大人-1" comes back as
    // "大人-1,老人-2". A value is read by its leading number: "03人" gives 3, "2.5" stays 2.5 and "x"
    // gives 0, which rebuilding then drops. An unknown label such as 其他 is ignored, and "C" yields
    // no counts.
    const QList<Case> cases = {
        {QStringLiteral("大人-4,小孩-2"), {QStringLiteral("4"), QStringLiteral("2"), {}}, QStringLiteral("大人-4,小孩-2")},
        {QStringLiteral(" 老人-2 , 大人-1"), {QStringLiteral("1"), {}, QStringLiteral("2")}, QStringLiteral("大人-1,老人-2")},
        {QStringLiteral("C"), {}, QString()},
        {QString(), {}, QString()},
        {QStringLiteral("小孩-x,其他-3"), {{}, QStringLiteral("0"), {}}, QString()},
        {QStringLiteral("大人-2.5,老人-03人"), {QStringLiteral("2.5"), {}, QStringLiteral("3")}, QStringLiteral("大人-2.5,老人-3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remark.toStdString());
        const auto b = booking::ParseBreakdown(c.remark);
        EXPECT_EQ(b.adults, c.parsed.adults);
        EXPECT_EQ(b.children, c.parsed.children);
        EXPECT_EQ(b.seniors, c.parsed.seniors);
        EXPECT_EQ(booking::BuildBreakdown(b), c.rebuilt);
    }
    // Counts are copied as typed; zero and non-numbers are left out.
    EXPECT_EQ(booking::BuildBreakdown({QStringLiteral("03"), QStringLiteral("0"), QStringLiteral("ab")}),
              QStringLiteral("大人-03"));
}

// Four digits within the day, or the "HH:mm" the board shows; whatever is wrong, the host is told
// the form that is right. Digits and blanks of an IME read as typed.
TEST(TimeField, FourDigitsWithinTheDay)
{
    const QString wanted = QStringLiteral("請輸入四碼時間，例如 1930");
    // An empty error means accepted. "930" is refused and not read as 09:30; " 930" has four
    // characters but three digits; "2460" fails on the hour and on the minute, "1860" on the
    // minute alone. A colon counts just between two pairs, so "20:00" passes while "9:30" and
    // "200:0" do not.
    const struct { QString typed, error, digits; } cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("1830"), QString(), QStringLiteral("1830")},
        {QStringLiteral("0000"), QString(), QStringLiteral("0000")},
        {QStringLiteral("2359"), QString(), QStringLiteral("2359")},
        {QStringLiteral("18:30"), QString(), QStringLiteral("1830")},
        {QStringLiteral("20:00"), QString(), QStringLiteral("2000")},
        {QStringLiteral("２０００"), QString(), QStringLiteral("2000")},
        {QStringLiteral("２０：００"), QString(), QStringLiteral("2000")},
        {QStringLiteral("\u30001930"), QString(), QStringLiteral("1930")},
        {QStringLiteral("930"), wanted, QString()},
        {QStringLiteral("9:30"), wanted, QString()},
        {QStringLiteral("20:0"), wanted, QString()},
        {QStringLiteral("200:0"), wanted, QString()},
        {QStringLiteral("12a0"), wanted, QString()},
        {QStringLiteral("12.5"), wanted, QString()},
        {QStringLiteral(" 930"), wanted, QString()},
        {QStringLiteral("2460"), wanted, QString()},
        {QStringLiteral("1860"), wanted, QString()},
        {QStringLiteral("2500"), wanted, QString()},
        {QStringLiteral("25:00"), wanted, QString()},
    };
    for (const auto &c : cases) {
        // An empty text gives neither error nor digits, and a bad one gives no digits either.
        // TypedTime() alone thus cannot tell a missing time from a wrong one; TimeFieldError() has
        // to be asked.
        EXPECT_EQ(booking::TimeFieldError(c.typed), c.error) << c.typed.toStdString();
        EXPECT_EQ(booking::TypedTime(c.typed), c.digits) << c.typed.toStdString();
    }
}

TEST_F(SeatForm, OpensWithTheValuesAndReturnsThemOnOkAndOnCancel)
{
    auto &f = open(sample());
    f.setTblList(QStringLiteral("A1 ,A2"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("訂位登錄"));
    EXPECT_EQ(field("txtTblList")->text(), QStringLiteral("A1 ,A2"));
    EXPECT_EQ(field("txtBookTime")->text(), QStringLiteral("1830"));
    EXPECT_EQ(field("txtSeatTime")->text(), QStringLiteral("1905"));
    EXPECT_EQ(field("txtCust1")->text(), QStringLiteral("4"));
    EXPECT_EQ(field("txtCust2")->text(), QStringLiteral("2"));
    EXPECT_EQ(field("txtCust3")->text(), QString());
    EXPECT_EQ(field("txtVIPNo")->text(), QStringLiteral("VIP001"));
    EXPECT_TRUE(box("chkCFlag")->isChecked()) << "the flag compares case-insensitively";
    // Hidden fields are still filled at opening and read back by answer(), which is how the
    // breakdown, seating time and customer number survive a round in which the host never sees
    // them.
    for (const char *hidden : {"txtCust1", "txtCust2", "txtCust3", "txtSeatTime", "txtVIPNo"})
        EXPECT_TRUE(field(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(box("chkCFlag")->isHidden());
    EXPECT_TRUE(field("txtTblList")->isReadOnly());

    // The four places where the result differs from the input: both times lose the colon, the flag
    // becomes upper case and the remark loses its outer blanks.
    SeatValues expected = sample();
    expected.pvBookTime = QStringLiteral("1830");
    expected.pvSeatTime = QStringLiteral("1905");
    expected.pvCFlag = QStringLiteral("Y");
    expected.pvCustMark = QStringLiteral("靠窗");

    // Starts as the untidied sample, so the comparison below can hold only if answer() wrote the
    // four changed values.
    SeatValues out = sample();
    f.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.answer(out));
    EXPECT_EQ(out, expected);

    // Cancelled: the edited values come back all the same, and the result is false.
    SeatValues again = sample();
    open(again);
    field("txtCustName")->setText(QStringLiteral("李大同"));
    field("txtCustCnt")->setText(QStringLiteral("3"));
    // With the adults emptied, the remark is rebuilt from the 2 children that remain: "大人-4,小孩-2"
    // becomes "小孩-2".
    field("txtCust1")->setText(QString());
    f.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.answer(again));
    EXPECT_EQ(again.pvCustName, QStringLiteral("李大同"));
    EXPECT_EQ(again.pvBookCust, QStringLiteral("3"));
    EXPECT_EQ(again.pvRemark, QStringLiteral("小孩-2"));
    EXPECT_EQ(again.pvTotalSeat, QStringLiteral("10"));

    // A new opening starts cancelled again and holds nothing of the last one.
    open(SeatValues{});
    // No button was pressed in this round, so the result must be false although the first round
    // ended with OK.
    EXPECT_FALSE(f.answer(out));
    EXPECT_EQ(field("txtCustName")->text(), QString());
    EXPECT_EQ(field("txtCust2")->text(), QString());
    // The variable still held "大人-4,小孩-2" from the first round, so an empty remark shows that
    // answer() overwrites it even when there is nothing to store.
    EXPECT_EQ(out.pvRemark, QString());
}

// "歷程" is offered while an existing booking is edited, by a tap or Alt+H, and shows that
// booking's history beside the dialog; a new booking has none to show.
TEST_F(SeatForm, HistoryOfTheEditedBooking)
{
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    // The station number turns up in the history line checked further down, so it has to be set
    // before the booking is stored.
    app::G().gsPOSID = QStringLiteral("002");
    booking::TblBookRecord r;
    r.OPDate = QStringLiteral("2026/03/05");
    r.BookNo = QStringLiteral("20260305-001");
    r.BookTerm = QStringLiteral("2");
    r.TblName = QStringLiteral("A1");
    r.BookTime = QStringLiteral("18:30");
    r.BookCust = QStringLiteral("6");
    r.Status = QStringLiteral("1");
    {
        data::Transaction tx(cn, QStringLiteral("訂位"));
        ASSERT_TRUE(booking::ADD_TblBook(r, cn));
        tx.commit();
    }
    // The sample carries no booking number, and that is what makes it a new booking. Both ways in
    // are tried, because hiding the button alone would not prove that the shortcut is off.
    openActive(sample());
    EXPECT_TRUE(button("cmdHistory")->isHidden());
    QTest::keyClick(focused(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(m_form->historyWindow(), nullptr);
    m_form->cancelClicked();

    SeatValues v = sample();
    // The booking number is the one difference from the opening above, and it must match the
    // stored record for the history to be found.
    v.pvBookNo = r.BookNo;
    auto &f = openActive(v);
    ASSERT_FALSE(button("cmdHistory")->isHidden());
    EXPECT_EQ(button("cmdHistory")->text(), QStringLiteral("歷程"));
    click(button("cmdHistory"));
    booking::HistoryWindow *w = f.historyWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The record above was given no customer name, so 王小明 comes from the values handed to the
    // dialog.
    EXPECT_EQ(w->lblBooking().text(), QStringLiteral("20260305-001  王小明"));
    // One insert has left exactly one history entry.
    ASSERT_EQ(w->lstHistory().count(), 1);
    EXPECT_TRUE(w->lstHistory().item(0)->text().contains(QStringLiteral(" 002 U01 訂位 A1: 狀態 訂位")))
        << w->lstHistory().item(0)->text().toStdString();
    // Closed, then again from the keyboard, the dialog keeping its values.
    click(w->findChild<QPushButton *>(QStringLiteral("cmdClose")));
    EXPECT_FALSE(w->isVisible());
    // Keys go to the focused widget, so the dialog must be active again after the history window
    // had the focus.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(focused(), Qt::Key_H, Qt::AltModifier);
    // Checked through the pointer from the first opening: the window is shown again, not replaced
    // by a new one.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("王小明"));
}

TEST_F(SeatForm, FlagCaptionsAreReadAtEveryOpeningAndHiddenBoxesKeepTheirValues)
{
    // Without a caption in the board settings both boxes are hidden, yet their flags still come
    // back, the lower-case y as Y.
    SeatValues v;
    v.pvTFlag = QStringLiteral("y");
    v.pvJFlag = QStringLiteral("Y");
    auto &f = open(v);
    EXPECT_TRUE(box("chkTFlag")->isHidden());
    EXPECT_TRUE(box("chkJFlag")->isHidden());
    SeatValues out = v;
    f.answer(out);
    EXPECT_EQ(out.pvTFlag, QStringLiteral("Y"));
    EXPECT_EQ(out.pvJFlag, QStringLiteral("Y"));

    // Saved between two openings of the same dialog object, so the caption can appear only if
    // prepare() reads the settings again, not just the constructor. A caption shows its box and an
    // empty one hides it.
    booking::SaveBoardSetting(QStringLiteral("TFlag"), QStringLiteral("素食"));
    v.pvJFlag = QStringLiteral("N");
    open(v);
    EXPECT_FALSE(box("chkTFlag")->isHidden());
    EXPECT_EQ(box("chkTFlag")->text(), QStringLiteral("素食"));
    EXPECT_TRUE(box("chkJFlag")->isHidden());
    box("chkTFlag")->setChecked(false);
    // Read while the dialog is still open: answer() takes the boxes as they stand. An unchecked
    // box gives an empty text, not N.
    f.answer(out);
    EXPECT_EQ(out.pvTFlag, QString());
    EXPECT_EQ(out.pvJFlag, QString()) << "anything but Y is no flag";

    booking::SaveBoardSetting(QStringLiteral("TFlag"), QString());
    booking::SaveBoardSetting(QStringLiteral("JFlag"), QStringLiteral("壽星"));
    open(v);
    EXPECT_TRUE(box("chkTFlag")->isHidden());
    EXPECT_FALSE(box("chkJFlag")->isHidden());
    EXPECT_EQ(box("chkJFlag")->text(), QStringLiteral("壽星"));
}

TEST_F(SeatForm, TimeFieldsReportOnTheStatusLineWithoutHoldingTheFocus)
{
    auto &f = open(sample());
    QLineEdit *time = field("txtBookTime");
    time->setText(QStringLiteral("2460"));
    // Returns true even for a bad time, so the focus may move on. A time field complains but does
    // not hold the host; refusing is left to OK.
    EXPECT_TRUE(f.timeFieldLeft(time));
    EXPECT_EQ(f.statusText(), QStringLiteral("請輸入四碼時間，例如 1930"));
    EXPECT_EQ(time->text(), QStringLiteral("2460"));
    // The bad text is kept but selected, so the next key replaces it.
    EXPECT_EQ(time->selectedText(), QStringLiteral("2460"));
    time->setText(QStringLiteral("930"));
    f.timeFieldLeft(time);
    EXPECT_EQ(f.statusText(), QStringLiteral("請輸入四碼時間，例如 1930"));

    // Corrected, the time takes its complaint off the line.
    time->setText(QStringLiteral("19:30"));
    f.timeFieldLeft(time);
    EXPECT_EQ(f.statusText(), QString());
    time->setText(QStringLiteral("930"));
    f.timeFieldLeft(time);

    // A locked seating time is not checked.
    QLineEdit *seat = field("txtSeatTime");
    seat->setText(QStringLiteral("99"));
    seat->setReadOnly(true);
    f.timeFieldLeft(seat);
    EXPECT_EQ(f.statusText(), QStringLiteral("請輸入四碼時間，例如 1930"));
    seat->setReadOnly(false);
    f.timeFieldLeft(seat);
    EXPECT_EQ(f.statusText(), QStringLiteral("請輸入四碼時間，例如 1930"));
}

TEST_F(SeatForm, KeypadOnATimeFieldReplacesOnlyWithAValidTime)
{
    auto &f = open(sample());
    QLineEdit *time = field("txtBookTime");
    // Three replies, used up in this order by the three double-clicks below: a good time, a bad
    // one, and the pad left without an answer.
    keypads().enter(QStringLiteral("1945"));
    keypads().enter(QStringLiteral("2500"));
    keypads().leave();
    f.timeFieldDoubleClicked(time);
    EXPECT_EQ(time->text(), QStringLiteral("1945"));
    EXPECT_EQ(f.statusText(), QString());
    f.timeFieldDoubleClicked(time);
    EXPECT_EQ(time->text(), QStringLiteral("1945"));
    // 2500 is not an hour of the day, so the pad's answer is dropped, the earlier 1945 stays and
    // the reason goes to the status line.
    EXPECT_EQ(f.statusText(), QStringLiteral("請輸入四碼時間，例如 1930"));
    f.timeFieldDoubleClicked(field("txtSeatTime"));
    EXPECT_EQ(field("txtSeatTime")->text(), QStringLiteral("1905"));

    using rv::test::KeypadPrompt;
    const QString num = QStringLiteral("frmNumKey");
    const QString input2 = QStringLiteral("ShowInput2");
    const QString head = QStringLiteral("訂位時間");
    // The last value of each prompt is what the field held when the pad opened. The second shows
    // 1945, the accepted first answer, and the third is the seating time's own text.
    EXPECT_EQ(keypads().takePrompts(), (QList<KeypadPrompt>{{num, input2, head, QStringLiteral("1830")},
                                                            {num, input2, head, QStringLiteral("1945")},
                                                            {num, input2, head, QStringLiteral("1905")}}));

    // A real double-click reaches the keypad too, once.
    keypads().leave();
    // A double-click starts with an ordinary click, which opens the pad by itself as well. One
    // queued reply and one prompt show that the two do not open it twice.
    QTest::mouseDClick(time, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(keypads().takePrompts().size(), 1);
}

TEST_F(SeatForm, GuestCountWarnsAboveCapacityAndRefusesNonNumbers)
{
    struct Case { QString count; QString capacity; QString status; };
    // "(before)" stands for a status line left alone. 12 guests at 10 seats are warned about,
    // while 10 at 10 are not above the limit. A capacity of 0 means no limit, so 12 passes and the
    // line is cleared. An empty count leaves the line as it was.
    const QList<Case> cases = {
        {QStringLiteral("12"), QStringLiteral("10"), QStringLiteral("所選的桌子人數上限為10人")},
        {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("(before)")},
        {QStringLiteral("12"), QStringLiteral("0"), QString()},
        {QString(), QStringLiteral("0"), QStringLiteral("(before)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.count + QLatin1Char('/') + c.capacity).toStdString());
        SeatValues v;
        v.pvTotalSeat = c.capacity;
        auto &f = open(v);
        // Set after open(), so that the text is there when the count is checked.
        f.findChild<rv::data::ElasticPanel *>(QStringLiteral("elaMsg"))->setCaption(QStringLiteral("(before)"));
        field("txtCustCnt")->setText(c.count);
        // True even above capacity: the warning informs the host and does not stop him, in
        // contrast to the non-number below.
        EXPECT_TRUE(f.custCntLeft());
        EXPECT_EQ(f.statusText(), c.status);
        EXPECT_EQ(field("txtCustCnt")->text(), c.count);
    }

    // A non-number keeps the focus; OK refuses it again with the same message, cancel always acts.
    auto &f = open(sample());
    field("txtCustCnt")->setText(QStringLiteral("六"));
    EXPECT_FALSE(f.custCntLeft());
    // Taking the prompts empties the record, so the same message expected after okClicked() has to
    // be a new one.
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    EXPECT_EQ(field("txtCustCnt")->selectedText(), QStringLiteral("六"));
    f.okClicked();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    f.cancelClicked();
    EXPECT_FALSE(f.isVisible());
    open(sample());
    field("txtCustCnt")->setText(QStringLiteral("6"));
    f.okClicked();
    EXPECT_FALSE(f.isVisible());
    SeatValues out;
    EXPECT_TRUE(f.answer(out));
}

TEST_F(SeatForm, BreakdownFieldsRefuseNonNumbers)
{
    auto &f = open(sample());
    // A marker text, so that the empty status line below is known to have been cleared by the
    // check and not to have been empty all along.
    f.findChild<rv::data::ElasticPanel *>(QStringLiteral("elaMsg"))->setCaption(QStringLiteral("x"));
    QLineEdit *adults = field("txtCust1");
    adults->show();   // as a layout that shows the breakdown has it
    adults->setText(QStringLiteral("四"));
    EXPECT_FALSE(f.breakdownFieldLeft(adults));
    EXPECT_EQ(f.statusText(), QString());
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    // OK runs the check again on its own, so a bad count cannot get through just because the field
    // was never left.
    f.okClicked();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    adults->setText(QStringLiteral("5"));
    EXPECT_TRUE(f.breakdownFieldLeft(adults));
    // An empty breakdown field is allowed; it means that no such guests were named.
    adults->setText(QString());
    EXPECT_TRUE(f.breakdownFieldLeft(adults));
}

TEST_F(SeatForm, PhraseMenuPagesByCodeAndAppendsToTheName)
{
    // The code decides page and slot, with 30 slots to a page: 001 is page 1 slot 1, 031 is page 2
    // slot 1, and 095 is page 4 slot 5, since 3 × 30 + 5 = 95. Page 3, codes 061 to 090, stays
    // empty on purpose.
    addPhrase(QStringLiteral("001"), QStringLiteral("先生"));
    addPhrase(QStringLiteral("002"), QStringLiteral("小姐"));
    addPhrase(QStringLiteral("005"), QStringLiteral("公司"));
    addPhrase(QStringLiteral("031"), QStringLiteral("尾牙"));
    addPhrase(QStringLiteral("095"), QStringLiteral("喜宴"));
    auto &f = open(sample());
    QPushButton *up = f.findChild<QPushButton *>(QStringLiteral("cmdMenuUP"));
    QPushButton *down = f.findChild<QPushButton *>(QStringLiteral("cmdMenuDown"));
    EXPECT_EQ(shownPhrases(), (QStringList{"1=先生", "2=小姐", "5=公司"}));
    EXPECT_TRUE(up->isHidden());
    EXPECT_FALSE(down->isHidden());

    down->click();
    EXPECT_EQ(shownPhrases(), QStringList{"1=尾牙"});
    EXPECT_FALSE(up->isHidden());
    EXPECT_TRUE(down->isHidden()) << "095 lies beyond the page after";
    // The targets are page numbers, with 0 for no page in that direction.
    EXPECT_EQ(f.menuUpTarget(), 1);

    up->click();
    EXPECT_EQ(shownPhrases(), (QStringList{"1=先生", "2=小姐", "5=公司"}));
    EXPECT_EQ(f.menuUpTarget(), 0);
    EXPECT_EQ(f.menuDownTarget(), 2);

    // Page 4 is asked for directly, because the down button is not offered on page 2 with an empty
    // page 3 after it.
    f.DispMENUITEM(4);
    EXPECT_EQ(shownPhrases(), QStringList{"5=喜宴"});
    EXPECT_FALSE(up->isHidden());

    f.DispMENUITEM(1);
    f.menuButton(2)->click();
    EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("王小明小姐"));
    // Behind the appended phrase: three characters of the name and two of 小姐, so typing goes on at
    // the end.
    EXPECT_EQ(field("txtCustName")->cursorPosition(), 5);
}

TEST_F(SeatForm, EnterAndArrowsWalkTheFieldsInOrder)
{
    auto &f = open(sample());
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QLineEdit *name = field("txtCustName");
    name->setFocus();
    // Selecting on entry may happen shortly after the focus change. The wait keeps the empty
    // selection from passing merely because it was read too early.
    QTest::qWait(20);
    EXPECT_EQ(name->selectedText(), QString()) << "the name box is never selected whole";
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field("txtCustCnt"));
    EXPECT_EQ(field("txtCustCnt")->text(), QStringLiteral("6")) << "Enter types nothing";
    QTest::qWait(20);
    // The count, unlike the name, is selected whole on entry, so a new number replaces the old
    // one.
    EXPECT_EQ(field("txtCustCnt")->selectedText(), QStringLiteral("6"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), field("txtBookTime"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), field("txtCustCnt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), name);
    QTest::qWait(20);
    EXPECT_EQ(name->selectedText(), QString());
    // The cursor is behind the third and last character of 王小明, ready to append.
    EXPECT_EQ(name->cursorPosition(), 3);

    // A refused count takes the focus back.
    field("txtCustCnt")->setFocus();
    field("txtCustCnt")->setText(QStringLiteral("x"));
    QTest::keyClick(field("txtCustCnt"), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), field("txtCustCnt"));
    // Exactly one message, although both the Enter key and the move of the focus lead to the
    // check.
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
}

// The focus walked to a button with Enter: the same key presses it.
TEST_F(SeatForm, EnterOnAFocusedButtonPressesIt)
{
    const struct { const char *button; QDialog::DialogCode result; } cases[] = {
        {"cmdOK", QDialog::Accepted}, {"cmdCancel", QDialog::Rejected}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        auto &f = openActive(sample());
        // A value that is neither Accepted nor Rejected. The dialog object is shared by both
        // rounds, so this makes sure the result comes from the button pressed now.
        f.setResult(-1);
        // Enter is pressed until the focus reaches OK, so the test does not depend on how many
        // fields lie between. The limit of 30 ends the loop if it never gets there.
        for (int i = 0; i < 30 && focused() && focused() != button("cmdOK"); ++i)
            pressKey(Qt::Key_Return);
        // Cancel follows OK in the tab order. Tab is used because Enter on OK would already press
        // it.
        if (QLatin1String(c.button) == QLatin1String("cmdCancel"))
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(focused(), button(c.button));
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), c.result);
    }
}

TEST_F(SeatForm, ConfirmStoresOnlyAValidTimeOrNone)
{
    const QString wanted = QStringLiteral("請輸入四碼時間，例如 1930");
    // Typed by keys into the box: "20:00" as the board writes a time goes in whole and leaves as
    // the same four digits as "2000".
    struct Case { QString typed; QString refusal; QString stored; };
    // An empty refusal means the time is accepted. "2000", "20:00" and the full-width "２０：００" are
    // all stored as 2000, and an empty box is stored as no time.
    const Case cases[] = {
        {QStringLiteral("2599"), wanted, QString()},
        {QStringLiteral("12"), wanted, QString()},
        {QStringLiteral("abcd"), wanted, QString()},
        {QStringLiteral("930"), wanted, QString()},
        {QStringLiteral("2500"), wanted, QString()},
        {QStringLiteral("0930"), QString(), QStringLiteral("0930")},
        {QStringLiteral("2359"), QString(), QStringLiteral("2359")},
        {QStringLiteral("0000"), QString(), QStringLiteral("0000")},
        {QStringLiteral("2000"), QString(), QStringLiteral("2000")},
        {QStringLiteral("20:00"), QString(), QStringLiteral("2000")},
        {QStringLiteral("２０：００"), QString(), QStringLiteral("2000")},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Every round starts from the sample again, whether the last one ended in a refusal or
        // not.
        auto &f = openActive(sample());
        QLineEdit *time = field("txtBookTime");
        typeInto(time, c.typed);
        EXPECT_EQ(time->text(), c.typed) << "the box takes every key typed";
        // The click takes the focus out of the time box and then confirms, so both the check on
        // leaving and the one on OK have run.
        click(button("cmdOK"));
        SeatValues out;
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(f.isVisible());
            EXPECT_TRUE(f.answer(out));
            EXPECT_EQ(out.pvBookTime, c.stored);
            continue;
        }
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.statusText(), c.refusal);
        EXPECT_EQ(focused(), time);
        EXPECT_EQ(time->selectedText(), c.typed) << "the next keys replace the bad time";
        // The dialog is still open, so the result must not say yes yet.
        EXPECT_FALSE(f.answer(out));

        // Corrected in place, the booking goes through.
        typeKeys(QStringLiteral("1830"));
        click(button("cmdOK"));
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.answer(out));
        EXPECT_EQ(out.pvBookTime, QStringLiteral("1830"));
    }
}

TEST_F(SeatForm, GuestCountIsAWholeNumberUpTo999)
{
    // An IME's full-width digits and blanks are the count they show, and that count is stored.
    struct Case { QString typed; QString refusal; long long guests = 0; };
    // Digits alone count, so "1e3", "1.5" and "+3" are refused although a general number parser
    // would take them. The twenty-digit value no longer fits a 64-bit integer and must still be
    // called too large, not a non-number. 999 is the last count allowed, and an empty box counts
    // as 0.
    const Case cases[] = {
        {QStringLiteral("1e3"), QStringLiteral("一定要是數字")},
        {QStringLiteral("99999999999999999999"), QStringLiteral("人數不可超過999")},
        {QStringLiteral("1000"), QStringLiteral("人數不可超過999")},
        {QStringLiteral("1.5"), QStringLiteral("一定要是數字")},
        {QStringLiteral("-3"), QStringLiteral("一定要是數字")},
        {QStringLiteral("+3"), QStringLiteral("一定要是數字")},
        {QStringLiteral("１２人"), QStringLiteral("一定要是數字")},
        {QStringLiteral("１０００"), QStringLiteral("人數不可超過999")},
        {QStringLiteral("0"), QString(), 0},
        {QStringLiteral("999"), QString(), 999},
        {QStringLiteral("0012"), QString(), 12},
        {QStringLiteral("\u300012"), QString(), 12},
        {QStringLiteral("12\u00A0"), QString(), 12},
        {QStringLiteral("１２"), QString(), 12},
        {QString(), QString(), 0},
    };
    SeatValues v = sample();
    // No seat limit, so 999 guests raise no warning that could blur the cases.
    v.pvTotalSeat = QStringLiteral("0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto &f = openActive(v);
        QLineEdit *count = field("txtCustCnt");
        typeInto(count, c.typed);
        pressKey(Qt::Key_Return);
        SeatValues out;
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(focused(), field("txtBookTime"));
            click(button("cmdOK"));
            EXPECT_FALSE(f.isVisible());
            EXPECT_TRUE(f.answer(out));
            // The text is handed back as typed, full-width digits, blanks and leading zeros
            // included. LeadingNumber() is what turns "１２" or "0012" into 12.
            EXPECT_EQ(out.pvBookCust, c.typed);
            EXPECT_EQ(booking::LeadingNumber(out.pvBookCust), c.guests);
            continue;
        }
        const QList<rv::test::Prompt> refused{MsgNotice(c.refusal)};
        // One message for the Enter key. The list is empty again afterwards, so the same check
        // below counts the message from OK alone.
        EXPECT_EQ(dialogs().takePrompts(), refused);
        EXPECT_EQ(focused(), count) << "Enter does not leave a refused count";
        EXPECT_EQ(count->selectedText(), c.typed);
        click(button("cmdOK"));
        EXPECT_EQ(dialogs().takePrompts(), refused) << "OK refuses it too";
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(focused(), count);
        click(button("cmdCancel"));
        EXPECT_FALSE(f.isVisible()) << "cancel always acts";
        EXPECT_FALSE(f.answer(out));
    }
}

TEST_F(SeatForm, ARefusedFieldKeepsTheFocusAndTheButtonsKeepWorking)
{
    SeatValues v = sample();
    // No seat limit here, so the messages below concern the text alone.
    v.pvTotalSeat = QStringLiteral("0");
    auto &f = openActive(v);
    QLineEdit *count = field("txtCustCnt");
    typeInto(count, QStringLiteral("abc"));

    // A click into another field: the message, then the focus is back in the count.
    click(field("txtTel"));
    // The focus returns after the click has been handled, so the test waits a moment before asking
    // where it is.
    QTest::qWait(20);
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    EXPECT_EQ(focused(), count);
    // A single key leaves "7" and not "abc7", so the refused text was selected when the focus came
    // back.
    typeKeys(QStringLiteral("7"));
    EXPECT_EQ(count->text(), QStringLiteral("7")) << "the next keys go into the refused field";
    EXPECT_EQ(field("txtTel")->text(), QStringLiteral("0912345678"));
    click(button("cmdOK"));
    SeatValues out;
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.answer(out));
    EXPECT_EQ(out.pvBookCust, QStringLiteral("7"));

    // Still refused: cancel closes all the same.
    openActive(v);
    // The pointer is from the first opening and still good, because the same dialog object is
    // shown again.
    typeInto(count, QStringLiteral("x"));
    click(field("txtContact"));
    QTest::qWait(20);
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("一定要是數字"))});
    EXPECT_EQ(focused(), count);
    click(button("cmdCancel"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.answer(out));
}

TEST_F(SeatForm, AQuickClickOnOkWhileAWarningShowsActs)
{
    // The count is above the tables' seats: leaving it warns on the status line, and a click
    // whose release is already waiting behind its press must still confirm.
    auto &f = openActive(sample());
    typeInto(field("txtCustCnt"), QStringLiteral("12"));
    QPushButton *ok = button("cmdOK");
    const QPoint at = ok->rect().center();
    // postEvent() just queues the release, while mousePress() delivers the press at once. If a
    // handler run by the press, such as the one for leaving the count, processed events, the
    // release would arrive before the button is down and the click would be lost. The queue owns
    // the event and deletes it.
    QCoreApplication::postEvent(ok, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), QPointF(ok->mapToGlobal(at)),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(ok, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ok->isDown()) << "the button is not left drawn pressed";
    EXPECT_FALSE(f.isVisible());
    SeatValues out;
    EXPECT_TRUE(f.answer(out));
    EXPECT_EQ(out.pvBookCust, QStringLiteral("12"));
}

TEST_F(SeatForm, TextBoxesTakeNoMoreThanTheirColumnHolds)
{
    // The size is in characters unless the last member is set and the engine is SQL Server, in
    // which case it is in bytes.
    struct Case { const char *field; int size; bool bytesOnSqlServer; };
    const Case cases[] = {
        {"txtCustName", 40, false}, {"txtTel", 30, true},      {"txtContact", 20, false},
        {"txtSalesRep", 20, false}, {"txtPAmtNote", 20, false}, {"txtCustMark", 40, false},
        // A time is typed "HHmm" or "HH:mm"; the box keeps characters whatever the keyboard gives.
        {"txtBookTime", 5, false},
    };
    // 45 characters, more than the largest limit of 40, so every box has something to cut off.
    const QString wide = QString(45, QChar(0x738B));   // 王: one character, two bytes in Big5
    const QString narrow = QString(45, QLatin1Char('8'));
    // A reference into the live connection: the engine value is switched to change how limits are
    // worked out, while the database behind it stays the scratch one. It is put back at the end of
    // the test.
    auto &dialect = data::gCN().dialect();
    const data::Engine engine = dialect.engine;
    for (const bool sqlServer : {false, true}) {
        dialect.engine = sqlServer ? data::Engine::SqlServer : engine;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.field) + (sqlServer ? " on SQL Server" : ""));
            // The phone column holds 30 bytes on SQL Server: 15 characters of two bytes each, but
            // still 30 digits. The other boxes keep the same number of characters on either
            // engine.
            const int chars = sqlServer && c.bytesOnSqlServer ? c.size / 2 : c.size;
            // Opened again for each case, after the engine was switched, so that the limits are
            // set for the engine in force.
            openActive(SeatValues{});
            typeInto(field(c.field), wide);
            EXPECT_EQ(field(c.field)->text(), wide.left(chars));
            typeInto(field(c.field), narrow);
            EXPECT_EQ(field(c.field)->text(), narrow.left(c.size));
            // Cancel, because the rows of 王 or 8 would be refused by OK in the time box.
            m_form->cancelClicked();
        }
    }
    dialect.engine = engine;
}

TEST_F(SeatForm, ColumnLimitsAreTheSuiteSchemasSizes)
{
    struct Case { const char *field; const char *column; };
    const Case cases[] = {{"txtCustName", "CustName"}, {"txtTel", "Tel"}, {"txtVIPNo", "CustNo"}};
    auto &dialect = data::gCN().dialect();
    const data::Engine engine = dialect.engine;
    using suite::SqlDialect;
    // Compares the dialog's limits with the table definition itself, so a column resized in the
    // schema without the dialog following fails here.
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL, SqlDialect::SqlServer}) {
        const QString schema = suite::SchemaText(d);
        // Captures the column list up to the first line that begins with a closing bracket. The
        // brackets around column sizes stand inside their lines and do not end the match.
        const auto table = QRegularExpression(QStringLiteral("CREATE TABLE tblbook \\((.*?)\\n\\)"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption)
                               .match(schema);
        ASSERT_TRUE(table.hasMatch());
        // The schema text is examined for all three dialects, but the engine is changed for SQL
        // Server alone, where the unit of a limit can differ.
        dialect.engine = d == SqlDialect::SqlServer ? data::Engine::SqlServer : engine;
        open(SeatValues{});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.column) + " " + std::to_string(int(d)));
            // The first capture is "n" for nvarchar and empty for varchar, the second the size.
            // Requiring blanks after the name keeps CustNo from matching a column whose name
            // merely begins that way.
            const auto col = QRegularExpression(QStringLiteral("^\\s*%1\\s+(n?)varchar\\((\\d+)\\)").arg(c.column),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::MultilineOption)
                                 .match(table.captured(1));
            ASSERT_TRUE(col.hasMatch());
            app::TextUnit unit = app::TextUnit::Characters;
            EXPECT_EQ(app::TextLimit(field(c.field), &unit), col.captured(2).toInt());
            // A varchar column is sized in bytes on SQL Server and an nvarchar column is not, so a
            // missing "n" there calls for the byte limit.
            const bool bytes = d == SqlDialect::SqlServer && col.captured(1).isEmpty();
            EXPECT_EQ(unit, bytes ? app::TextUnit::CodePageBytes : app::TextUnit::Characters);
        }
    }
    dialect.engine = engine;
}

TEST_F(SeatForm, InstalledAsTheBookingDialog)
{
    // The scripted stand-ins go back in once the production forms have been looked at.
    auto *seat = &app::DialogRegistry::get<booking::IFmSeat>();
    // This dialog may not be registered, so has() is asked first. If it is not, the null pointer
    // kept here is what goes back at the end.
    auto *seatZavq = app::DialogRegistry::has<booking::IFmSeatZAVQ>() ? &app::DialogRegistry::get<booking::IFmSeatZAVQ>()
                                                                       : nullptr;
    auto *fgDate = &app::DialogRegistry::get<booking::IFrmFgDate>();
    auto *selectTime = &app::DialogRegistry::get<booking::IFmSelectTime>();
    // Replaces the registered dialogs, so all four kept pointers are put back below; tests that
    // run later would otherwise meet the real dialogs.
    booking::InstallBookingDialogs();
    EXPECT_NE(dynamic_cast<FmSeat *>(&app::DialogRegistry::get<booking::IFmSeat>()), nullptr);
    EXPECT_NE(dynamic_cast<booking::FmSeatZAVQ *>(&app::DialogRegistry::get<booking::IFmSeatZAVQ>()), nullptr);
    app::DialogRegistry::install<booking::IFmSeat>(seat);
    app::DialogRegistry::install<booking::IFmSeatZAVQ>(seatZavq);
    app::DialogRegistry::install<booking::IFrmFgDate>(fgDate);
    app::DialogRegistry::install<booking::IFmSelectTime>(selectTime);
}

} // namespace

TEST_F(SeatForm, ATapOnAFieldOpensItsPadAndTheAnswerFillsTheField)
{
    addPhrase(QStringLiteral("001"), QStringLiteral("先生"));
    addPhrase(QStringLiteral("002"), QStringLiteral("小姐"));
    using rv::test::KeypadPrompt;
    using rv::test::NamePadPrompt;
    auto &namePad = rv::test::FakeNamePad::instance();
    const QString num = QStringLiteral("frmNumKey");
    const QString input2 = QStringLiteral("ShowInput2");
    // answer: what the pad returns, "" with left = the host left it.
    struct Case { const char *field; bool name; QString head; QString answer; bool left; QString shown; };
    // A pad that is left changes nothing: the count stays 6 and the name stays 王小明. The answer
    // 2599 is no time, so the field keeps 1830. Other answers replace the whole text and are not
    // added to it.
    const Case cases[] = {
        {"txtCustCnt", false, QStringLiteral("人數"), QStringLiteral("5"), false, QStringLiteral("5")},
        {"txtCustCnt", false, QStringLiteral("人數"), QString(), true, QStringLiteral("6")},
        {"txtTel", false, QStringLiteral("聯絡電話"), QStringLiteral("0227001234"), false, QStringLiteral("0227001234")},
        {"txtBookTime", false, QStringLiteral("訂位時間"), QStringLiteral("1945"), false, QStringLiteral("1945")},
        {"txtBookTime", false, QStringLiteral("訂位時間"), QStringLiteral("2599"), false, QStringLiteral("1830")},
        {"txtCustName", true, QStringLiteral("訂位名稱(客戶)"), QStringLiteral("陳先生"), false, QStringLiteral("陳先生")},
        {"txtCustName", true, QStringLiteral("訂位名稱(客戶)"), QString(), true, QStringLiteral("王小明")},
        // The name's column holds 40 characters: the pad's longer text is cut to them.
        {"txtCustName", true, QStringLiteral("訂位名稱(客戶)"), QString(45, QChar(0x738B)), false, QString(40, QChar(0x738B))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.answer.toStdString());
        openActive(sample());
        QLineEdit *e = field(c.field);
        // Noted before the tap, because the pad must be offered the text the field held at that
        // moment.
        const QString before = e->text();
        if (c.name)
            c.left ? namePad.leave() : namePad.enter(c.answer);
        else
            c.left ? keypads().leave() : keypads().enter(c.answer);
        click(e);
        if (c.name)
            EXPECT_EQ(namePad.takePrompts(), (QList<NamePadPrompt>{{c.head, before, {"先生", "小姐"}}}));
        else
            EXPECT_EQ(keypads().takePrompts(), (QList<KeypadPrompt>{{num, input2, c.head, before}}));
        EXPECT_EQ(e->text(), c.shown);
        EXPECT_EQ(focused(), e) << "the host goes on from the field he filled";
        click(button("cmdCancel"));
    }
}

TEST_F(SeatForm, KeysWalkTheFieldsWithoutOpeningAPad)
{
    // Tab, Enter and the arrows move the focus into the fields; only a tap opens a pad, and a
    // press dragged across the text (a selection) is no tap.
    auto &f = openActive(sample());
    // No pad reply is queued in this test, and the keys cover forward and backward moves through
    // name, count and time, all of them fields that open a pad when tapped.
    for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Up})
        pressKey(k);
    QCoreApplication::processEvents();
    QLineEdit *tel = field("txtTel");
    // Press and release both fall inside the phone field, 4 pixels from its left and right edges,
    // so it is the distance moved and not leaving the field that sets this apart from a tap.
    QTest::mousePress(tel, Qt::LeftButton, {}, QPoint(4, tel->height() / 2));
    QTest::mouseMove(tel, QPoint(tel->width() - 4, tel->height() / 2));
    QTest::mouseRelease(tel, Qt::LeftButton, {}, QPoint(tel->width() - 4, tel->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(keypads().takePrompts().isEmpty());
    EXPECT_TRUE(rv::test::FakeNamePad::instance().takePrompts().isEmpty());
    click(button("cmdCancel"));
    EXPECT_FALSE(f.isVisible());
}
