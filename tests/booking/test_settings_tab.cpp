// The board's settings tab: options, colours and flag captions stored at once and obeyed at once,
// on the real board.
#include "board/board_fixture.h"
#include "booking/date_picker_form.h"
#include "booking/seat_form.h"
#include "booking/settings_tab.h"
#include "platform/settings_store.h"
#include "rvsuite/demo.h"
#include "support/fake_color_dialog.h"
#include "support/test_util.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace rv {
namespace {

using board::FmRV;
using booking::SettingsTab;
using test::FakeColorDialog;
using test::FakeDatePickers;

QString stored(const char *key) { return booking::BoardSetting(QLatin1String(key)); }
void store(const char *key, const QString &v) { booking::SaveBoardSetting(QLatin1String(key), v); }

class SettingsTabTest : public test::BoardTest {
protected:
    SettingsTab &tab() { return form().settingsTab(); }
    QLineEdit &colourBox(const char *key) { return tab().colourBox(QLatin1String(key)); }
    FakeColorDialog &colours() { return FakeColorDialog::instance(); }

    // The board on a 1024x768 screen, the settings tab in front and the window active, so real
    // mouse and key events reach it.
    FmRV &showSettings()
    {
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.setGeometry(0, 0, 1024, 768);
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.tabPage().setCurrentIndex(2);
        QCoreApplication::processEvents();
        return f;
    }
    // Starts the board again on the same settings, as the next start of the program does.
    FmRV &restart()
    {
        m_form.reset();
        return open();
    }
    void doubleClick(QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Types a text into the focused field (keyClicks is Latin-1 only) and moves on with Tab.
    void typeAndLeave(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::KeyAction::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
};

// ---- an empty settings store -------------------------------------------------------------------

TEST_P(SettingsTabTest, DefaultsWithAnEmptySettingsStore)
{
    auto &f = showSettings();
    EXPECT_EQ(f.tabPage().tabText(2), QStringLiteral("設定"));
    // The page is the settings tab, within the scroll area a short screen needs.
    EXPECT_TRUE(f.tabPage().widget(2) == &tab() || f.tabPage().widget(2)->isAncestorOf(&tab()));

    // Only "進入時預設今日餐期" is shown, and no box is ticked.
    const struct {
        const char *name;
        const char *caption;
        bool shown;
    } options[] = {
        {"chkEnterToday", "進入時預設今日餐期", true},
        {"chkMsgDisplayTbl", "訊息列顯示入座桌數", false},
        {"chkGenCheck", "產生帳單", false},
    };
    for (const auto &o : options) {
        QCheckBox &c = tab().checkBox(QLatin1String(o.name));
        EXPECT_EQ(c.text(), QString::fromUtf8(o.caption));
        EXPECT_EQ(c.isVisible(), o.shown) << o.name;
        EXPECT_FALSE(c.isChecked()) << o.name;
    }

    // Every colour box, in the frame "設定顏色", shows its default.
    const auto *frame = tab().findChild<QGroupBox *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), QStringLiteral("設定顏色"));
    const struct {
        const char *key;
        const char *box;
        quint32 bgr;
    } defaults[] = {
        {"BookColor", "txtBookColor", 0xC0FFFF},           {"HolidayColor", "txtHolidayColor", 0xC0C0FF},
        {"NormalDayColor", "txtNormalDayColor", 0xFFC0C0}, {"SeatColor", "txtSeatColor", 0xFFFFFF},
        {"CheckColor", "txtCheckColor", 0xFFFFFF},         {"NotSeatColor", "txtNotSeatColor", 0xFFFFFF},
        {"ContinueColor", "txtContinueColor", 0xFFFFFF},   {"PayContinueColor", "txtPayContinueColor", 0xFFFFFF},
    };
    for (const auto &d : defaults) {
        QLineEdit &box = colourBox(d.key);
        EXPECT_EQ(box.objectName(), QLatin1String(d.box));
        EXPECT_TRUE(box.isVisible()) << d.box << ": a host tells every state apart";
        EXPECT_TRUE(frame->isAncestorOf(&box));
        EXPECT_EQ(tab().colourValue(QLatin1String(d.key)), d.bgr) << d.key;
        EXPECT_TRUE(box.styleSheet().contains(app::VbColor(d.bgr).name())) << d.key;
    }
    EXPECT_EQ(tab().colour(QStringLiteral("BookColor")), QColor(0xFF, 0xFF, 0xC0)) << "light yellow";
    EXPECT_EQ(f.vsElastic1().palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF)) << "a working day";

    // Flag captions are empty; the totals show three boxes and keep five hidden.
    EXPECT_EQ(tab().txtTFlag().text(), QString());
    EXPECT_EQ(tab().txtJFlag().text(), QString());
    const struct {
        const char *name;
        bool shown;
    } totals[] = {
        {"txtTotalTblSeat", true},      {"txtTotalCust", true},       {"txtTotalBookCust", true},
        {"txtTotalSeatCust", false},    {"txtTotalLeaveCust", false}, {"txtTotalCheckCust", false},
        {"txtTotalBookNotSeat", false}, {"txtTotalDayCust", false},
    };
    for (const auto &t : totals) {
        auto *box = tab().findChild<QLineEdit *>(QLatin1String(t.name));
        ASSERT_NE(box, nullptr) << t.name;
        EXPECT_EQ(box->isVisible(), t.shown) << t.name;
        EXPECT_TRUE(box->isReadOnly());
    }
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalTblSeat")), QString::number(f.totalSeats()))
        << "entering the tab shows the board's seats";
    EXPECT_EQ(f.fgCustList().TextMatrix(0, 0), QStringLiteral("名稱"));
    EXPECT_EQ(f.fgCustList().TextMatrix(0, 1), QStringLiteral("數量"));

    // Nothing is written just by starting.
    EXPECT_EQ(stored("chkEnterToday"), QString());
    EXPECT_EQ(stored("BookColor"), QString());
}

// A stored colour: decimal or &H, and 0 or anything unreadable is the default.
TEST(SettingsTabColour, StoredTextGivesColourOrDefault)
{
    const struct {
        const char *text;
        quint32 bgr;
    } cases[] = {
        {"", 0xC0FFFF},    {"0", 0xC0FFFF},          {"abc", 0xC0FFFF},    {"-5", 0xC0FFFF},
        {"255", 0x0000FF}, {" 16711680 ", 0xFF0000}, {"&HFF00", 0x00FF00}, {"&H00C0C0FF&", 0xC0C0FF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsTab::StoredColour(QLatin1String(c.text), 0xC0FFFF), c.bgr) << c.text;
    EXPECT_EQ(SettingsTab::BgrOf(QColor(0x11, 0x22, 0x33)), 0x332211u);
}

// ---- options -----------------------------------------------------------------------------------

// A click on the shown option stores it at once as "1"/"0"; the next start obeys it.
TEST_P(SettingsTabTest, EnterTodayIsStoredByTheClickAndSkipsThePeriodDialogAtStart)
{
    showSettings();
    QCheckBox &box = tab().checkBox(QStringLiteral("chkEnterToday"));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(stored("chkEnterToday"), QStringLiteral("1"));

    // Next start: the picker runs in its automatic mode; even a "cancel" from it is not asked back.
    m_form.reset();
    m_form = std::make_unique<FmRV>();
    FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("1"), QStringLiteral("午餐"),
                                             false);
    ASSERT_TRUE(m_form->Form_Load());
    EXPECT_EQ(FakeDatePickers::instance().takePrompts(), QStringList{QStringLiteral("fmSelectTime today=1")});
    EXPECT_TRUE(tab().checkBox(QStringLiteral("chkEnterToday")).isChecked());
    EXPECT_EQ(form().boardTerm(), QStringLiteral("1"));
    m_form->Timer1().stop();

    // Unticked again: the next start asks the operator.
    showSettings();
    QTest::mouseClick(&tab().checkBox(QStringLiteral("chkEnterToday")), Qt::LeftButton);
    EXPECT_EQ(stored("chkEnterToday"), QStringLiteral("0"));
    m_form.reset();
    m_form = std::make_unique<FmRV>();
    FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"), QStringLiteral("晚餐"),
                                             false);
    ASSERT_TRUE(m_form->Form_Load());
    m_form->Timer1().stop();
    EXPECT_EQ(FakeDatePickers::instance().takePrompts(), QStringList{QStringLiteral("fmSelectTime today=0")});
}

// The hidden options are read at start from the store and obeyed; any value but a number other
// than 0 is "not ticked".
TEST_P(SettingsTabTest, HiddenOptionsAreReadAtStart)
{
    const struct {
        const char *value;
        bool on;
    } values[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}};
    for (const auto &v : values) {
        store("chkMsgDisplayTbl", QLatin1String(v.value));
        store("chkGenCheck", QLatin1String(v.value));
        auto &f = restart();
        EXPECT_EQ(f.msgDisplayTbl(), v.on) << v.value;
        EXPECT_EQ(f.genCheck(), v.on) << v.value;
        EXPECT_EQ(tab().checkBox(QStringLiteral("chkGenCheck")).isChecked(), v.on) << v.value;
    }
}

// "訊息列顯示入座桌數" swaps the table's tool tip: the table list, or the guest's details.
TEST_P(SettingsTabTest, MessageOptionSwapsTheToolTip)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 4,
           0);
    addRow(QStringLiteral("20260305-001"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("王小明"), 4,
           0);
    const struct {
        const char *value;
        const char *tip;
    } cases[] = {
        {"0", "A1 ,A2 "},
        {"1", "客戶名稱：王小明    電話：0912345678    訂位：4    "},
    };
    for (const auto &c : cases) {
        store("chkMsgDisplayTbl", QLatin1String(c.value));
        auto &f = showSettings();
        f.tabPage().setCurrentIndex(0);
        data::FlexGrid &g = grid(0);
        const QRect cellRect = g.visualRect(g.model()->index(rowOf(0, QStringLiteral("A1")), FmRV::ColTblName));
        QTest::mouseMove(g.viewport(), QPoint(1, g.viewport()->height() - 2));
        QTest::mouseMove(g.viewport(), cellRect.center());
        QCoreApplication::processEvents();
        EXPECT_EQ(g.ToolTipText(), QString::fromUtf8(c.tip)) << "chkMsgDisplayTbl=" << c.value;
        m_form.reset();
    }
}

// "產生帳單": the timer's bill test reads the check table instead of the order header.
TEST_P(SettingsTabTest, GeneratedChecksOptionMakesTheTimerReadTheCheckTable)
{
    for (const bool on : {false, true}) {
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Delete From ORDERH"));
        exec(QStringLiteral("Delete From OCHECK"));
        addRow(QStringLiteral("K1"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("入座"), 4, 4,
               QStringLiteral("18:00"), QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P009"));
        exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P009', NULL, NULL)"));
        exec(QStringLiteral("Insert Into OCHECK (CheckNo, BillTime) Values ('P009-1', %1)")
                 .arg(app::QuotDate(QStringLiteral("2026/03/05 17:30"))));
        store("chkGenCheck", on ? QStringLiteral("1") : QStringLiteral("0"));
        restart();
        tick(30);
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'K1'")),
                  on ? QStringLiteral("3") : QStringLiteral("2"))
            << (on ? "the check is billed" : "the order is not billed");
    }
}

// ---- colours -----------------------------------------------------------------------------------

// A double-click opens the colour dialog on the box's colour; the colour chosen is shown and
// stored at once and paints the board from its next refresh (and when the tab is left).
TEST_P(SettingsTabTest, PickedColourIsStoredAndPaintsTheBoard)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("訂位"), 4,
           0);
    addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("入座"), 4,
           4);
    addRow(QStringLiteral("20260305-003"), 1, 3, QStringLiteral("A3"), QStringLiteral("4"), QStringLiteral("過時"), 4,
           0);
    const struct {
        const char *key;
        const char *table;
        QColor from;
        QColor to;
    } cases[] = {
        {"BookColor", "A1", QColor(0xFF, 0xFF, 0xC0), QColor(0x40, 0x80, 0xC0)},
        {"SeatColor", "A2", QColor(Qt::white), QColor(0xA0, 0xE8, 0xA0)},
        {"NotSeatColor", "A3", QColor(Qt::white), QColor(0xFF, 0xA0, 0x60)},
    };
    auto &f = showSettings();
    for (const auto &c : cases) {
        const int row = rowOf(0, QLatin1String(c.table));
        colours().choose(c.to);
        doubleClick(&colourBox(c.key));
        EXPECT_EQ(colours().takeOpenings(), QList<QColor>{c.from}) << c.key;
        EXPECT_EQ(stored(c.key), QString::number(SettingsTab::BgrOf(c.to))) << c.key;
        EXPECT_EQ(tab().colour(QLatin1String(c.key)), c.to);
        EXPECT_TRUE(colourBox(c.key).styleSheet().contains(c.to.name()));
        EXPECT_EQ(grid(0).CellBackColor(row, 1), c.from) << "the board keeps its colours until it refreshes";
        f.QryData();
        EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QLatin1String(c.table)), 1), c.to) << c.key;
    }

    // The working-day background, and leaving the tab repaints the rows at once.
    colours().choose(QColor(0x20, 0x30, 0x40));
    doubleClick(&colourBox("NormalDayColor"));
    EXPECT_EQ(colours().takeOpenings(), QList<QColor>{QColor(0xC0, 0xC0, 0xFF)});
    colours().choose(QColor(0x11, 0x99, 0x55));
    doubleClick(&colourBox("BookColor"));
    colours().takeOpenings();
    f.tabPage().setCurrentIndex(0);
    EXPECT_EQ(f.vsElastic1().palette().color(QPalette::Window), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), QColor(0x11, 0x99, 0x55));

    // The next start reads what was stored.
    restart();
    EXPECT_EQ(tab().colour(QStringLiteral("SeatColor")), QColor(0xA0, 0xE8, 0xA0));
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A2")), 1), QColor(0xA0, 0xE8, 0xA0));
}

// Cancelling the colour dialog changes nothing and stores nothing.
TEST_P(SettingsTabTest, CancelledColourDialogChangesNothing)
{
    store("HolidayColor", QStringLiteral("255"));
    showSettings();
    colours().cancel();
    doubleClick(&colourBox("HolidayColor"));
    EXPECT_EQ(colours().takeOpenings(), QList<QColor>{QColor(0xFF, 0, 0)});
    EXPECT_EQ(stored("HolidayColor"), QStringLiteral("255"));
    EXPECT_EQ(tab().colourValue(QStringLiteral("HolidayColor")), 0x0000FFu);

    colours().cancel();
    doubleClick(&colourBox("BookColor"));
    colours().takeOpenings();
    EXPECT_EQ(stored("BookColor"), QString()) << "still unset: the default keeps applying";
    EXPECT_EQ(tab().colourValue(QStringLiteral("BookColor")), 0xC0FFFFu);
}

// The keyboard reaches the colour dialog as well: Space on a focused colour box.
TEST_P(SettingsTabTest, SpaceOnAColourBoxOpensTheDialog)
{
    showSettings();
    colourBox("ContinueColor").setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &colourBox("ContinueColor"));
    colours().choose(QColor(0xD8, 0xB0, 0xFF));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(colours().takeOpenings(), QList<QColor>{QColor(Qt::white)});
    EXPECT_EQ(stored("ContinueColor"), QString::number(0xFFB0D8));
}

// Black is stored as 0, which reads as "no colour": black stays for this run (leaving the tab,
// a period change), and the next start shows the default again.
TEST_P(SettingsTabTest, BlackLastsUntilTheNextStart)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("訂位"), 4,
           0);
    auto &f = showSettings();
    colours().choose(QColor(Qt::black));
    doubleClick(&colourBox("BookColor"));
    colours().takeOpenings();
    EXPECT_EQ(stored("BookColor"), QStringLiteral("0"));
    EXPECT_EQ(tab().colour(QStringLiteral("BookColor")), QColor(Qt::black));

    f.tabPage().setCurrentIndex(0); // leaving the tab reloads the colours
    EXPECT_EQ(tab().colour(QStringLiteral("BookColor")), QColor(Qt::black));
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), QColor(Qt::black));
    FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"), QStringLiteral("晚餐"),
                                             false);
    f.cmdQry_Click();
    FakeDatePickers::instance().takePrompts();
    f.Timer1().stop();
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), QColor(Qt::black));

    // Another program changed the stored value meanwhile: the store has the last word.
    store("BookColor", QStringLiteral("255"));
    f.SetForm();
    f.Timer1().stop();
    EXPECT_EQ(tab().colourValue(QStringLiteral("BookColor")), 0x0000FFu);
    store("BookColor", QStringLiteral("0"));

    restart();
    EXPECT_EQ(tab().colourValue(QStringLiteral("BookColor")), 0xC0FFFFu);
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), QColor(0xFF, 0xFF, 0xC0));
}

// ---- flag captions -----------------------------------------------------------------------------

// Leaving a caption box stores its trimmed text; the booking dialog reads the captions each time
// it opens, and a blank caption hides its flag box.
TEST_P(SettingsTabTest, FlagCaptionsAreStoredTrimmedWhenTheBoxIsLeft)
{
    store("TFlag", QStringLiteral("舊"));
    auto &f = showSettings();
    EXPECT_EQ(tab().txtTFlag().text(), QStringLiteral("舊"));
    booking::FmSeat seat;
    const auto flagShown = [&](const char *name) {
        seat.prepare(booking::SeatValues{});
        return !seat.findChild<QCheckBox *>(QLatin1String(name))->isHidden();
    };
    EXPECT_TRUE(flagShown("chkTFlag"));
    EXPECT_FALSE(flagShown("chkJFlag"));

    tab().txtJFlag().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &tab().txtJFlag());
    typeAndLeave(QStringLiteral("  壽星 "));
    EXPECT_NE(QApplication::focusWidget(), &tab().txtJFlag());
    EXPECT_EQ(stored("JFlag"), QStringLiteral("壽星"));
    EXPECT_EQ(tab().txtJFlag().text(), QStringLiteral("壽星"));
    EXPECT_TRUE(flagShown("chkJFlag"));
    EXPECT_EQ(seat.findChild<QCheckBox *>(QStringLiteral("chkJFlag"))->text(), QStringLiteral("壽星"));

    // Blanks only: stored as "" and the flag box disappears.
    tab().txtTFlag().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &tab().txtTFlag());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    typeAndLeave(QStringLiteral("   "));
    EXPECT_EQ(stored("TFlag"), QString());
    EXPECT_EQ(tab().txtTFlag().text(), QString());
    EXPECT_FALSE(flagShown("chkTFlag"));
    f.Timer1().stop();
}

INSTANTIATE_TEST_SUITE_P(Db, SettingsTabTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

// ---- the demo workstation ------------------------------------------------------------------------

// The demo stores a colour of its own for every booking state, none white like a free table and
// none the board's background; a colour the user has set is kept.
TEST(SettingsTabDemo, DemoRootStoresADistinctColourForEveryState)
{
    QTemporaryDir config, root;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const auto get = [](const char *key) {
        return platform::SettingsStore::get(QStringLiteral("DO35"), QStringLiteral("RV"), QLatin1String(key));
    };
    platform::SettingsStore::save(QStringLiteral("DO35"), QStringLiteral("RV"), QStringLiteral("CheckColor"),
                                  QStringLiteral("12345"));
    suite::CreateDemoRoot(root.path());
    QSet<quint32> seen{0xFFFFFF, 0xC0C0FF, 0xFFC0C0};
    for (const char *key : {"BookColor", "NotSeatColor", "SeatColor", "ContinueColor", "PayContinueColor"}) {
        const quint32 bgr = SettingsTab::StoredColour(get(key), 0xFFFFFF);
        EXPECT_FALSE(seen.contains(bgr)) << key << " " << bgr;
        seen.insert(bgr);
    }
    EXPECT_EQ(get("CheckColor"), QStringLiteral("12345")) << "the user's own colour is kept";
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
} // namespace rv
