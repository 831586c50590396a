/*
 * Drives the FmSeatZAVQ dialog with key and mouse events on a scratch database, and checks the
 * values it returns, its prompts, its status line and the rows in Cust. A test opens the dialog on
 * a SeatValues, acts on it, then confirms or cancels and reads the answer back. Leaving the
 * telephone box looks the number up in Cust, and OK offers to register one that is not there.
 * Questions and keypads are answered by fakes, so a reply has to be set before the click that
 * needs it and the prompts taken afterwards.
 */
#include "booking/seat_zavq_form.h"
#include "data/connection.h"
#include "data/suite_db.h"
#include "support/fake_keypad.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace rv;
using booking::FmSeatZAVQ;
using booking::SeatValues;
using rv::test::Prompt;
using rv::test::SureNotice;
using rv::test::SureQuestion;

namespace {

// The question OK asks about a telephone number not yet in Cust; compared word for word, so a
// change of wording in the dialog has to be made here too.
const QString kAsk = QStringLiteral("是否要新增會員資料?");

// The site layout on a scratch database of each kind, with members and checks.
class SeatFormZavq : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Runs before each test, so rows registered by one test are not counted by another: each
    // starts from two members and three checks.
    void SetUp() override
    {
        // Comes before the inserts, which go through the global connection data::gCN().
        m_db = std::make_unique<rv::test::SuiteDb>(GetParam());
        // A member with every detail and two checks; a member with no details and no visit.
        exec(QStringLiteral("Insert Into Cust (CustNo, CustName, Tel1, Dept, Title, BNo, TPoint, DiscRate) Values "
                            "('0912000111', '林美華', '02-2700-1111', '業務部', '經理', '12345678', 150, 0.9)"));
        // Dept, Title and BNo stay NULL, and points and discount are 0; the member's notice is
        // then expected to hold just the name and telephone lines.
        exec(QStringLiteral("Insert Into Cust (CustNo, CustName, Tel1, TPoint, DiscRate) Values "
                            "('0922000222', '陳志明', '0922000222', 0, 0)"));
        // The checks of 0912000111 add up to 1200 + 860 = 2060 over 2 visits, the figures its
        // notice shows.
        exec(QStringLiteral("Insert Into OCHECK (CheckNo, VIPNo, CheckAmt) Values ('C001', '0912000111', 1200)"));
        exec(QStringLiteral("Insert Into OCHECK (CheckNo, VIPNo, CheckAmt) Values ('C002', '0912000111', 860)"));
        // 0999 has a check but no row in Cust, which tells a lookup in the member table from one
        // that would be content with checks.
        exec(QStringLiteral("Insert Into OCHECK (CheckNo, VIPNo, CheckAmt) Values ('C003', '0999', 500)"));
    }
    static rv::test::FakeKeypads &keypads() { return rv::test::FakeKeypads::instance(); }
    void TearDown() override
    {
        // The dialog goes before the database it works on, and the base class cleans up last.
        m_form.reset();
        m_db.reset();
        RvTest::TearDown();
    }
    static void exec(const QString &sql) { data::gCN().Execute(sql); }
    static QString one(const QString &sql)
    {
        auto rs = data::gCN().Open(sql);
        return rs.eof() ? QStringLiteral("<none>") : rs.value(0);
    }

    // The dialog as the operator meets it: shown, active, the focus in the name box.
    FmSeatZAVQ &open(const SeatValues &v)
    {
        // Created once per test and then reused, so a loop over cases also checks that prepare()
        // clears what the previous case left in the dialog.
        if (!m_form)
            m_form = std::make_unique<FmSeatZAVQ>();
        m_form->prepare(v);
        m_form->show();
        m_form->activateWindow();
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        QCoreApplication::processEvents();
        return *m_form;
    }
    // Needs open() first, as do the other helpers that reach into the dialog: m_form is null until
    // then.
    QLineEdit *field(const char *name) { return m_form->field(QLatin1String(name)); }
    QPushButton *button(const char *name) { return m_form->findChild<QPushButton *>(QLatin1String(name)); }
    static QWidget *focused() { return QApplication::focusWidget(); }
    // Sends each character as the text of a key event with no key code, which also works for
    // characters outside Latin-1. The focus is asked for anew at every event, so typing follows it
    // if a key moves it.
    static void typeKeys(const QString &text)
    {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void pressKey(Qt::Key key)
    {
        QTest::keyClick(focused(), key);
        // Two passes, so that work still pending after the first gets its turn before the test
        // looks at the focus or the prompts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // From the name box, Up reaches the telephone box; the number typed there is left with Enter.
    void enterTelephone(const QString &tel)
    {
        // A failed ASSERT leaves just this helper; the calling test runs on, and its own checks
        // then fail as well.
        ASSERT_EQ(focused(), field("txtCustName"));
        pressKey(Qt::Key_Up);
        ASSERT_EQ(focused(), field("txtTel"));
        typeKeys(tel);
        pressKey(Qt::Key_Return);
    }
    // Confirms with a click and tells whether the dialog closed confirmed.
    bool clickOk(SeatValues &v)
    {
        click(button("cmdOK"));
        // Read before answer(), so it tells what the click itself did to the dialog.
        const bool closed = !m_form->isVisible();
        // answer() stands first so that it is called, and can fill v, even when the dialog stayed
        // open; with the operands swapped, an open dialog would leave v untouched.
        return m_form->answer(v) && closed;
    }

    // Declared before m_form: members are destroyed in reverse order, so the dialog goes first
    // here too.
    std::unique_ptr<rv::test::SuiteDb> m_db;
    std::unique_ptr<FmSeatZAVQ> m_form;
};

TEST_P(SeatFormZavq, ReasonTagsAndKindOpenTheirBoxesAndComeBack)
{
    struct Case {
        QString cflag;
        // By box index: 0 is tag B, 1 is Y, 2 is C.
        bool ticked[FmSeatZAVQ::kReasons];
        QString kind;
        int option;   // -1: none selected
        QString returnedKind;
    };
    // Tags may come in any order but count by exact letter: "CYB" ticks all three boxes, while the
    // lower-case "y" ticks none and so comes back as an empty string.
    const Case cases[] = {
        {QStringLiteral("Y"), {false, true, false}, QStringLiteral("VIP"), 0, QStringLiteral("VIP")},
        {QStringLiteral("BC"), {true, false, true}, QStringLiteral("一般訂位"), 3, QStringLiteral("一般訂位")},
        {QStringLiteral("CYB"), {true, true, true}, QStringLiteral("指定"), 1, QStringLiteral("指定")},
        {QString(), {false, false, false}, QString(), -1, QString()},
        // A kind of the standard layout's free note matches no option and is returned unchanged.
        {QStringLiteral("y"), {false, false, false}, QStringLiteral("靠窗"), -1, QStringLiteral("靠窗")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cflag.toStdString() + " / " + c.kind.toStdString());
        SeatValues in;
        in.pvCFlag = c.cflag;
        in.pvCustMark = c.kind;
        // The blanks around the remark are shown as they are in the box and trimmed only in the
        // returned value.
        in.pvRemark = QStringLiteral("  靠窗座位 ");
        open(in);
        EXPECT_EQ(m_form->windowTitle(), QStringLiteral("訂位登錄_ZAVQ"));
        for (int i = 0; i < FmSeatZAVQ::kReasons; ++i)
            EXPECT_EQ(m_form->reasonBox(i)->isChecked(), c.ticked[i]) << i;
        for (int i = 0; i < FmSeatZAVQ::kKinds; ++i)
            EXPECT_EQ(m_form->kindOption(i)->isChecked(), i == c.option) << i;
        EXPECT_EQ(field("txtRemark")->text(), QStringLiteral("  靠窗座位 "));
        SeatValues out = in;
        EXPECT_TRUE(clickOk(out)) << "no telephone: nothing asked";
        // The expected tags are joined in box order, not in the order they came in: "CYB" goes in
        // and "BYC" comes out.
        QString tags;
        for (int i = 0; i < FmSeatZAVQ::kReasons; ++i)
            if (c.ticked[i])
                tags += QStringLiteral("BYC").at(i);
        EXPECT_EQ(out.pvCFlag, tags);
        EXPECT_EQ(out.pvCustMark, c.returnedKind);
        EXPECT_EQ(out.pvRemark, QStringLiteral("靠窗座位"));
    }
}

TEST_P(SeatFormZavq, TickedBoxesAndTheChosenKindAreReturnedOnOkAndOnCancel)
{
    // The time and the guest count are given in a form the dialog does not return: "18:30" comes
    // back as "1830" and "06" as "6", on cancel as well.
    SeatValues in;
    in.pvCustName = QStringLiteral("王小明");
    in.pvBookTime = QStringLiteral("18:30");
    in.pvBookCust = QStringLiteral("06");
    in.pvCFlag = QStringLiteral("Y");
    in.pvCustMark = QStringLiteral("VIP");
    in.pvTotalSeat = QStringLiteral("10");
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        open(in);
        // Starting from "Y", the three clicks turn box 0 on, box 1 off and box 2 on, which gives
        // "BC".
        click(m_form->reasonBox(0));   // 生日 on
        click(m_form->reasonBox(1));   // 週年 off
        click(m_form->reasonBox(2));   // 兒童椅 on
        click(m_form->kindOption(2));  // 其它
        EXPECT_TRUE(m_form->kindOption(2)->isChecked());
        EXPECT_FALSE(m_form->kindOption(0)->isChecked());
        // Starts as a copy of the input, so the changed values checked below can only have been
        // written by answer().
        SeatValues out = in;
        if (ok) {
            EXPECT_TRUE(clickOk(out));
        } else {
            click(button("cmdCancel"));
            EXPECT_FALSE(m_form->isVisible());
            // False says the dialog was not confirmed; the values are filled in all the same, and
            // the caller has to go by the result.
            EXPECT_FALSE(m_form->answer(out));
        }
        EXPECT_EQ(out.pvCFlag, QStringLiteral("BC"));
        EXPECT_EQ(out.pvCustMark, QStringLiteral("其它"));
        EXPECT_EQ(out.pvBookTime, QStringLiteral("1830"));
        EXPECT_EQ(out.pvBookCust, QStringLiteral("6"));
        EXPECT_EQ(out.pvCustName, QStringLiteral("王小明"));
    }
}

// Left and Right among the kind options choose, also when none was chosen yet.
TEST_P(SeatFormZavq, ArrowsAmongTheKindsChoose)
{
    open({});
    // Focus alone must not choose an option; the loop below makes sure of it before the first
    // arrow.
    m_form->kindOption(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == m_form->kindOption(0); }));
    for (int i = 0; i < FmSeatZAVQ::kKinds; ++i)
        ASSERT_FALSE(m_form->kindOption(i)->isChecked());
    pressKey(Qt::Key_Right);
    EXPECT_EQ(focused(), m_form->kindOption(1));
    EXPECT_TRUE(m_form->kindOption(1)->isChecked());
    // The first Left goes from option 1 back to 0; the second finds no option further left and
    // stays there instead of wrapping to the last.
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    EXPECT_EQ(focused(), m_form->kindOption(0));
    EXPECT_TRUE(m_form->kindOption(0)->isChecked()) << "the first option, chosen at the edge";
}

// The focus walked to a button with Enter: the same key presses it.
TEST_P(SeatFormZavq, EnterOnAFocusedButtonPressesIt)
{
    const struct { const char *button; QDialog::DialogCode result; } cases[] = {
        {"cmdOK", QDialog::Accepted}, {"cmdCancel", QDialog::Rejected}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        open({});
        // Neither Accepted (1) nor Rejected (0), so the result checked at the end must come from
        // this key press and not from the previous round.
        m_form->setResult(-1);
        // The limit of 30 turns a walk that never reaches OK into a failed check instead of an
        // endless loop, and the null test keeps keys from being sent to no widget.
        for (int i = 0; i < 30 && focused() && focused() != button("cmdOK"); ++i)
            pressKey(Qt::Key_Return);
        // Enter on OK would press it, so Tab takes the last step to the cancel button.
        if (QLatin1String(c.button) == QLatin1String("cmdCancel"))
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(focused(), button(c.button));
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(m_form->isVisible());
        EXPECT_EQ(m_form->result(), c.result);
    }
}

TEST_P(SeatFormZavq, EnterWalksTheFieldsBoxesAndOptionsInOrder)
{
    open({});
    // Up and Down cancel out, so the walk below starts from the name box again.
    pressKey(Qt::Key_Up);
    EXPECT_EQ(focused(), field("txtTel"));
    pressKey(Qt::Key_Down);
    // The kind options are one stop, as an option group is; the arrows beside choose within it.
    const QStringList expected = {QStringLiteral("txtCustName"), QStringLiteral("txtCustCnt"),
                                  QStringLiteral("txtBookTime"), QStringLiteral("txtContact"),
                                  QStringLiteral("txtSalesRep"), QStringLiteral("txtPAmtNote"),
                                  QStringLiteral("txtRemark"), QStringLiteral("chkCFlag_0"),
                                  QStringLiteral("chkCFlag_1"), QStringLiteral("chkCFlag_2"),
                                  QStringLiteral("optCustMark_0"), QStringLiteral("cmdOK")};
    QStringList walked;
    // The first name is where the focus already stands, so 12 stops take 11 presses; a twelfth
    // would press OK and close the dialog.
    for (int i = 0; i < expected.size(); ++i) {
        walked << (focused() ? focused()->objectName() : QStringLiteral("<none>"));
        if (i + 1 < expected.size())
            pressKey(Qt::Key_Return);
    }
    EXPECT_EQ(walked, expected);
    // Up from OK returns to option 0, the group's one stop while nothing is chosen.
    pressKey(Qt::Key_Up);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("optCustMark_0"));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(m_form->kindOption(0)->isChecked());
    for (int i = 1; i < FmSeatZAVQ::kKinds; ++i) {
        pressKey(Qt::Key_Right);
        EXPECT_TRUE(m_form->kindOption(i)->isChecked()) << i;
        EXPECT_EQ(focused(), m_form->kindOption(i));
    }
    // Up leaves the group from its last option in one step, to the box before it, and does not go
    // through the other options.
    pressKey(Qt::Key_Up);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("chkCFlag_2"));
    pressKey(Qt::Key_Space);
    SeatValues out;
    EXPECT_TRUE(clickOk(out));
    // Just the box ticked with Space is returned: the Enter presses of the walk passed over the
    // boxes without ticking them.
    EXPECT_EQ(out.pvCFlag, QStringLiteral("C"));
    EXPECT_EQ(out.pvCustMark, QStringLiteral("一般訂位"));
}

TEST_P(SeatFormZavq, LeavingTheTelephoneShowsTheMembersFigures)
{
    struct Case {
        QString tel;
        QString name;   // "" for a number that is no member
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("0912000111"), QStringLiteral("林美華"),
         {QStringLiteral("會員姓名:林美華"), QStringLiteral("電 話:02-2700-1111"), QStringLiteral("業務部"),
          QStringLiteral("職 稱:經理"), QStringLiteral("統 編:12345678"), QStringLiteral("累積點數:150"),
          QStringLiteral("折扣率:0.9"), QStringLiteral("來店次數: 2"), QStringLiteral("本店消費: 2060")}},
        // No details and no visit: neither the detail lines nor the visit figures.
        {QStringLiteral("0922000222"), QStringLiteral("陳志明"),
         {QStringLiteral("會員姓名:陳志明"), QStringLiteral("電 話:0922000222")}},
        // Checks under a number that is no member do not make it one.
        {QStringLiteral("0999"), QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tel.toStdString());
        SeatValues in;
        // A walk-in name that a found member's name replaces and a failed lookup leaves alone.
        in.pvCustName = QStringLiteral("散客");
        open(in);
        enterTelephone(c.tel);
        if (c.name.isEmpty()) {
            EXPECT_TRUE(dialogs().takePrompts().isEmpty());
            EXPECT_EQ(m_form->statusText(), QStringLiteral("卡號") + c.tel + QStringLiteral("查不到此客戶資料"));
            EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("散客"));
        } else {
            // All the lines arrive in one notice, joined with CR LF, so their order and the
            // absence of empty detail lines are checked too.
            EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(c.lines.join(QStringLiteral("\r\n")))});
            EXPECT_EQ(field("txtCustName")->text(), c.name);
            EXPECT_EQ(m_form->statusText(), QString());
        }
        EXPECT_EQ(focused(), field("txtCustName")) << "Enter moved on past the lookup";
        // Closes the dialog without OK, so the unknown number is not offered for registration.
        click(button("cmdCancel"));
    }
}

TEST_P(SeatFormZavq, LeavingTheTelephoneByMouseLooksUpToo)
{
    open({});
    // The click opens the keypad; the number comes from it, and leaving the box looks it up.
    keypads().enter(QStringLiteral("0922000222"));
    click(field("txtTel"));
    EXPECT_EQ(keypads().takePrompts(), (QList<rv::test::KeypadPrompt>{{QStringLiteral("frmNumKey"), QStringLiteral("ShowInput2"),
                                                                        QStringLiteral("聯絡電話"), QString()}}));
    EXPECT_EQ(field("txtTel")->text(), QStringLiteral("0922000222"));
    click(field("txtContact"));
    // The lookup waits until the focus leaves the box; filling it from the keypad and leaving it
    // are separate steps.
    EXPECT_EQ(dialogs().takePrompts(),
              QList<Prompt>{SureNotice(QStringLiteral("會員姓名:陳志明\r\n電 話:0922000222"))});
    EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("陳志明"));
    // An empty telephone box looks nothing up. The keypad is left; the keyboard empties the box.
    keypads().leave();
    click(field("txtTel"));
    // Taking the prompts also clears them from the fake, so this one does not turn up in a later
    // check.
    EXPECT_EQ(keypads().takePrompts().size(), 1);
    ASSERT_EQ(focused(), field("txtTel"));
    // Leaving the keypad keeps the old number in the box, so it is selected and deleted by
    // keyboard; otherwise the next click would look it up again.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused(), Qt::Key_Backspace);
    click(field("txtContact"));
    ASSERT_EQ(focused(), field("txtContact"));
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_EQ(m_form->statusText(), QString());
    click(button("cmdCancel"));
}

TEST_P(SeatFormZavq, OkOffersToRegisterAnUnknownNumber)
{
    struct Case {
        QString tel;
        bool member;   // already in Cust
        int answer;    // to the question: -1 register, 0 not
        bool registered;
    };
    // The blanks in " 0933123456 " are part of the test: the row is expected under the trimmed
    // number, in both CustNo and Tel1.
    const Case cases[] = {
        {QStringLiteral("0912000111"), true, 0, false},
        {QStringLiteral(" 0933123456 "), false, -1, true},
        {QStringLiteral("0944555666"), false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tel.toStdString());
        SeatValues in;
        in.pvCustName = QStringLiteral("張先生");
        in.pvTel = c.tel;
        open(in);
        // A member's number raises no question, so no reply is set for it.
        if (!c.member)
            dialogs().answer(c.answer);
        SeatValues out;
        EXPECT_TRUE(clickOk(out));
        EXPECT_EQ(dialogs().takePrompts(), c.member ? QList<Prompt>{} : QList<Prompt>{SureQuestion(kAsk)});
        const QString t = c.tel.trimmed();
        if (c.registered) {
            EXPECT_EQ(one(QStringLiteral("Select CustName From Cust Where CustNo = '%1'").arg(t)), QStringLiteral("張先生"));
            EXPECT_EQ(one(QStringLiteral("Select Tel1 From Cust Where CustNo = '%1'").arg(t)), t);
            // A null QString equals an empty one, so this fails for a NULL date as well as a blank
            // one; the checks above have already shown that the row exists.
            EXPECT_NE(one(QStringLiteral("Select FileDate From Cust Where CustNo = '%1'").arg(t)), QString())
                << "stamped with the server's time";
        } else if (!c.member) {
            EXPECT_EQ(one(QStringLiteral("Select CustName From Cust Where CustNo = '%1'").arg(t)), QStringLiteral("<none>"));
        }
    }
    // Two members from SetUp and one registered: the refused number added no row and the known
    // member was not entered twice.
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Cust")), QStringLiteral("3"));
}

TEST_P(SeatFormZavq, EmptyOrOverlongTelephoneIsNoMemberToRegister)
{
    // No number, blanks only, and one of 24 characters. Each is returned exactly as given, blanks
    // included, and none leads to a question or a new row.
    for (const QString &tel : {QString(), QStringLiteral("   "), QStringLiteral("02-2700-1111 轉 123456789")}) {
        SCOPED_TRACE(tel.toStdString());
        SeatValues in;
        in.pvTel = tel;
        open(in);
        SeatValues out;
        EXPECT_TRUE(clickOk(out)) << "confirmed without a question";
        EXPECT_EQ(out.pvTel, tel);
    }
    EXPECT_EQ(one(QStringLiteral("Select Count(*) From Cust")), QStringLiteral("2"));
}

// frmSure stand-in: answers "register" and lets another workstation register the number first.
class RegisteredMeanwhile final : public app::IFrmSure {
public:
    // Runs between the dialog's question and its own insert, the one moment when the number can
    // appear in Cust after it was found missing. The -1 then tells the dialog to register it.
    int SHOWMSG(const QString &pvMsg, const QString &, const QString &, const app::SureList *, const QString &,
                const QString &, bool, const QString &) override
    {
        asked = pvMsg;
        data::gCN().Execute(QStringLiteral("Insert Into Cust (CustNo, CustName, Tel1) Values ('0955000333', '別台', '0955000333')"));
        return -1;
    }
    bool BUTTONOPTION() const override { return false; }
    // The question goes to this object and not to dialogs(), so it is kept here for the test to
    // compare.
    QString asked;
};

TEST_P(SeatFormZavq, ANumberRegisteredMeanwhileConfirmsTheBooking)
{
    SeatValues in;
    in.pvCustName = QStringLiteral("吳小姐");
    in.pvTel = QStringLiteral("0955000333");
    open(in);
    RegisteredMeanwhile sure;
    // The registry is given the address of a local object, so dialogs() has to be put back before
    // the test returns. The click's result is kept in a variable and checked only after that, with
    // no ASSERT in between that could return early.
    app::DialogRegistry::install<app::IFrmSure>(&sure);
    SeatValues out;
    const bool confirmed = clickOk(out);
    app::DialogRegistry::install<app::IFrmSure>(&dialogs());
    EXPECT_EQ(sure.asked, kAsk);
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(dialogs().takePrompts().isEmpty()) << "no error shown";
    // The other workstation's row stands: its name was not overwritten with the one from this
    // booking.
    EXPECT_EQ(one(QStringLiteral("Select CustName From Cust Where CustNo = '0955000333'")), QStringLiteral("別台"));
}

// Makes the insert itself fail on either database. The two members from SetUp would break the
// PostgreSQL constraint, and NOT VALID lets it be added without checking them while new rows are
// still refused; elsewhere a trigger aborts the insert.
TEST_P(SeatFormZavq, AFailedRegistrationKeepsTheDialogOpenUnconfirmed)
{
    // The member table refuses new rows.
    if (m_db->scratch().isPostgres())
        exec(QStringLiteral("ALTER TABLE cust ADD CONSTRAINT no_new_members CHECK (custno = '') NOT VALID"));
    else
        exec(QStringLiteral("CREATE TRIGGER no_new_members BEFORE INSERT ON Cust BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    SeatValues in;
    in.pvCustName = QStringLiteral("吳小姐");
    in.pvTel = QStringLiteral("0966000444");
    open(in);
    dialogs().answer(-1);
    SeatValues out;
    EXPECT_FALSE(clickOk(out));
    EXPECT_TRUE(m_form->isVisible());
    // Kept in a list because taking the prompts empties the fake; the size is asserted before the
    // entries are read by index.
    const QList<Prompt> prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(0), SureQuestion(kAsk));
    EXPECT_EQ(prompts.at(1).form, QStringLiteral("SysMsgBox"));
    // The error box names the handler that failed, so this text is tied to that name.
    EXPECT_TRUE(prompts.at(1).text.contains(QStringLiteral("fmSeat_ZAVQ_cmdOK_Click"))) << prompts.at(1).text.toStdString();

    // Pressed again, not registering this time: confirmed.
    dialogs().answer(0);
    // The same dialog is pressed again without open(), so the booking typed before the failure is
    // still there, and the question is asked anew.
    EXPECT_TRUE(clickOk(out));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(kAsk)});
}

// Each test above runs once for every kind DatabaseKinds() returns; SetUp receives it through
// GetParam().
INSTANTIATE_TEST_SUITE_P(Db, SeatFormZavq, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
