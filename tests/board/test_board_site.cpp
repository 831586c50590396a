/*
 * Books two tables through the real site booking dialog and reads back the rows written to
 * TblBook. The fixture puts a live dialog in the registry; the test marks the tables, schedules
 * the operator's input and then starts the booking, whose modal loop runs that input. The input
 * has to be scheduled first, since the booking call does not return while the dialog is up.
 */
#include "board_fixture.h"
#include "booking/seat_zavq_form.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace rv;
using booking::FmSeatZAVQ;
using rv::test::BoardTest;
using rv::test::FakeSeat;

namespace {

// The site edition's board with its own booking dialog in the registry.
class BoardSite : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        app::G().gsCustApp = QStringLiteral("ZAVQ");
        m_dialog = std::make_unique<FmSeatZAVQ>();
        app::DialogRegistry::install<booking::IFmSeatZAVQ>(m_dialog.get());
    }
    void TearDown() override
    {
        // The registry was given a bare pointer to the dialog m_dialog owns, so the fake goes back
        // in before the reset below destroys it.
        app::DialogRegistry::install<booking::IFmSeatZAVQ>(&FakeSeat::instance());
        BoardTest::TearDown();
        m_dialog.reset();
    }
    // Runs the operator's part once the site dialog is up in its modal loop.
    void whenDialogShows(std::function<void(FmSeatZAVQ &)> operate)
    {
        auto *poll = new QTimer(this_app());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, operate] {
            if (QApplication::activeModalWidget() != m_dialog.get() || !m_dialog->isVisible())
                return;
            // Stopped before the operator's part runs: click() processes events, and a timer still
            // going could fire again and start the input twice. deleteLater, because the timer is
            // still emitting its own signal here.
            poll->stop();
            poll->deleteLater();
            m_shown = true;
            operate(*m_dialog);
        });
        poll->start();
    }
    static QObject *this_app() { return QCoreApplication::instance(); }
    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<FmSeatZAVQ> m_dialog;
    // Stays false when the dialog never came up, in which case the checks inside the operator's
    // part never ran either.
    bool m_shown = false;
};

TEST_P(BoardSite, BookingWritesTheReasonTagsAndKindTheSiteDialogReturns)
{
    auto &f = open();
    EXPECT_EQ(f.bookingDialogName(), QStringLiteral("fmSeat_ZAVQ"));
    f.fgListTbl(0).setSelectedRow(rowOf(0, QStringLiteral("A1")), true);
    f.fgListTbl(0).setSelectedRow(rowOf(0, QStringLiteral("A2")), true);
    whenDialogShows([](FmSeatZAVQ &d) {
        // Both marked tables arrive in one field, each name with a trailing blank.
        EXPECT_EQ(d.field(QStringLiteral("txtTblList"))->text(), QStringLiteral("A1 ,A2 "));
        d.field(QStringLiteral("txtCustName"))->setText(QStringLiteral("林美華"));
        d.field(QStringLiteral("txtBookTime"))->setText(QStringLiteral("1900"));
        d.field(QStringLiteral("txtRemark"))->setText(QStringLiteral(" 靠窗 "));
        click(d.reasonBox(0));    // 生日
        click(d.reasonBox(2));    // 兒童椅
        click(d.kindOption(0));   // VIP
        click(d.findChild<QPushButton *>(QStringLiteral("cmdOK")));
    });
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_TRUE(m_shown) << "the site dialog was the one opened";

    auto rs = data::gCN().Open(QStringLiteral("Select TblName, CFlag, CustMark, Remark, CustName, BookTime, BookCust "
                                              "From TblBook Order by TblName"));
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cols;
        for (int i = 0; i < 7; ++i)
            cols << rs.value(i);
        rows << cols.join(QLatin1Char('|'));
    }
    // One booking gives a row per table with the same values: 1900 is stored as 19:00, the remark
    // loses its outer blanks, and the guest count left untyped becomes 0.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A1|BC|VIP|靠窗|林美華|19:00|0"),
                                 QStringLiteral("A2|BC|VIP|靠窗|林美華|19:00|0")}));
}

INSTANTIATE_TEST_SUITE_P(Db, BoardSite, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
