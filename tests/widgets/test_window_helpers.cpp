/*
 * Checks the form helpers that convert twips, place a window, move between fields by key, and
 * colour, clear or select entry fields. Tests that need controls add them to the fixture's form
 * one by one, so the tab order follows the order of the add calls. The helpers that sweep a whole
 * form choose by control class, focus policy or object name, and those are what the tests vary.
 */
#include "widgets/window_helpers.h"
#include "support/test_util.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace rv::app;

namespace {

// The form owns the new control and must already have a layout, which the fixture provides. The
// name is more than a label: ClearInputs picks its targets by it.
template <class W> W *add(QWidget *form, const char *name)
{
    auto *w = new W(form);
    w->setObjectName(QString::fromLatin1(name));
    form->layout()->addWidget(w);
    return w;
}

class WindowHelpersTest : public rv::test::RvTest {
protected:
    void SetUp() override { new QVBoxLayout(&form); }
    QWidget form;
};

TEST_F(WindowHelpersTest, TwipsFollowTheScreensLogicalDpi)
{
    const QScreen *s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    // An inch is 1440 twips, so 1440 gives the dots per inch and 2880 gives twice that.
    EXPECT_EQ(TwipsToPixelsX(1440), qRound(s->logicalDotsPerInchX()));
    EXPECT_EQ(TwipsToPixelsY(2880), qRound(2 * s->logicalDotsPerInchY()));
    // The way back divides by the unrounded dots per inch: 96 pixels at 96 give 1440 twips.
    EXPECT_DOUBLE_EQ(PixelsToTwipsX(qRound(s->logicalDotsPerInchX())), 1440.0 * qRound(s->logicalDotsPerInchX()) / s->logicalDotsPerInchX());
}

TEST_F(WindowHelpersTest, CenterAndCornerKeepClearOfTheTaskBar)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int bar = TwipsToPixelsY(375);   // 25 pixels at 96 dots per inch
    // Sizes that leave even gaps, so the halves are whole pixels.
    form.resize(200 + screen.width() % 2, 100 + (screen.height() - 100 - bar) % 2);
    const QSize f = form.frameGeometry().size();
    CenterForm(&form);
    // Only the height gives up the bar. On a screen 1080 high with a bar of 25, 1080 - 100 - 25 is
    // odd, so the form is made 101 high; without a frame its top is then 954 / 2 = 477.
    EXPECT_EQ(form.pos(), QPoint(screen.x() + (screen.width() - f.width()) / 2,
                                 screen.y() + (screen.height() - f.height() - bar) / 2));
    CornerForm(&form);
    EXPECT_EQ(form.pos(), QPoint(screen.x() + screen.width() - f.width(),
                                 screen.y() + screen.height() - f.height() - bar));
    // A null form is accepted and ignored, as in SetEditColors below.
    CenterForm(nullptr);
}

TEST_F(WindowHelpersTest, EnterAndDownMoveOnUpMovesBack)
{
    auto *a = add<QLineEdit>(&form, "txtA");
    auto *b = add<QLineEdit>(&form, "txtB");
    auto *memo = add<QPlainTextEdit>(&form, "txtMemo");
    form.show();
    // Keyboard focus needs an active window, so the test waits for that before moving it.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    a->setFocus();
    // Each step starts where the one before left the focus, so their order matters. A letter key
    // returns false and moves nothing, which tells the caller that the key was not used.
    const struct { int key; bool handled; QWidget *focusAfter; } steps[] = {
        {Qt::Key_Return, true, b}, {Qt::Key_Up, true, a}, {Qt::Key_Down, true, b},
        {Qt::Key_Enter, true, memo}, {Qt::Key_A, false, memo}, {Qt::Key_Up, true, b},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(EnterToTab(QApplication::focusWidget(), s.key), s.handled) << s.key;
        EXPECT_EQ(QApplication::focusWidget(), s.focusAfter) << s.key;
    }
    EXPECT_TRUE(memo->toPlainText().isEmpty()) << "no tab typed into the memo";
}

TEST_F(WindowHelpersTest, EntryFieldsSelectOnFocusAndMoveOnEnter)
{
    auto *a = add<QLineEdit>(&form, "txtA");
    auto *b = add<QLineEdit>(&form, "txtB");
    b->setText(QStringLiteral("王小明"));
    UseEntryKeys(a);
    // Asked for twice on one field, yet one Return must move one field on; with two fields a
    // double move would wrap back to a.
    UseEntryKeys(a);
    UseEntryKeys(b);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    a->setFocus();

    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    // The selection may come one turn of the event loop after the focus, so pending events are run
    // first.
    QTest::qWait(0);
    EXPECT_EQ(b->selectedText(), QStringLiteral("王小明"));
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), a);
    QTest::keyClick(a, Qt::Key_X);
    EXPECT_EQ(a->text(), QStringLiteral("x")) << "other keys reach the field";
}

TEST_F(WindowHelpersTest, SetEditColorsGreysFieldsOutOfTheTabOrder)
{
    const QColor grey(0xE0, 0xE0, 0xE0), yellow(0xFF, 0xFF, 0xC0);
    EXPECT_EQ(VbColor(kReadOnlyBack), grey);
    EXPECT_EQ(VbColor(kEditBack), yellow);

    auto *shown = add<QLineEdit>(&form, "txtShown");
    // ClickFocus takes the field out of the tab order, and that decides: it turns read-only and
    // grey. The next field starts read-only but has its default tab stop, so it becomes editable
    // and yellow.
    shown->setFocusPolicy(Qt::ClickFocus);
    auto *typed = add<QLineEdit>(&form, "txtTyped");
    typed->setReadOnly(true);
    auto *memo = add<QPlainTextEdit>(&form, "txtMemo");
    memo->setFocusPolicy(Qt::NoFocus);
    auto *combo = add<QComboBox>(&form, "cboTerm");
    combo->setEditable(true);
    // Combo boxes and radio buttons are switched through their enabled state instead: with a tab
    // stop they come back enabled, while the label is left alone.
    combo->setEnabled(false);
    auto *opt = add<QRadioButton>(&form, "optAll");
    opt->setEnabled(false);
    auto *label = add<QLabel>(&form, "lblName");
    label->setEnabled(false);
    // A spin box has a line edit inside it, which the sweep must not treat as a text field of the
    // form.
    auto *spin = add<QSpinBox>(&form, "spnQty");

    SetEditColors(&form);
    EXPECT_TRUE(shown->isReadOnly());
    EXPECT_EQ(shown->palette().color(QPalette::Base), grey);
    EXPECT_FALSE(typed->isReadOnly());
    EXPECT_EQ(typed->palette().color(QPalette::Base), yellow);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->palette().color(QPalette::Base), grey);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->palette().color(QPalette::Base), yellow);
    EXPECT_FALSE(combo->lineEdit()->isReadOnly()) << "a combo box's own edit is not a text box";
    EXPECT_TRUE(opt->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(spin->findChild<QLineEdit *>()->isReadOnly());
    SetEditColors(nullptr);
}

TEST_F(WindowHelpersTest, ClearInputsEmptiesTxtAndCboControls)
{
    auto *name = add<QLineEdit>(&form, "txtName");
    name->setText(QStringLiteral("王小明"));
    auto *memo = add<QPlainTextEdit>(&form, "txtMemo");
    memo->setPlainText(QStringLiteral("line"));
    auto *edit = add<QComboBox>(&form, "cboPhrase");
    edit->setEditable(true);
    edit->setEditText(QStringLiteral("靠窗"));
    auto *list = add<QComboBox>(&form, "cboTerm");
    list->addItems({QStringLiteral("午餐"), QStringLiteral("晚餐")});
    // Index 1 rather than the default 0, so that a reset would show.
    list->setCurrentIndex(1);
    auto *caption = add<QLabel>(&form, "lblName");
    caption->setText(QStringLiteral("姓名"));
    // The prefix is matched with its case, so a capital T keeps this field out.
    auto *other = add<QLineEdit>(&form, "TxtUpper");
    other->setText(QStringLiteral("keep"));

    ClearInputs(&form);
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_EQ(edit->currentText(), QString());
    EXPECT_EQ(list->currentIndex(), 1) << "a list-only box has no text of its own to empty";
    EXPECT_EQ(caption->text(), QStringLiteral("姓名"));
    EXPECT_EQ(other->text(), QStringLiteral("keep"));
}

TEST_F(WindowHelpersTest, SelectAllTextSelectsTheWholeField)
{
    auto *name = add<QLineEdit>(&form, "txtName");
    name->setText(QStringLiteral("王小明 A1"));
    // The cursor starts inside the text, so the selection has to begin at 0 and not at the cursor.
    name->setCursorPosition(2);
    SelectAllText(name);
    EXPECT_EQ(name->selectedText(), QStringLiteral("王小明 A1"));
    EXPECT_EQ(name->selectionStart(), 0);

    auto *combo = add<QComboBox>(&form, "cboPhrase");
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("靠窗"));
    SelectAllText(combo);
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("靠窗"));
    SelectAllText(nullptr);
}

} // namespace
