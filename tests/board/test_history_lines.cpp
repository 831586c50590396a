// The history a host reads for a booking on two tables: each command of the board is one line,
// an edit names both tables once, a change of tables reads "A1,A2 → C1", and the window shows
// every line whole.
#include "booking/booking_history.h"
#include "booking/history_window.h"
#include "move_fixture.h"
#include "support/fake_seat.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

namespace rv::test {
namespace {

class HistoryLines : public MoveTest {
protected:
    QStringList lines(const QString &bookNo)
    {
        QStringList out;
        for (const booking::HistoryEntry &e : booking::BookingHistory(data::gCN(), bookNo))
            out << booking::HistoryLine(e).mid(12);   // without "MM/DD HH:mm "
        return out;
    }
};

TEST_P(HistoryLines, AnEditAndAMoveOfATwoTableBookingReadAsOneLineEach)
{
    app::G().gsPOSID = QStringLiteral("WS01");
    app::G().gsUserID = QStringLiteral("U01");
    const int seeded = static_cast<int>(lines(kWang).size());
    open();

    // The guests of Wang's booking on A1 and A2 go from 6 to 8.
    click(at("A1"));
    booking::SeatValues typed;
    typed.pvCustName = QStringLiteral("王小明");
    typed.pvBookTime = QStringLiteral("1830");
    typed.pvTel = QStringLiteral("0912345678");
    typed.pvBookCust = QStringLiteral("8");
    FakeSeat::instance().confirm(typed);
    form().cmdUpdate_Click();
    FakeSeat::instance().takeOpenings();
    ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookCust = 8")).toInt(), 2);

    // Then the booking moves from A1 and A2 to C1.
    click(at("A1"));
    changeTbl().ok({QStringLiteral("C1")});
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    ASSERT_EQ(rows(kWang), QStringList{QStringLiteral("C1/2/1")});

    const QStringList got = lines(kWang);
    ASSERT_EQ(got.size(), seeded + 2) << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(got.at(0), QStringLiteral("WS01 U01 改桌 桌 A1,A2 → C1"));
    EXPECT_EQ(got.at(1), QStringLiteral("WS01 U01 修改 A1,A2: 人數 6 → 8"));

    // Two moves by the same host in a row stay two lines.
    click(at("C1"));
    changeTbl().ok({QStringLiteral("A3"), QStringLiteral("D1")});
    dialogs().answer(-1);
    form().cmdChangeTbl_Click();
    changeTbl().takeOpenings();
    dialogs().takePrompts();
    const QStringList after = lines(kWang);
    ASSERT_EQ(after.size(), seeded + 3) << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.at(0), QStringLiteral("WS01 U01 改桌 桌 C1 → A3,D1"));
    EXPECT_EQ(after.at(1), QStringLiteral("WS01 U01 改桌 桌 A1,A2 → C1"));
}

// A line longer than the window was wide is shown whole: the window widens within the screen and
// wraps what the screen cannot hold.
TEST_P(HistoryLines, TheWindowShowsEveryLineWhole)
{
    app::G().gsPOSID = QStringLiteral("WS01");
    app::G().gsUserID = QStringLiteral("U01");
    const QString remarks[] = {QStringLiteral("生日 蛋糕 先冰 靠窗 不要 香菜 兩位 長輩 輪椅 進出 甜點 後上"),
                               QString(12, QChar(0x7E3D)) + QStringLiteral(" ") + QString(60, QChar(0x9577))};
    for (const QString &remark : remarks) {
        SCOPED_TRACE(remark.toStdString());
        {
            data::Transaction tx(data::gCN(), QStringLiteral("修改"));
            exec(QStringLiteral("Update TblBook Set Remark = '") + remark + QStringLiteral("' Where BookNo = '") + kWang
                 + QStringLiteral("'"));
            tx.commit();
        }
        booking::HistoryWindow w;
        w.showBooking(kWang, kWang);
        QCoreApplication::processEvents();
        QListWidget &list = w.lstHistory();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(w.frameGeometry().width(), screen.width());
        EXPECT_LE(w.frameGeometry().height(), screen.height());
        const QFontMetrics fm(list.font());
        bool sawRemark = false;
        for (int i = 0; i < list.count(); ++i) {
            const QListWidgetItem *item = list.item(i);
            sawRemark = sawRemark || item->text().contains(remark);
            const QRect shown = list.visualItemRect(item);
            EXPECT_LE(shown.right(), list.viewport()->width()) << item->text().toStdString();
            // High enough for the words at that width.
            const QRect needed = fm.boundingRect(QRect(0, 0, shown.width() - 8, 100000), Qt::TextWordWrap, item->text());
            EXPECT_GE(shown.height(), needed.height()) << item->text().toStdString();
        }
        EXPECT_TRUE(sawRemark);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, HistoryLines, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
