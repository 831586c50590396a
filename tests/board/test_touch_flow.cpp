// A host with only a touch screen: a booking, its edit, a move, a join and a release done with
// mouse clicks alone (no key event at all) on the real board, the real booking dialog and the
// real table-change dialog. The pads and lists the taps open answer as scripted.
#include "board/change_tbl_form.h"
#include "board_fixture.h"
#include "booking/date_picker_form.h"
#include "booking/seat_form.h"
#include "support/fake_change_tbl.h"
#include "support/fake_keypad.h"
#include "support/fake_name_pad.h"
#include "support/fake_picker.h"
#include "support/fake_seat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;

class TouchFlow : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        data::DV().gsUFlag = QStringLiteral("Y");
        app::DialogRegistry::install<booking::IFmSeat>(&m_seat);
        app::DialogRegistry::install<board::IFmChangeTbl>(&m_change);
    }
    void TearDown() override
    {
        // The scripted dialogs back in the registry (they are on the fakes' list already).
        app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance());
        app::DialogRegistry::install<board::IFmChangeTbl>(&FakeChangeTbl::instance());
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
    void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void tapTable(int g, const QString &tblName)
    {
        const int row = rowOf(g, tblName);
        ASSERT_GE(row, 1) << tblName.toStdString();
        QTest::mouseClick(grid(g).viewport(), Qt::LeftButton, {},
                          grid(g).visualRect(grid(g).model()->index(row, FmRV::ColTblName)).center());
        QCoreApplication::processEvents();
    }
    QPushButton *button(const char *name) { return form().findChild<QPushButton *>(QLatin1String(name)); }
    // Taps a board button whose command opens a modal dialog, and works the dialog by taps once
    // it is on the screen.
    void tapInto(const char *name, QWidget &dialog, const std::function<void()> &steps)
    {
        bool ran = false;
        auto *poll = new QTimer(&form());
        QObject::connect(poll, &QTimer::timeout, &form(), [&, poll] {
            if (!dialog.isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            ran = true;
            steps();
        });
        poll->start(10);
        tap(button(name));
        EXPECT_TRUE(ran) << name << ": the dialog never showed";
        if (!ran)
            delete poll;
    }
    QLineEdit *seatField(const char *name) { return m_seat.field(QLatin1String(name)); }
    QString bookedOn(const QString &tblName, const char *column)
    {
        return scalar(QStringLiteral("Select %1 From TblBook Where TblName = '%2' And Status = '1'")
                          .arg(QLatin1String(column), tblName));
    }

    booking::FmSeat m_seat;
    board::FmChangeTbl m_change;
};

TEST_P(TouchFlow, BookEditMoveJoinAndReleaseWithTapsAlone)
{
    show();
    auto &namePad = FakeNamePad::instance();
    auto &keypads = FakeKeypads::instance();

    // Booking: a tap on the free table, on 訂位, then on each field and 確定.
    tapTable(0, QStringLiteral("A3"));
    namePad.enter(QStringLiteral("陳先生"));
    keypads.enter(QStringLiteral("4"));
    keypads.enter(QStringLiteral("1900"));
    tapInto("cmdBook", m_seat, [&] {
        tap(seatField("txtCustName"));
        tap(seatField("txtCustCnt"));
        tap(seatField("txtBookTime"));
        tap(m_seat.findChild<QPushButton *>(QStringLiteral("cmdOK")));
    });
    EXPECT_EQ(namePad.takePrompts().size(), 1);
    EXPECT_EQ(keypads.takePrompts().size(), 2);
    EXPECT_EQ(bookedOn(QStringLiteral("A3"), "CustName"), QStringLiteral("陳先生"));
    EXPECT_EQ(bookedOn(QStringLiteral("A3"), "BookCust").toInt(), 4);
    EXPECT_EQ(bookedOn(QStringLiteral("A3"), "BookTime"), QStringLiteral("19:00"));
    const QString bookNo = bookedOn(QStringLiteral("A3"), "BookNo");
    ASSERT_FALSE(bookNo.isEmpty());

    // Edit: the count corrected on the keypad.
    tapTable(0, QStringLiteral("A3"));
    keypads.enter(QStringLiteral("5"));
    tapInto("cmdUpdate", m_seat, [&] {
        tap(seatField("txtCustCnt"));
        tap(m_seat.findChild<QPushButton *>(QStringLiteral("cmdOK")));
    });
    EXPECT_EQ(keypads.takePrompts().size(), 1);
    EXPECT_EQ(bookedOn(QStringLiteral("A3"), "BookCust").toInt(), 5);

    // Move: the new table picked from the free ones.
    tapTable(0, QStringLiteral("A3"));
    pickers().pickF2(QStringLiteral("C1"), QStringLiteral("2 人"));
    dialogs().answer(-1);
    tapInto("cmdChangeTbl", m_change, [&] {
        EXPECT_EQ(m_change.txtCustCnt().text(), QStringLiteral("5")) << "the party booked, not yet seated";
        tap(&m_change.txtNewTbl(0));
        tap(&m_change.cmdOK());
    });
    EXPECT_EQ(pickers().takeCalls().size(), 1);
    dialogs().takePrompts();
    EXPECT_EQ(bookedOn(QStringLiteral("C1"), "BookNo"), bookNo);
    EXPECT_EQ(bookedOn(QStringLiteral("A3"), "BookNo"), QString());

    // Join: a tap marks the booked table and the free one, then 併桌.
    tapTable(2, QStringLiteral("C1"));
    tapTable(3, QStringLiteral("D1"));
    dialogs().answer(-1);
    tap(button("cmdJoinTbl"));
    const auto joined = dialogs().takePrompts();
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_EQ(bookedOn(QStringLiteral("D1"), "BookNo"), bookNo) << joined.first().text.toStdString();

    // Release: the joined table tapped, then 拆桌.
    form().ClearCurrentRow();
    tapTable(3, QStringLiteral("D1"));
    dialogs().answer(-1);
    tap(button("cmdSplitTbl"));
    const auto released = dialogs().takePrompts();
    ASSERT_FALSE(released.isEmpty());
    EXPECT_EQ(bookedOn(QStringLiteral("D1"), "BookNo"), QString()) << released.first().text.toStdString();
    EXPECT_EQ(bookedOn(QStringLiteral("C1"), "BookNo"), bookNo);
}

// The ● before a booking is explained in the status strip, in the words the host gave the flag.
TEST_P(TouchFlow, TheMarkHasALegendInTheHostsWords)
{
    auto &f = show();
    auto *legend = f.findChild<QLabel *>(QStringLiteral("lblLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->text(), QStringLiteral("● 特殊時段的訂位"));
    booking::SaveBoardSetting(platform::settings::TFlag, QStringLiteral("母親節套餐"));
    f.hide();
    f.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(legend->text(), QStringLiteral("● 母親節套餐"));
}

INSTANTIATE_TEST_SUITE_P(Db, TouchFlow, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
