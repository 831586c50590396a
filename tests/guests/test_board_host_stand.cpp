// The host stand on the real board, driven as a host's hands drive it, by keys and by touch:
// the 候位 panel beside the area grids, the guest-notes marks, 未到, another workstation's change
// of the waitlist arriving live, and the board at 800×600. Screenshots go to the folder RV_SHOTS names, when it is set.
#include "../board/board_fixture.h"
#include "board/guest_stand.h"
#include "board/name_marks.h"
#include "board/waitlist_panel.h"
#include "booking/booking_history.h"
#include "data/suite_connection.h"
#include "guests/guest_notes.h"
#include "guests/no_show.h"
#include "support/fake_dialogs.h"
#include "widgets/status_panel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace rv;
using board::FmRV;
using rv::test::BoardTest;

namespace {

class BoardHostStand : public BoardTest {
protected:
    FmRV &show(int w = 1024, int h = 768)
    {
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, w, h);
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QCoreApplication::processEvents();
        return f;
    }
    board::WaitlistPanel &panel() { return *board::WaitlistPanelOf(form()); }
    template <typename T>
    T *child(const char *name)
    {
        return form().findChild<T *>(QString::fromLatin1(name));
    }
    QWidget *focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(k), mods);
        QCoreApplication::processEvents();
    }
    static void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void tap(QWidget *w, QPoint at = {})
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), 40) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        QCoreApplication::processEvents();
    }
    void tapButton(const char *name) { tap(child<QPushButton>(name)); }
    void tapRow(int g, const QString &tblName)
    {
        const QPoint p = grid(g).visualRect(grid(g).model()->index(rowOf(g, tblName), FmRV::ColTblName)).center();
        QTest::mouseClick(grid(g).viewport(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }
    void tapEntry(int i)
    {
        auto *list = child<QListWidget>("lstWait");
        tap(list->viewport(), list->visualItemRect(list->item(i)).center());
    }
    void shoot(const char *name)
    {
        QCoreApplication::processEvents();
        // Only when asked for (RV_SHOTS names a folder): a test keeps its files in its own home.
        if (const QString dir = qEnvironmentVariable("RV_SHOTS"); !dir.isEmpty())
            form().grab().save(QDir(dir).filePath(
                QStringLiteral("guests-%1-%2.png").arg(QLatin1String(name), QString::fromStdString(GetParam()))));
    }
    QString status() { return form().elaMsg().Caption(); }
};

// By keys: Alt+W opens the list at its first field, the party goes on it with Enter through the
// fields, the quote is proposed from the floor, and Alt+W then Enter books the party onto the
// table it is marked with; the board paints the booking there.
TEST_P(BoardHostStand, TheWaitlistByKeys)
{
    addRow(QStringLiteral("K-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王"), 4, 0);
    show();
    ASSERT_TRUE(panel().collapsed());
    EXPECT_FALSE(panel().isVisible()) << "folded, it takes nothing from the grids";
    key(Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(panel().isVisible());
    ASSERT_EQ(focused(), child<QLineEdit>("txtWaitName"));
    typeText(QStringLiteral("林先生"));
    key(Qt::Key_Return);
    QTest::keyClicks(focused(), QStringLiteral("0933111222"));
    key(Qt::Key_Return);
    QTest::keyClicks(focused(), QStringLiteral("2"));
    key(Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>("txtWaitQuote")->text(), QStringLiteral("0")) << "tables for two are free";
    key(Qt::Key_Return);
    ASSERT_EQ(panel().waiting().size(), 1);
    // The smallest free table that seats two: C1 (the third area).
    EXPECT_EQ(panel().marks(), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(child<QPushButton>("cmdWaitToggle")->text(), QStringLiteral("候位 (1)"));
    shoot("keys");
    key(Qt::Key_W, Qt::AltModifier);
    ASSERT_EQ(focused(), child<QListWidget>("lstWait"));
    key(Qt::Key_Return);
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColName), QStringLiteral("林先生"));
    EXPECT_EQ(status(), QStringLiteral("林先生 已帶位 C1"));
    EXPECT_TRUE(panel().waiting().isEmpty());
}

// By touch: the toggle in the command row opens the panel, taps on the fields and 加入候位 put
// two parties on the list, a tap on the second and 帶位 books it, 離開 takes the first off; the
// toggle folds it again.
TEST_P(BoardHostStand, TheWaitlistByTouch)
{
    show();
    tapButton("cmdWaitToggle");
    ASSERT_TRUE(panel().isVisible());
    for (const char *party : {"12", "4"}) {
        tap(child<QLineEdit>("txtWaitParty"));
        QTest::keyClicks(focused(), QString::fromLatin1(party));
        tapButton("cmdWaitAdd");
    }
    ASSERT_EQ(panel().waiting().size(), 2);
    EXPECT_EQ(panel().marks(), (QStringList{QString(), QStringLiteral("A1")})) << "no table seats twelve";
    EXPECT_EQ(panel().waiting().at(0).quoted, -1);
    shoot("touch");
    tapEntry(1);
    tapButton("cmdWaitSeat");
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookNo).isEmpty(), false);
    ASSERT_EQ(panel().waiting().size(), 1);
    tapEntry(0);
    tapButton("cmdWaitLeft");
    EXPECT_TRUE(panel().waiting().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("Select State From rv_waitlist Where Party = 12")), guests::wait_state::Left);
    tapButton("cmdWaitToggle");
    EXPECT_FALSE(panel().isVisible());
}

// A table that frees on the board marks the first waiting party it seats: here the only table
// for ten, freed by a cancel on this board.
TEST_P(BoardHostStand, ATableFreedByACancelMarksThePartyItSeats)
{
    addRow(QStringLiteral("B-10"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("公司聚餐"), 10, 0);
    show();
    tapButton("cmdWaitToggle");
    tap(child<QLineEdit>("txtWaitParty"));
    QTest::keyClicks(focused(), QStringLiteral("10"));
    tapButton("cmdWaitAdd");
    ASSERT_EQ(panel().marks(), QStringList{QString()}) << "no free table seats ten";
    tapRow(1, QStringLiteral("B1"));
    dialogs().answer(1);
    tapButton("cmdCancelBook");
    dialogs().takePrompts();
    ASSERT_TRUE(cell(1, QStringLiteral("B1"), FmRV::ColBookNo).isEmpty());
    EXPECT_EQ(panel().marks(), QStringList{QStringLiteral("B1")});
    EXPECT_TRUE(panel().lines().first().endsWith(QStringLiteral(" → B1"))) << panel().lines().first().toStdString();
}

// A booking row whose guest has standing notes carries a mark, its tip and the status line say
// what they are; 未到 (Alt+N, or a tap on its button) closes an overdue booking as a no-show
// after the host confirms, the history records 未到 and the period's count shows it; a booking
// not yet due is refused.
TEST_P(BoardHostStand, GuestMarksAndNoShows)
{
    guests::GuestNote n;
    n.tel = QStringLiteral("0912-345-678"); // the fixture's rows' telephone
    n.vip = true;
    n.allergy = QStringLiteral("花生");
    guests::SaveGuestNote(data::gCN(), n);
    addRow(QStringLiteral("N-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("遲到王"), 4, 0,
           QStringLiteral("17:30"));
    addRow(QStringLiteral("N-2"), 1, 2, QStringLiteral("A2"), QStringLiteral("4"), QStringLiteral("遲到李"), 2, 0,
           QStringLiteral("17:40"));
    addRow(QStringLiteral("F-1"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("晚到陳"), 2, 0,
           QStringLiteral("19:30"));
    show();
    const QVariant mark = grid(0).item(rowOf(0, QStringLiteral("A1")), FmRV::ColName)->data(Qt::DecorationRole);
    EXPECT_FALSE(mark.value<QIcon>().isNull()) << "the row of a guest with notes is marked";
    // The late minutes and the guest's dot share the name cell's picture, whichever was painted
    // last, and keep doing so across the board's next refresh.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        QTableWidgetItem &name = *grid(0).item(rowOf(0, QStringLiteral("A1")), FmRV::ColName);
        EXPECT_TRUE(board::NameMarks::guestDot(name));
        EXPECT_TRUE(board::NameMarks::clock(name).startsWith(QStringLiteral("遲"))) << board::NameMarks::clock(name).toStdString();
        const QList<QSize> sizes = name.icon().availableSizes();
        ASSERT_FALSE(sizes.isEmpty());
        EXPECT_GT(sizes.first().width(), 24) << "a dot alone: the minutes were wiped";
        form().QryData();
    }
    tapRow(0, QStringLiteral("A1"));
    EXPECT_TRUE(status().endsWith(QStringLiteral("客人：VIP；過敏:花生"))) << status().toStdString();
    const QPoint a1 =
        grid(0).visualRect(grid(0).model()->index(rowOf(0, QStringLiteral("A1")), FmRV::ColTblName)).center();
    QTest::mouseMove(grid(0).viewport(), a1 + QPoint(1, 0));
    QTest::mouseMove(grid(0).viewport(), a1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid(0).ToolTipText().contains(QStringLiteral("客人：VIP；過敏:花生")))
        << grid(0).ToolTipText().toStdString();
    shoot("marks");

    // By key: the marked table's booking, confirmed.
    dialogs().answer(1);
    key(Qt::Key_N, Qt::AltModifier);
    auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).text, QStringLiteral("要將 遲到王 的訂位(A1)記為未到嗎?"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'N-1'")), QStringLiteral("0"));
    EXPECT_EQ(booking::BookingHistory(data::gCN(), QStringLiteral("N-1")).first().kind, guests::kNoShowKind);
    EXPECT_TRUE(cell(0, QStringLiteral("A1"), FmRV::ColBookNo).isEmpty());

    // By touch: the button, on another overdue booking.
    tapRow(0, QStringLiteral("A2"));
    dialogs().answer(1);
    tapButton("cmdNoShow");
    dialogs().takePrompts();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'N-2'")), QStringLiteral("0"));
    EXPECT_EQ(panel().noShows(), 2);
    EXPECT_EQ(child<QPushButton>("cmdWaitToggle")->text(), QStringLiteral("候位 未到2"))
        << "in sight with the panel folded";
    tapButton("cmdWaitToggle");
    EXPECT_TRUE(child<QLabel>("lblWaitFigure")->text().contains(QStringLiteral("本時段未到 2 筆")));

    // Not due yet: refused, the rows stay.
    tapRow(0, QStringLiteral("A3"));
    dialogs().answer(1);
    tapButton("cmdNoShow");
    prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(1).text, QStringLiteral("尚未過訂位時間，不能記為未到"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'F-1'")), QStringLiteral("1"));
}

// Another workstation puts a party on the list: this board's panel shows it within a second,
// by the database's own change signal.
TEST_P(BoardHostStand, AnotherWorkstationsPartyArrivesLive)
{
    auto &f = show();
    tapButton("cmdWaitToggle");
    f.Timer1().start();
    data::Connection other;
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), other));
    data::SetDBType(&other, m_db->connString());
    guests::WaitEntry e;
    e.date = QStringLiteral("2026/03/05");
    e.term = QStringLiteral("2");
    e.party = 3;
    e.name = QStringLiteral("別台的客人");
    ASSERT_GT(guests::AddWaitEntry(other, e), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().waiting().size() == 1; }, 1000)) << "within a second";
    other.close();
    f.Timer1().stop();
}

// At 800×600 the board keeps its grids and every control of the host stand is a 40-pixel
// target, folded and open.
TEST_P(BoardHostStand, At800x600)
{
    show(800, 600);
    auto *toggle = child<QPushButton>("cmdWaitToggle");
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_GE(toggle->height(), 40);
    EXPECT_LE(toggle->mapTo(&form(), QPoint(toggle->width(), 0)).x(), form().width());
    shoot("800x600-folded");
    tap(toggle);
    for (const char *name :
         {"cmdWaitAdd", "cmdWaitSeat", "cmdWaitLeft", "cmdWaitRemove", "cmdWaitQuoteUp", "cmdWaitQuoteDown"}) {
        auto *b = child<QPushButton>(name);
        ASSERT_TRUE(b->isVisible()) << name;
        EXPECT_GE(b->height(), 40) << name;
        EXPECT_GE(b->width(), 40) << name;
        const QPoint right = b->mapTo(&form(), QPoint(b->width(), b->height()));
        EXPECT_LE(right.x(), form().width()) << name;
        EXPECT_LE(right.y(), form().height()) << name;
    }
    EXPECT_GT(grid(0).width(), 80) << "the grids keep room beside the open panel";
    EXPECT_TRUE(child<QPushButton>("cmdNoShow")->isVisible());
    shoot("800x600-open");
}

// A database where start-up could not make the host stand's tables (a login without the right
// to create them): the board runs as before, without the panel and without an error at its
// refreshes.
TEST_P(BoardHostStand, WithoutItsTablesTheBoardRunsWithoutIt)
{
    exec(QStringLiteral("Drop Table rv_waitlist"));
    exec(QStringLiteral("Drop Table rv_guest"));
    addRow(QStringLiteral("K-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王"), 4, 0);
    auto &f = show();
    f.QryData();
    EXPECT_FALSE(child<QPushButton>("cmdWaitToggle")->isVisible());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王"));
    // RvTest fails the test on any box left behind.
}

// The panel's writes are board commands: the board is held (its timer off, the link asked)
// before each write and given back after it, as for every command of the board.
TEST_P(BoardHostStand, ThePanelsWritesRunInTheBoardsCommandFrame)
{
    auto &f = show();
    tapButton("cmdWaitToggle");
    // When the board was switched off and on, by how far the statements had got.
    struct Held final : QObject {
        FmRV *form = nullptr;
        QList<QPair<bool, qsizetype>> changes;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == form && event->type() == QEvent::EnabledChange)
                changes << qMakePair(form->isEnabled(), data::gCN().trace().size());
            return false;
        }
    } held;
    held.form = &f;
    f.installEventFilter(&held);
    const auto addParty = [&] {
        tap(child<QLineEdit>("txtWaitParty"));
        QTest::keyClicks(focused(), QStringLiteral("2"));
        tapButton("cmdWaitAdd");
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        const char *write; // the statement that writes it
    };
    const Step steps[] = {
        {"add", addParty, "Insert Into rv_waitlist"},
        {"seat", [&] { tapEntry(0); tapButton("cmdWaitSeat"); }, "Update rv_waitlist"},
        {"add again", addParty, "Insert Into rv_waitlist"},
        {"quote", [&] { tapEntry(0); ASSERT_TRUE(panel().changeQuote(5)); }, "Update rv_waitlist Set QuotedMin"},
        {"left", [&] { tapEntry(0); tapButton("cmdWaitLeft"); }, "Update rv_waitlist Set State"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        held.changes.clear();
        data::gCN().clearTrace();
        step.act();
        const QStringList trace = data::gCN().trace();
        qsizetype at = -1;
        for (qsizetype i = 0; i < trace.size() && at < 0; ++i)
            if (trace.at(i).contains(QLatin1String(step.write), Qt::CaseInsensitive))
                at = i;
        ASSERT_GE(at, 0) << trace.join(QLatin1Char('\n')).toStdString();
        ASSERT_GE(held.changes.size(), 2) << "the board was not held";
        EXPECT_FALSE(held.changes.first().first);
        EXPECT_LE(held.changes.first().second, at) << "held before the write";
        EXPECT_TRUE(held.changes.last().first);
        EXPECT_GT(held.changes.last().second, at) << "given back after it";
        EXPECT_TRUE(f.isEnabled());
    }
    EXPECT_FALSE(cell(2, QStringLiteral("C1"), FmRV::ColBookNo).isEmpty()) << "the party was seated";
    EXPECT_TRUE(panel().waiting().isEmpty());
    f.removeEventFilter(&held);
}

// What the host stand adds to a board refresh: one statement for the waitlist and the period's
// no-show count, one for the notes of the guests on the board.
TEST_P(BoardHostStand, ARefreshReadsTheHostStandInTwoStatements)
{
    addRow(QStringLiteral("K-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王"), 4, 0);
    auto &f = show();
    f.QryData();
    data::gCN().clearTrace();
    f.QryData();
    QStringList ours;
    for (const QString &s : data::gCN().trace())
        if (s.contains(QStringLiteral("rv_waitlist")) || s.contains(QStringLiteral("rv_guest")))
            ours << s;
    EXPECT_EQ(ours.size(), 2) << ours.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, BoardHostStand, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
