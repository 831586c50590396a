// The booking dialog, both layouts, with the host stand attached: the guest's notes and counts
// on its status line once the telephone is typed, and the request phrases added to 特殊事項 with
// a tap, driven by real keys and clicks.
#include "board/guest_hint.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "guests/guest_notes.h"
#include "guests_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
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
    EXPECT_EQ(f.statusText(), QStringLiteral("客人：VIP；過敏:堅果 ／ 來店 1 次，遲到 1 次"));
    EXPECT_NE(QApplication::focusWidget(), tel) << "Enter still moves on";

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
    EXPECT_EQ(f.statusText(), QStringLiteral("客人：VIP；過敏:堅果"));
    QLineEdit *remark = f.field(QStringLiteral("txtRemark"));
    ASSERT_NE(remark, nullptr);
    EXPECT_NE(remark->findChild<QAction *>(QStringLiteral("actRequestPhrases")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Db, GuestHint, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
