// The settings tab's finder part on the real board: groups of tables added and removed by keys
// and by touch, refused in the host's words when they cannot be joined, the cap stored as set and
// the learned turn times shown.
#include "board/board_fixture.h"
#include "booking/date_picker_form.h"
#include "booking/finder_settings.h"
#include "schema/schema.h"
#include "support/test_util.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace rv {
namespace {

// Runs against the real board window: part() must come first, since it opens and activates the
// window that the clicks and key events go to, while storedRows() asks the database directly, so a
// test can compare what the grid shows with what was kept.
class FinderSettingsTest : public test::BoardTest {
protected:
    booking::FinderSettings &part()
    {
        auto &f = open();
        // A maximized or full-screen state would override the fixed geometry set next.
        f.setWindowState(Qt::WindowNoState);
        f.setGeometry(0, 0, 1024, 768);
        f.show();
        QApplication::setActiveWindow(&f);
        // Keyboard focus exists only in an active window; without this wait focusWidget() could be
        // null and type() would have no receiver.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.tabPage().setCurrentIndex(2);
        QCoreApplication::processEvents();
        return *f.findChild<booking::FinderSettings *>();
    }
    void click(QWidget *w)
    {
        w->window()->activateWindow();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Sends each character as text with an unknown key code to the widget focused at the start, so
    // the caller must click the field first.
    void type(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::KeyAction::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Reads the grid from row 1, as row 0 is the heading, and gives each group as column 1, a
    // colon and column 2, for example "1:A1+A2".
    QStringList groups(booking::FinderSettings &p)
    {
        QStringList out;
        for (int r = 1; r < p.fgCombos().Rows(); ++r)
            out << p.fgCombos().TextMatrix(r, 1) + QLatin1Char(':') + p.fgCombos().TextMatrix(r, 2);
        return out;
    }
    // Counts one row per table of a group, not one per group: A1+A2 alone gives "2".
    QString storedRows() { return scalar(QStringLiteral("Select count(*) From rv_table_combos")); }
};

TEST_P(FinderSettingsTest, GroupsAddedAndRemovedByKeysAndByTouch)
{
    schema::Ensure(data::gCN());
    auto &p = part();
    EXPECT_EQ(groups(p), QStringList{});

    // Keys: the field, the names, Enter.
    click(&p.txtComboTables());
    ASSERT_EQ(QApplication::focusWidget(), &p.txtComboTables());
    // The mixed case is deliberate: the group must be listed under the table's own name, A1.
    type(QStringLiteral("a1+A2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(groups(p), QStringList{QStringLiteral("1:A1+A2")});
    EXPECT_EQ(p.txtComboTables().text(), QString());

    // Touch: the names, then the button; what cannot be joined is refused, nothing stored.
    struct Typed {
        const char *names;
        const char *message;
    };
    // Each entry breaks a different rule, and the separators vary between space and plus; "A3+a3"
    // is a duplicate because case is ignored.
    const Typed refused[] = {
        {"A1 B1", "併桌組合的桌位須在同一區域"},
        {"A1+ZZ", "沒有此桌：ZZ"},
        {"A3", "併桌組合至少要有兩桌"},
        {"A3+a3", "同一桌不能在組合中出現兩次"},
    };
    for (const Typed &t : refused) {
        p.txtComboTables().clear();
        click(&p.txtComboTables());
        type(QString::fromUtf8(t.names));
        click(p.findChild<QPushButton *>(QStringLiteral("cmdComboAdd")));
        EXPECT_EQ(p.lblComboMsg().text(), QString::fromUtf8(t.message)) << t.names;
    }
    // The two rows are those of A1+A2, so none of the four refusals left a partial group behind.
    EXPECT_EQ(storedRows(), QStringLiteral("2"));
    p.txtComboTables().clear();
    click(&p.txtComboTables());
    type(QStringLiteral("A2,A3"));
    click(p.findChild<QPushButton *>(QStringLiteral("cmdComboAdd")));
    EXPECT_EQ(groups(p), (QStringList{QStringLiteral("1:A1+A2"), QStringLiteral("1:A2+A3")}));

    // Remove: without a row picked nothing goes; the picked row's group goes.
    p.fgCombos().setRow(0);
    click(p.findChild<QPushButton *>(QStringLiteral("cmdComboRemove")));
    EXPECT_EQ(groups(p).size(), 2);
    // visualRect() is in viewport coordinates, so the click goes to the viewport; index (1, 2)
    // lies in the first group's row, A1+A2.
    QTest::mouseClick(p.fgCombos().viewport(), Qt::LeftButton, {},
                      p.fgCombos().visualRect(p.fgCombos().model()->index(1, 2)).center());
    click(p.findChild<QPushButton *>(QStringLiteral("cmdComboRemove")));
    EXPECT_EQ(groups(p), QStringList{QStringLiteral("1:A2+A3")});
    EXPECT_EQ(storedRows(), QStringLiteral("2"));
}

TEST_P(FinderSettingsTest, TheCapIsStoredAsSetAndTheTurnTimesShown)
{
    schema::Ensure(data::gCN());
    // The index fills both the booking number and the last digit of the leave time, so P0 to P2
    // leave at 19:40, 19:41 and 19:42. The rows go in before the board opens.
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral(
                 "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, SeatTime, LeaveTime, Status, "
                 "BookCust, CustTotal) Values (%1, 'P%2', 1, 1, 'A1', '2', '18:00', '19:4%2', '', 4, 4)")
                 .arg(app::QuotDate(QStringLiteral("2026/03/04")))
                 .arg(i));
    auto &p = part();
    EXPECT_EQ(p.spnPacingCap().value(), 0);
    click(&p.spnPacingCap());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(booking::BoardSetting(platform::settings::PacingCap), QStringLiteral("2"));
    EXPECT_EQ(booking::FinderSettings::PacingCap(), 2);

    // Three sittings of four on a Wednesday, dinner: 100, 101, 102 minutes; too few to be used.
    QStringList rows;
    for (int r = 1; r < p.fgTurnTimes().Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << p.fgTurnTimes().TextMatrix(r, c);
        rows << cells.join(QLatin1Char(' '));
    }
    // The same sittings count once for the whole week and once for Wednesday. With three values
    // the nearest-rank quartiles are the first and third, hence 100-102 around the median 101.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2 3-4 全週 3 101 100-102 不足"),
                                 QStringLiteral("2 3-4 三 3 101 100-102 不足")}));
}

INSTANTIATE_TEST_SUITE_P(Db, FinderSettingsTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
} // namespace rv
