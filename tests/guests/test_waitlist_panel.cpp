// The 候位 panel driven as a host's hands drive it, by keys and by touch, on both databases.
#include "board/waitlist_panel.h"
#include "data/recordset.h"
#include "guests/guest_notes.h"
#include "guests_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace rv;
using rv::test::GuestsTest;

namespace {

class WaitlistPanelTest : public GuestsTest {
protected:
    void SetUp() override
    {
        GuestsTest::SetUp();
        board::WaitlistPanel::Host host;
        host.date = [] { return QStringLiteral("2026/03/05"); };
        host.term = [] { return QStringLiteral("2"); };
        host.freeTables = [this] { return m_free; };
        host.refreshBoard = [this] { ++m_refreshes; };
        host.status = [this](const QString &t) { m_status << t; };
        host.turn = [](int p) { return p <= 2 ? 60 : 90; };
        m_panel = std::make_unique<board::WaitlistPanel>(host);
        m_panel->resize(280, 560);
        m_panel->show();
        QApplication::setActiveWindow(m_panel.get());
        m_panel->reload();
    }
    void TearDown() override
    {
        m_panel.reset();
        GuestsTest::TearDown();
    }
    template <typename T>
    T *child(const char *name)
    {
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }
    void tap(const char *name)
    {
        auto *b = child<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_GE(b->height(), 40) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Types into a field as the keys do: focus, then the text (Chinese through a key event's text).
    void type(const char *name, const QString &text)
    {
        auto *e = child<QLineEdit>(name);
        ASSERT_NE(e, nullptr) << name;
        QTest::mouseClick(e, Qt::LeftButton);
        ASSERT_TRUE(e->hasFocus()) << name;
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::KeyAction::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    QList<guests::FloorTable> m_free;
    int m_refreshes = 0;
    QStringList m_status;
    std::unique_ptr<board::WaitlistPanel> m_panel;
};

guests::FloorTable freeTable(const char *name, int seats)
{
    const booking::TableRef r = GuestsTest::ref(QString::fromLatin1(name));
    return {r.areaNo, r.tblNo, r.tblName, r.areaName, seats, 0, false};
}

// By keys only: the fields in order with Enter, the quote proposed from the floor when the
// party is typed, the guest's notes shown when the telephone is, Enter in the last field puts
// the party on the list; in the list Enter books the marked party, + changes a quote, Delete
// takes a party off.
TEST_P(WaitlistPanelTest, ByKeys)
{
    addRow(QStringLiteral("S1"), QStringLiteral("A1"), QStringLiteral("2"), 4, QStringLiteral("17:00"),
           QStringLiteral("17:10"));
    addRow(QStringLiteral("S2"), QStringLiteral("A2"), QStringLiteral("2"), 4, QStringLiteral("17:30"),
           QStringLiteral("17:30"));
    addRow(QStringLiteral("K1"), QStringLiteral("B1"), QStringLiteral("1"), 6, QStringLiteral("18:30"));
    guests::GuestNote n;
    n.tel = QStringLiteral("0933111222");
    n.allergy = QStringLiteral("蝦");
    guests::SaveGuestNote(data::gCN(), n);
    m_panel->reload();

    type("txtWaitName", QStringLiteral("林先生"));
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("txtWaitTel"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0933-111-222"));
    key(Qt::Key_Return);
    EXPECT_EQ(child<QLabel>("lblWaitGuest")->text(), QStringLiteral("過敏:蝦"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    key(Qt::Key_Return);
    // Every table for four is taken; A1's party sat down at 17:10 for 90 minutes: it frees first, in 40.
    EXPECT_EQ(child<QLineEdit>("txtWaitQuote")->text(), QStringLiteral("40"));
    key(Qt::Key_Return);
    ASSERT_EQ(m_panel->waiting().size(), 1);
    EXPECT_EQ(m_panel->lines(), QStringList{QStringLiteral("林先生 0933-111-222 4位 18:00 報40分 還有40分")});
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("txtWaitName")) << "ready for the next party";

    // Past its quote the line counts up in red, at the next second's tick.
    platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 45)));
    QTest::qWait(1100);
    EXPECT_EQ(m_panel->lines(), QStringList{QStringLiteral("林先生 0933-111-222 4位 18:00 報40分 超過5分")});
    EXPECT_EQ(m_panel->overdue(), QList<bool>{true});

    auto *list = child<QListWidget>("lstWait");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(list->hasFocus());
    key(Qt::Key_Plus);
    EXPECT_EQ(m_panel->waiting().first().quoted, 45);
    // No table frees: Enter books no one. Then A2's party leaves early (the POS clears it) and the
    // board paints it free: the party is marked, and Enter books it there.
    key(Qt::Key_Return);
    EXPECT_EQ(m_status.last(), QStringLiteral("目前沒有適合候位客人的空桌"));
    exec(QStringLiteral("Update TblBook Set Status = '', LeaveTime = '18:44' Where BookNo = 'S2'"));
    m_free = {freeTable("C1", 2), freeTable("A2", 4)};
    m_panel->remark();
    EXPECT_EQ(m_panel->marks(), QStringList{QStringLiteral("A2")});
    key(Qt::Key_Return);
    EXPECT_EQ(m_status.last(), QStringLiteral("林先生 已帶位 A2"));
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_TRUE(m_panel->waiting().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook Where CustName = '林先生'")), QStringLiteral("A2"));

    // Delete takes a party off as no longer waiting; Shift+Delete as left.
    guests::AddWaitEntry(data::gCN(), [] {
        guests::WaitEntry e;
        e.date = QStringLiteral("2026/03/05");
        e.term = QStringLiteral("2");
        e.party = 2;
        return e;
    }());
    m_panel->reload();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(m_panel->waiting().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select State From rv_waitlist Where CustName = '' Or CustName Is Null")),
              guests::wait_state::Left);
}

// By touch only: every control is a 40-pixel target; the party is put on the list with taps,
// the quote changed with +5 and -5, the marked party seated with 帶位, another removed with
// 取消候位, and the panel folds to its header and opens again.
TEST_P(WaitlistPanelTest, ByTouch)
{
    m_free = {freeTable("C1", 2)};
    m_panel->remark();
    type("txtWaitParty", QStringLiteral("2"));
    tap("cmdWaitAdd");
    type("txtWaitParty", QStringLiteral("6"));
    type("txtWaitQuote", QStringLiteral("20"));
    tap("cmdWaitAdd");
    ASSERT_EQ(m_panel->waiting().size(), 2);
    EXPECT_EQ(m_panel->waiting().at(0).quoted, 0) << "proposed: C1 is free";
    EXPECT_EQ(m_panel->waiting().at(1).quoted, 20) << "typed by the host";
    EXPECT_EQ(m_panel->marks(), (QStringList{QStringLiteral("C1"), QString()}));
    EXPECT_TRUE(m_panel->lines().at(0).endsWith(QStringLiteral(" → C1"))) << m_panel->lines().at(0).toStdString();
    QTest::mouseClick(child<QListWidget>("lstWait")->viewport(), Qt::LeftButton, {},
                      child<QListWidget>("lstWait")->visualItemRect(child<QListWidget>("lstWait")->item(1)).center());
    tap("cmdWaitQuoteUp");
    tap("cmdWaitQuoteUp");
    tap("cmdWaitQuoteDown");
    EXPECT_EQ(m_panel->waiting().at(1).quoted, 25);
    if (const QString dir = qEnvironmentVariable("RV_SHOTS"); !dir.isEmpty())
        m_panel->grab().save(QDir(dir).filePath(QStringLiteral("guests-panel.png")));
    tap("cmdWaitSeat");
    EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook")), QStringLiteral("C1"));
    ASSERT_EQ(m_panel->waiting().size(), 1);
    QTest::mouseClick(child<QListWidget>("lstWait")->viewport(), Qt::LeftButton, {},
                      child<QListWidget>("lstWait")->visualItemRect(child<QListWidget>("lstWait")->item(0)).center());
    tap("cmdWaitRemove");
    EXPECT_TRUE(m_panel->waiting().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select State From rv_waitlist Where Party = 6")), guests::wait_state::Removed);
    EXPECT_EQ(child<QLabel>("lblWaitFigure")->text(),
              QStringLiteral("候位入座 1 組：報 0 分，實 0 分\n本時段未到 0 筆"));

    tap("cmdWaitToggle");
    EXPECT_TRUE(m_panel->collapsed());
    EXPECT_FALSE(child<QWidget>("fraWaitBody")->isVisible());
    tap("cmdWaitToggle");
    EXPECT_FALSE(m_panel->collapsed());
}

// Another workstation's change reaches the panel at its next read: an entry it added shows,
// one it booked goes.
TEST_P(WaitlistPanelTest, AnotherWorkstationsChangesShowAtTheNextRead)
{
    guests::WaitEntry e;
    e.date = QStringLiteral("2026/03/05");
    e.term = QStringLiteral("2");
    e.party = 3;
    e.name = QStringLiteral("別台");
    const long long id = guests::AddWaitEntry(data::gCN(), e);
    m_panel->reload();
    ASSERT_EQ(m_panel->waiting().size(), 1);
    ASSERT_TRUE(guests::CloseWaitEntry(data::gCN(), id, true));
    // The panel still shows it; a tap on 帶位 finds it no longer waiting and reads again.
    m_free = {freeTable("A1", 4)};
    m_panel->remark();
    tap("cmdWaitSeat");
    EXPECT_EQ(m_status.last(), QStringLiteral("此候位已由其他工作站處理"));
    EXPECT_TRUE(m_panel->waiting().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Db, WaitlistPanelTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
