// Every window a host meets, on the screens front desks have: it opens inside the screen, every
// control in it can be reached there, and (from 1024×768 on) every control a finger taps is at
// least widgets::kTouchTarget high. Each case runs on its own offscreen screen of the size its
// name gives (see the test main).
#include "board/change_tbl_form.h"
#include "board_fixture.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/suite_db.h"
#include "dialogs/keypad_form.h"
#include "dialogs/message_form.h"
#include "dialogs/name_pad_form.h"
#include "dialogs/picker_form.h"
#include "support/test_util.h"
#include "widgets/grid.h"
#include "widgets/touch.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace rv;

namespace {

struct Screen {
    int width;
    int height;
};

std::string ScreenName(const ::testing::TestParamInfo<Screen> &info)
{
    return "Screen" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// A name a failure can be looked up by: the control's name, else its text, else its class.
QString Named(const QWidget *w)
{
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    const QString name = w->objectName();
    QString out = name.isEmpty() ? QStringLiteral("(%1)").arg(QLatin1String(w->metaObject()->className())) : name;
    if (!text.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(text);
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->isWindow())
            return p->objectName() + QLatin1Char('/') + out;
    return out;
}

// Whether the host can tap it: a button, check box, tab, entry field that takes the focus.
bool Tapped(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QTabBar *>(w))
        return true;
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->focusPolicy() != Qt::NoFocus; // a read-only box is tapped to open its picker
    return false;
}

// What is wrong with a window on this screen, one line a control.
QStringList Problems(QWidget *window, bool targets)
{
    QStringList out;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    if (!room.contains(window->frameGeometry()))
        out << QStringLiteral("%1: window %2,%3 %4x%5 outside the screen")
                   .arg(Named(window))
                   .arg(window->frameGeometry().x())
                   .arg(window->frameGeometry().y())
                   .arg(window->frameGeometry().width())
                   .arg(window->frameGeometry().height());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        // A control inside a scroll area is reached by scrolling: its area must be in sight.
        QWidget *shown = w;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p); area && area->viewport()->isAncestorOf(w))
                shown = area;
        const QRect at(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        const bool bar = qobject_cast<QScrollBar *>(w) != nullptr;
        if (!Tapped(w) && !bar)
            continue;
        if (!room.contains(at))
            out << QStringLiteral("%1: at %2,%3 %4x%5, off the screen")
                       .arg(Named(w))
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height());
        if (!targets)
            continue;
        const int thickness = bar ? std::min(w->width(), w->height()) : w->height();
        if (thickness < widgets::kTouchTarget)
            out << QStringLiteral("%1: %2 px, under a fingertip").arg(Named(w)).arg(thickness);
    }
    // No control covers another: a squeezed row of them overlaps rather than leaving the screen.
    QList<QWidget *> taps;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->window() == window && Tapped(w) && !qobject_cast<QTabBar *>(w))
            taps << w;
    for (qsizetype i = 0; i < taps.size(); ++i)
        for (qsizetype j = i + 1; j < taps.size(); ++j) {
            // What is in sight of each: a control scrolled out of its area covers nothing.
            const QRect a = taps[i]->visibleRegion().boundingRect().translated(taps[i]->mapToGlobal(QPoint(0, 0)));
            const QRect b = taps[j]->visibleRegion().boundingRect().translated(taps[j]->mapToGlobal(QPoint(0, 0)));
            if (a.intersects(b) && !taps[i]->isAncestorOf(taps[j]) && !taps[j]->isAncestorOf(taps[i]))
                out << QStringLiteral("%1 and %2 overlap").arg(Named(taps[i]), Named(taps[j]));
        }
    // The rows of a list a host picks from.
    for (auto *grid : window->findChildren<data::FlexGrid *>()) {
        if (!grid->isVisible() || !targets)
            continue;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (!grid->isRowHidden(r) && grid->rowHeight(r) < widgets::kTouchTarget) {
                out << QStringLiteral("%1: row %2 is %3 px").arg(Named(grid)).arg(r).arg(grid->rowHeight(r));
                break;
            }
    }
    return out;
}

class TouchScreens : public rv::test::RvTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override
    {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        if (screen != QSize(GetParam().width, GetParam().height))
            GTEST_SKIP() << "runs on its own " << GetParam().width << "x" << GetParam().height << " screen";
        m_db = std::make_unique<rv::test::SuiteDb>("sqlite");
        for (int i = 1; i <= 30; ++i)
            data::gCN().Execute(
                QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVSEAT', '%1', '片語%2')")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(i));
    }
    void TearDown() override
    {
        m_db.reset();
        RvTest::TearDown();
    }
    bool targets() const { return GetParam().width >= 1024; }
    // Shows a window as its opening does, lets the queued placing run and checks it; a picture
    // of it goes to RV_TOUCH_SHOTS when that names a folder.
    void check(QWidget &window, const char *what)
    {
        SCOPED_TRACE(what);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (const QString dir = qEnvironmentVariable("RV_TOUCH_SHOTS"); !dir.isEmpty())
            window.grab().save(QDir(dir).filePath(QStringLiteral("touch-%1-%2x%3.png")
                                                      .arg(QLatin1String(what))
                                                      .arg(GetParam().width)
                                                      .arg(GetParam().height)));
        if (qEnvironmentVariableIsSet("RV_TOUCH_DEBUG"))
            fprintf(stderr, "%s size %dx%d min %dx%d minHint %dx%d\n", what, window.width(), window.height(),
                    window.minimumWidth(), window.minimumHeight(), window.minimumSizeHint().width(),
                    window.minimumSizeHint().height());
        const QStringList problems = Problems(&window, targets());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        window.hide();
    }

    std::unique_ptr<rv::test::SuiteDb> m_db;
};

TEST_P(TouchScreens, TheBookingDialogsFit)
{
    booking::SeatValues v;
    v.pvCustName = QStringLiteral("陳志明");
    v.pvBookCust = QStringLiteral("5");
    v.pvTotalSeat = QStringLiteral("8");
    booking::FmSeat seat;
    seat.prepare(v);
    check(seat, "fmSeat");
    booking::FmSeatZAVQ site;
    site.prepare(v);
    check(site, "fmSeat_ZAVQ");
}

TEST_P(TouchScreens, TheKeypadsAndTheNamePadFit)
{
    dialogs::FrmNumKey num;
    num.prepareInput2(QStringLiteral("人數"), QStringLiteral("5"));
    check(num, "frmNumKey");
    dialogs::FrmANumKey letters;
    letters.prepareInput2(QStringLiteral("卡號"), QString());
    check(letters, "frmANumKey");
    dialogs::FrmNamePad names;
    names.prepare(QStringLiteral("陳"), QStringLiteral("訂位名稱(客戶)"),
                  {QStringLiteral("先生"), QStringLiteral("小姐")});
    check(names, "frmNamePad");
}

TEST_P(TouchScreens, TheMessagesAndPickListsFit)
{
    dialogs::FrmSure sure;
    sure.prepare(QStringLiteral("要取消 陳志明 的訂位(A01,A02)嗎?"), QStringLiteral("訊息視窗"), QStringLiteral("Y"),
                 nullptr, QStringLiteral("確定"), QStringLiteral("取消"), false, QString());
    check(sure, "frmSure");

    QList<QStringList> rows;
    for (int i = 1; i <= 25; ++i)
        rows << QStringList{QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("名稱%1").arg(i)};
    data::Recordset codes({"Code", "Dscp"}, rows);
    dialogs::FrmCombo combo;
    combo.LoadRST(codes);
    combo.Begin();
    check(combo, "frmCombo");
    data::Recordset codes2({"Code", "Dscp"}, rows);
    dialogs::FrmPickF2 pick;
    pick.Load(codes2);
    check(pick, "frmPickF2");
    data::Recordset codes3({"Code", "Dscp"}, rows);
    dialogs::FrmSelect select;
    ASSERT_TRUE(select.Load(codes3, QStringLiteral("代碼|說明")));
    check(select, "frmSelect");
}

TEST_P(TouchScreens, TheDatePickersHistoryAndTableChangeFit)
{
    booking::FrmFgDate calendar;
    calendar.prepare(QStringLiteral("2026/12/20"));
    check(calendar, "frmFgDate");
    booking::FmSelectTime period;
    period.prepare(false);
    check(period, "fmSelectTime");
    booking::HistoryWindow history;
    history.showBooking(QStringLiteral("B0001"), QStringLiteral("陳志明 A01"));
    check(history, "history");
    board::FmChangeTbl change;
    change.prepare(QStringLiteral("A01,A02"), QStringLiteral("B0001"), QStringLiteral("5"),
                   QStringLiteral("2026/12/20"), QStringLiteral("1"));
    check(change, "fmChangeTbl");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TouchScreens,
                         ::testing::Values(Screen{800, 600}, Screen{1024, 768}, Screen{1920, 1080}), ScreenName);

// The board itself, maximised as it runs, on each screen: every area, function button and the
// status strip's buttons in sight.
class BoardScreens : public rv::test::BoardTest {
protected:
    void checkBoard(int width, int height)
    {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        if (screen != QSize(width, height))
            GTEST_SKIP() << "runs on its own " << width << "x" << height << " screen";
        // Long names with both times on a holiday, the fullest rows a board shows.
        addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"),
               QStringLiteral("國際貿易股份有限公司尾牙"), 4, 4, QStringLiteral("19:15"));
        exec(QStringLiteral("Update TblBook Set SeatTime = '19:25'"));
        addRow(QStringLiteral("20260305-002"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"),
               QStringLiteral("林美華"), 8, 0, QStringLiteral("20:45"));
        board::FmRV &f = open(true);
        f.showMaximized();
        (void)QTest::qWaitForWindowExposed(&f);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (const QString dir = qEnvironmentVariable("RV_TOUCH_SHOTS"); !dir.isEmpty())
            f.grab().save(QDir(dir).filePath(QStringLiteral("touch-board-%1x%2.png").arg(width).arg(height)));
        QStringList problems = Problems(&f, width >= 1024);
        // Every time is shown whole ("19:1" is no time).
        for (int g = 0; g < board::FmRV::kAreaGrids; ++g) {
            const data::FlexGrid &area = grid(g);
            for (int r = 1; r < area.Rows(); ++r)
                for (const int c : {int(board::ColBookTime), int(board::ColSeatTime)})
                    if (const QString t = area.TextMatrix(r, c);
                        !t.isEmpty() && area.fontMetrics().horizontalAdvance(t) > area.columnWidth(c))
                        problems << QStringLiteral("%1: %2 clipped (%3 px column)")
                                        .arg(area.objectName(), t)
                                        .arg(area.columnWidth(c));
        }
        // The search's result rows, shown only while a search runs, are tapped too.
        if (auto *results = f.findChild<QTableView *>(QStringLiteral("lstSearch")); results && width >= 1024) {
            EXPECT_GE(results->verticalHeader()->defaultSectionSize(), widgets::kTouchTarget);
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // The list and settings tabs on the same screen.
        auto *tabs = f.findChild<QTabWidget *>(QStringLiteral("tabPage"));
        ASSERT_NE(tabs, nullptr);
        for (int t = 1; t < tabs->count(); ++t) {
            SCOPED_TRACE(tabs->tabText(t).toStdString());
            tabs->setCurrentIndex(t);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            if (const QString dir = qEnvironmentVariable("RV_TOUCH_SHOTS"); !dir.isEmpty())
                f.grab().save(
                    QDir(dir).filePath(QStringLiteral("touch-board-tab%1-%2x%3.png").arg(t).arg(width).arg(height)));
            const QStringList more = Problems(&f, width >= 1024);
            EXPECT_TRUE(more.isEmpty()) << more.join(QLatin1Char('\n')).toStdString();
        }
    }
};

TEST_P(BoardScreens, Screen800x600) { checkBoard(800, 600); }
TEST_P(BoardScreens, Screen1024x768) { checkBoard(1024, 768); }
TEST_P(BoardScreens, Screen1920x1080) { checkBoard(1920, 1080); }

INSTANTIATE_TEST_SUITE_P(Db, BoardScreens, ::testing::Values(std::string("sqlite")));

} // namespace
