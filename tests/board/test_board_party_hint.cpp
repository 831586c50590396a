// The booking dialog of both layouts opened from the board by F2 for a free table: the typed
// guest count proposes the best free tables at the typed booking time on the dialog's status
// line once it rests, or says why none fits; the proposal reads who holds the tables only then,
// and the booking stays on the table the host chose. Driven by real keys to the focused widget.
#include "board_fixture.h"
#include "board/party_hint.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "finder/combinations.h"
#include "schema/schema.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;

class BoardPartyHint : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        schema::Ensure(data::gCN());
    }
    void TearDown() override
    {
        app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance());
        app::DialogRegistry::install<booking::IFmSeatZAVQ>(&FakeSeat::instance());
        BoardTest::TearDown();
        m_dialog.reset();
    }
    FmRV &showWith(bool site)
    {
        app::G().gsCustApp = site ? QStringLiteral("ZAVQ") : QString();
        if (site) {
            auto *d = new booking::FmSeatZAVQ;
            app::DialogRegistry::install<booking::IFmSeatZAVQ>(d);
            m_dialog.reset(d);
        } else {
            auto *d = new booking::FmSeat;
            app::DialogRegistry::install<booking::IFmSeat>(d);
            m_dialog.reset(d);
        }
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    QLineEdit *field(const char *name) { return m_dialog->field(QLatin1String(name)); }
    static QWidget *focused() { return QApplication::focusWidget(); }
    static void press(Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString &text = QString())
    {
        ASSERT_NE(focused(), nullptr);
        QTest::sendKeyEvent(QTest::Click, focused(), k, text, mods);
        QCoreApplication::processEvents();
    }
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            press(digit ? static_cast<Qt::Key>(Qt::Key_0 + (c.unicode() - '0')) : Qt::Key_unknown, {}, QString(c));
        }
    }
    // A click into a field, the focus there, its text selected to be typed over.
    void into(const char *name)
    {
        QLineEdit *e = field(name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(focused(), e) << name;
        e->selectAll();
    }
    // F2 on the marked table; `operate` runs once the dialog is up with the keys.
    void bookByKeys(std::function<void()> operate)
    {
        bool ran = false;
        auto *poll = new QTimer(&form());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, operate, &ran, poll] {
            if (QApplication::activeModalWidget() != m_dialog.get() || QApplication::activeWindow() != m_dialog.get()
                || !focused())
                return;
            poll->stop();
            poll->deleteLater();
            ran = true;
            // The board's own clock stays out of the statements counted below.
            form().Timer1().stop();
            operate();
            if (m_dialog->isVisible())
                m_dialog->reject();
        });
        poll->start();
        press(Qt::Key_F2);
        EXPECT_TRUE(ran) << "the booking dialog opened";
        form().Timer1().stop();
    }
    QString status() const { return m_dialog->statusText(); }
    // Waits for the status line to change from `before`.
    bool settles(const QString &before)
    {
        return QTest::qWaitFor([&] { return status() != before; }, 10 * board::kPartyHintPauseMs);
    }
    std::unique_ptr<booking::SeatFormBase> m_dialog;
};

// Each count as typed over the last, the proposal it brings: the board's free tables, a joinable
// group, the next best once another workstation took a table of that group (read when the count
// rests, not from the painted board), and the reason for a party no table or group seats.
TEST_P(BoardPartyHint, TheTypedCountProposesTablesOnceItRests)
{
    finder::AddCombo(data::gCN(), finder::Combo{0, QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}});
    const struct {
        const char *count;
        const char *time;
        bool otherTakesA2; // just before the count is typed
        const char *proposal;
    } cases[] = {
        {"2", "", false, "建議：C1（2 位）"},
        {"6", "1930", false, "建議：A3（6 位）"},
        {"8", "1930", false, "建議：A1+A2（8 位）"},
        {"8", "1900", true, "建議：B1（10 位）"},
        {"11", "1900", false, "沒有可容納 11 位的桌位或併桌組合（最多 10 位）"},
    };
    for (const bool site : {false, true}) {
        SCOPED_TRACE(site ? "fmSeat_ZAVQ" : "fmSeat");
        exec(QStringLiteral("Delete From TblBook"));
        auto &f = showWith(site);
        bookByKeys([&] {
            auto &cn = data::gCN();
            for (const auto &c : cases) {
                SCOPED_TRACE(c.count);
                if (c.otherTakesA2) {
                    exec(QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, "
                                        "BookTime, Status, CustName, BookCust, CustTotal) Values (%1, 'W2-2', 1, 2, "
                                        "'A2', '2', '19:00', '1', '別台', 2, 0)")
                             .arg(app::QuotDate(QStringLiteral("2026/03/05"))));
                    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColBookNo), QString()) << "painted before";
                }
                into("txtBookTime");
                if (*c.time)
                    type(QString::fromUtf8(c.time));
                else
                    press(Qt::Key_Delete);
                const QString before = status();
                cn.clearTrace();
                into("txtCustCnt");
                type(QString::fromUtf8(c.count));
                EXPECT_EQ(cn.trace(), QStringList{}) << "nothing read per digit";
                ASSERT_TRUE(settles(before)) << "the proposal is shown";
                EXPECT_EQ(status(), QString::fromUtf8(c.proposal));
                EXPECT_EQ(cn.trace().size(), 2) << cn.trace().join(QLatin1Char('\n')).toStdString();
                if (const QString dir = qEnvironmentVariable("RV_SHOTS"); !dir.isEmpty())
                    m_dialog->grab().save(QDir(dir).filePath(
                        QStringLiteral("late46-%1-%2.png").arg(site ? QStringLiteral("site") : QStringLiteral("std"),
                                                               QLatin1String(c.count))));
            }
            // The same count and time again is not read again.
            cn.clearTrace();
            QTest::qWait(2 * board::kPartyHintPauseMs);
            EXPECT_EQ(cn.trace(), QStringList{});
        });
        exec(QStringLiteral("Delete From TblBook"));
        f.QryData();
    }
}

// The proposal only informs: the booking is written on the table the host marked, whatever was
// proposed; editing a booking proposes nothing.
TEST_P(BoardPartyHint, TheBookingKeepsTheHostsTableAndAnEditProposesNothing)
{
    auto &f = showWith(false);
    bookByKeys([&] {
        into("txtCustName");
        type(QStringLiteral("王"));
        into("txtCustCnt");
        type(QStringLiteral("2"));
        ASSERT_TRUE(settles(QString()));
        EXPECT_EQ(status(), QStringLiteral("建議：C1（2 位）"));
        into("txtBookTime");
        type(QStringLiteral("1900"));
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(m_dialog->isVisible()) << status().toStdString();
    });
    EXPECT_EQ(scalar(QStringLiteral("Select TblName || '|' || CustName || '|' || BookCust From TblBook")),
              QStringLiteral("A1|王|2"));
    f.QryData();

    // The same dialog opened on the booking to correct it: a changed count is not followed.
    ASSERT_FALSE(cell(0, QStringLiteral("A1"), FmRV::ColBookNo).isEmpty());
    bool ran = false;
    auto *poll = new QTimer(&f);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (QApplication::activeModalWidget() != m_dialog.get() || !focused())
            return;
        poll->stop();
        poll->deleteLater();
        ran = true;
        const QString before = status();
        into("txtCustCnt");
        type(QStringLiteral("6"));
        QTest::qWait(3 * board::kPartyHintPauseMs);
        EXPECT_FALSE(status().startsWith(QStringLiteral("建議"))) << status().toStdString();
        m_dialog->reject();
    });
    poll->start();
    f.cmdUpdate_Click();
    EXPECT_TRUE(ran) << "the edit opened the dialog";
}

INSTANTIATE_TEST_SUITE_P(Db, BoardPartyHint, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
