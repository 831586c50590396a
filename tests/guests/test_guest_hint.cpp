// The booking dialog, both layouts, with the host stand attached: the guest's notes and counts
// on its status line once the telephone is typed, and the request phrases added to 特殊事項 with
// a tap, driven by real keys and clicks.
#include "board/guest_hint.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "guests/guest_notes.h"
#include "guests_fixture.h"
#include "support/fake_keypad.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace rv;
using rv::test::GuestsTest;

namespace {

class GuestHint : public GuestsTest {
protected:
    void TearDown() override
    {
        m_form.reset();
        GuestsTest::TearDown();
    }
    // Opens a layout as the board does, with the hint attached.
    template <typename Form>
    Form &open(const booking::SeatValues &v)
    {
        auto *f = new Form;
        m_form.reset(f);
        board::AttachGuestHint(*f);
        board::AttachGuestHint(*f); // a second attach changes nothing
        f->prepare(v);
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return *f;
    }
    static void typeKeys(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    std::unique_ptr<QWidget> m_form;
};

void noteGuest()
{
    guests::GuestNote n;
    n.tel = QStringLiteral("0912-345-678");
    n.vip = true;
    n.allergy = QStringLiteral("堅果");
    guests::SaveGuestNote(data::gCN(), n);
}

TEST_P(GuestHint, TheStandardLayoutShowsTheGuestAndAddsPhrases)
{
    noteGuest();
    addRow(QStringLiteral("V1"), QStringLiteral("A1"), QStringLiteral("3"), 4, QStringLiteral("12:00"),
           QStringLiteral("12:30"), QStringLiteral("0912345678"), QStringLiteral("2026/02/01"));
    auto &f = open<booking::FmSeat>({});
    EXPECT_EQ(f.statusText(), QString());
    QLineEdit *tel = f.field(QStringLiteral("txtTel"));
    QTest::mouseClick(tel, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), tel);
    typeKeys(QStringLiteral("0912345678"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), tel) << "Enter still moves on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.statusText().isEmpty(); }, 10 * board::kGuestHintPauseMs));
    EXPECT_EQ(f.statusText(), QStringLiteral("客人：VIP；過敏:堅果 ／ 來店 1 次，遲到 1 次"));

    // The phrases: a tap on the box's button opens them, a tap on one adds it.
    QLineEdit *mark = f.field(QStringLiteral("txtCustMark"));
    mark->setText(QStringLiteral("生日"));
    auto *act = mark->findChild<QAction *>(QStringLiteral("actRequestPhrases"));
    ASSERT_NE(act, nullptr);
    QToolButton *tap = nullptr;
    for (auto *b : mark->findChildren<QToolButton *>())
        if (b->defaultAction() == act)
            tap = b;
    ASSERT_NE(tap, nullptr);
    EXPECT_GE(tap->minimumWidth(), 40);
    QTest::mouseClick(tap, Qt::LeftButton);
    auto *menu = mark->findChild<QMenu *>(QStringLiteral("mnuRequestPhrases"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QAction *window = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("靠窗"))
            window = a;
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(window).center());
    EXPECT_EQ(mark->text(), QStringLiteral("生日，靠窗"));
    EXPECT_GE(menu->actionGeometry(window).height(), 40);
}

// The site layout: the telephone comes first and the special note is its remark box; a dialog
// opened on a booking that has a telephone shows its guest at once.
TEST_P(GuestHint, TheSiteLayoutShowsTheGuestOfTheBookingItOpensOn)
{
    noteGuest();
    booking::SeatValues v;
    v.pvTel = QStringLiteral("0912345678");
    auto &f = open<booking::FmSeatZAVQ>(v);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.statusText().isEmpty(); }, 10 * board::kGuestHintPauseMs));
    EXPECT_EQ(f.statusText(), QStringLiteral("客人：VIP；過敏:堅果"));
    QLineEdit *remark = f.field(QStringLiteral("txtRemark"));
    ASSERT_NE(remark, nullptr);
    EXPECT_NE(remark->findChild<QAction *>(QStringLiteral("actRequestPhrases")), nullptr);
}

// The guest is read once the number rests, not on the tap that confirms the dialog: the host's
// 確定 never waits for the counts, and a dialog closed meanwhile reads nothing.
TEST_P(GuestHint, TheGuestIsReadWhenTheNumberRestsNotOnTheConfirmingTap)
{
    noteGuest();
    auto guestReads = [] {
        int n = 0;
        for (const QString &st : data::gCN().trace())
            n += st.contains(QStringLiteral("rv_guest"), Qt::CaseInsensitive) ? 1 : 0;
        return n;
    };
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "typed");
        auto &f = open<booking::FmSeat>({});
        QLineEdit *tel = f.field(QStringLiteral("txtTel"));
        // A tap on the field brings the number pad, which writes the whole number at once.
        rv::test::FakeKeypads::instance().enter(QStringLiteral("0912345678"));
        data::gCN().clearTrace();
        QTest::mouseClick(tel, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tel->text().isEmpty(); }, 10 * board::kGuestHintPauseMs));
        rv::test::FakeKeypads::instance().takePrompts();
        EXPECT_EQ(guestReads(), 0) << "not read before the number rests";
        if (confirm) {
            QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
            EXPECT_EQ(guestReads(), 0) << "the tap on 確定 does not wait for the guest";
            if (!f.isVisible()) {
                QTest::qWait(2 * board::kGuestHintPauseMs);
                EXPECT_EQ(guestReads(), 0) << "a closed dialog reads no guest";
                continue;
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.statusText().isEmpty(); }, 10 * board::kGuestHintPauseMs));
        EXPECT_EQ(f.statusText(), QStringLiteral("客人：VIP；過敏:堅果"));
        EXPECT_EQ(guestReads(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, GuestHint, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
