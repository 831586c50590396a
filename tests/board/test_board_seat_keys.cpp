// The booking dialog of both layouts opened from the board by F2 and worked by real keys to the
// focused widget: what Esc or 取消 does with typed fields, and the booking time and guest count as
// a host types them, stored on each database.
#include "board_fixture.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "data/dialect_sql.h"
#include "widgets/status_panel.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;

const QString kKept = QStringLiteral("剛才輸入的訂位資料已保留，按F2即可帶回");

class BoardSeatKeys : public BoardTest {
protected:
    void TearDown() override
    {
        app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance());
        app::DialogRegistry::install<booking::IFmSeatZAVQ>(&FakeSeat::instance());
        BoardTest::TearDown();
        m_dialog.reset();
    }
    // The real dialog of one layout in the registry, and the board on the screen, active.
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
        EXPECT_EQ(QApplication::focusWidget(), &grid(0));
        return f;
    }
    booking::SeatFormBase &dialog() { return *m_dialog; }
    QLineEdit *field(const char *name) { return m_dialog->field(QLatin1String(name)); }
    static QWidget *focused() { return QApplication::focusWidget(); }
    static void press(Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString &text = QString())
    {
        ASSERT_NE(focused(), nullptr);
        QTest::sendKeyEvent(QTest::Click, focused(), k, text, mods);
        QCoreApplication::processEvents();
    }
    // Each character as its own key, as an IME hands them over.
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            press(digit ? static_cast<Qt::Key>(Qt::Key_0 + (c.unicode() - '0')) : Qt::Key_unknown, {}, QString(c));
        }
    }
    // F2 on the marked table; `operate` runs once the dialog is up with the keys. A dialog the
    // test leaves open is closed.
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
            operate();
            if (m_dialog->isVisible())
                m_dialog->reject();
        });
        poll->start();
        press(Qt::Key_F2);
        EXPECT_TRUE(ran) << "the booking dialog opened";
        form().Timer1().stop();
    }
    // Ctrl+Enter (no telephone is typed, so the site layout has no member to offer).
    static void confirm() { press(Qt::Key_Return, Qt::ControlModifier); }
    QString stored()
    {
        return scalar(QStringLiteral("Select CustName || '|' || BookCust || '|' || BookTime From TblBook Where TblName = 'A1'"));
    }

    std::unique_ptr<booking::SeatFormBase> m_dialog;
};

// Esc or 取消 after typing keeps what was typed, as a refused 確定 does: the status line says
// so and the next F2 brings it back to be confirmed; a dialog closed untouched leaves nothing
// behind, and a draft brought back and closed untouched is let go.
TEST_P(BoardSeatKeys, EscOrCancelAfterTypingKeepsTheTypingForTheNextF2)
{
    const struct { const char *layout; bool site; bool escape; } cases[] = {
        {"fmSeat Esc", false, true},
        {"fmSeat 取消", false, false},
        {"fmSeat_ZAVQ Esc", true, true},
        {"fmSeat_ZAVQ 取消", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        exec(QStringLiteral("Delete From TblBook"));
        auto &f = showWith(c.site);
        const auto closeUnconfirmed = [&] {
            if (c.escape)
                press(Qt::Key_Escape);
            else
                QTest::mouseClick(m_dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_FALSE(m_dialog->isVisible());
        };

        // Untouched: closes as ever.
        bookByKeys(closeUnconfirmed);
        EXPECT_NE(f.elaMsg().Caption(), kKept);

        bookByKeys([&] {
            ASSERT_EQ(focused(), field("txtCustName"));
            type(QStringLiteral("王"));
            press(Qt::Key_Return);
            type(QStringLiteral("4"));
            press(Qt::Key_Return);
            type(QStringLiteral("1930"));
            closeUnconfirmed();
        });
        EXPECT_EQ(f.elaMsg().Caption(), kKept);
        EXPECT_EQ(scalar(QStringLiteral("Select count(*) From TblBook")), QStringLiteral("0"));

        bookByKeys([&] {
            EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("王"));
            EXPECT_EQ(field("txtCustCnt")->text(), QStringLiteral("4"));
            EXPECT_EQ(field("txtBookTime")->text(), QStringLiteral("1930"));
            confirm();
            EXPECT_FALSE(m_dialog->isVisible()) << dialog().statusText().toStdString();
        });
        EXPECT_EQ(stored(), QStringLiteral("王|4|19:30"));

        // A draft brought back and closed as it came is kept again, and says so each time;
        // emptied by the host, it is let go.
        exec(QStringLiteral("Delete From TblBook"));
        f.QryData();
        bookByKeys([&] {
            type(QStringLiteral("林"));
            closeUnconfirmed();
        });
        for (int again = 0; again < 2; ++again) {
            data::DispElaMsg(f.elaMsg(), QString(), 0);
            bookByKeys([&] {
                EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("林"));
                closeUnconfirmed();
            });
            EXPECT_EQ(f.elaMsg().Caption(), kKept) << again;
        }
        bookByKeys([&] {
            EXPECT_EQ(field("txtCustName")->text(), QStringLiteral("林"));
            ASSERT_EQ(focused(), field("txtCustName"));
            press(Qt::Key_End);
            press(Qt::Key_Backspace);
            closeUnconfirmed();
        });
        EXPECT_NE(f.elaMsg().Caption(), kKept);
        bookByKeys([&] {
            EXPECT_EQ(field("txtCustName")->text(), QString());
            closeUnconfirmed();
        });
    }
}

// The time as the board writes it and as four digits are one time, in the digits of an IME too;
// a guest count after an ideographic blank is that count, never 0. A wrong time says what is
// wanted and is corrected in place.
TEST_P(BoardSeatKeys, TimeAndCountAsAHostTypesThemAreStored)
{
    const QString wanted = QStringLiteral("請輸入四碼時間，例如 1930");
    const struct { QString count, time; QString refusal; QString stored; } cases[] = {
        {QStringLiteral("4"), QStringLiteral("2000"), QString(), QStringLiteral("王|4|20:00")},
        {QStringLiteral("4"), QStringLiteral("20:00"), QString(), QStringLiteral("王|4|20:00")},
        {QStringLiteral("\u300012"), QStringLiteral("1930"), QString(), QStringLiteral("王|12|19:30")},
        {QStringLiteral("１２"), QStringLiteral("２０：００"), QString(), QStringLiteral("王|12|20:00")},
        {QStringLiteral("4"), QStringLiteral("2500"), wanted, QStringLiteral("王|4|19:00")},
        {QStringLiteral("4"), QStringLiteral("20:0"), wanted, QStringLiteral("王|4|19:00")},
    };
    // Twelve guests fit the table here: the warning for more guests than seats is not this test's.
    exec(QStringLiteral("Update TblInfo Set TblSeat = 12 Where TblName = 'A1'"));
    for (const bool site : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE((site ? "fmSeat_ZAVQ " : "fmSeat ") + c.count.toStdString() + " " + c.time.toStdString());
            exec(QStringLiteral("Delete From TblBook"));
            showWith(site);
            bookByKeys([&] {
                type(QStringLiteral("王"));
                press(Qt::Key_Return);
                type(c.count);
                press(Qt::Key_Return);
                ASSERT_EQ(focused(), field("txtBookTime")) << "the count was taken";
                type(c.time);
                EXPECT_EQ(field("txtBookTime")->text(), c.time) << "the box takes every key";
                if (c.refusal.isEmpty()) {
                    EXPECT_NE(focused(), field("txtBookTime")) << "a whole time moves on";
                    confirm();
                    EXPECT_FALSE(m_dialog->isVisible()) << dialog().statusText().toStdString();
                    return;
                }
                EXPECT_EQ(focused(), field("txtBookTime")) << "a wrong time does not move on";
                press(Qt::Key_Return);
                EXPECT_EQ(dialog().statusText(), c.refusal);
                press(Qt::Key_Return, Qt::ControlModifier);
                EXPECT_TRUE(m_dialog->isVisible()) << "確定 refuses it";
                EXPECT_EQ(focused(), field("txtBookTime"));
                EXPECT_EQ(dialog().statusText(), c.refusal);
                type(QStringLiteral("1900"));
                confirm();
                EXPECT_FALSE(m_dialog->isVisible()) << dialog().statusText().toStdString();
            });
            EXPECT_EQ(stored(), c.stored);
        }
    }
}

// With the INI's "DateSep=." the date box shows 2026.03.05 and the board still works on that
// day: its bookings show, and a booking typed there is written for it.
TEST_P(BoardSeatKeys, ADateShownWithTheIniSeparatorIsTheBoardDate)
{
    app::G().gsDateSep = QStringLiteral(".");
    addRow(QStringLiteral("S-1"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("林"), 2, 0);
    auto &f = showWith(false);
    EXPECT_EQ(f.txtDate().text(), QStringLiteral("2026.03.05"));
    EXPECT_EQ(f.boardDate(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColName), QStringLiteral("林"));
    bookByKeys([&] {
        type(QStringLiteral("王"));
        confirm();
        EXPECT_FALSE(m_dialog->isVisible()) << dialog().statusText().toStdString();
    });
    EXPECT_EQ(scalar(QStringLiteral("Select count(*) From TblBook Where TblName = 'A1' And ")
                     + data::sql::DateIs(data::gCN().dialect(), QStringLiteral("OPDate"), QDate(2026, 3, 5))),
              QStringLiteral("1"));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王"));
}

INSTANTIATE_TEST_SUITE_P(Db, BoardSeatKeys, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
