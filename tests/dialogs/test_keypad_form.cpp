/*
 * Drives the on-screen keypads and the name pad through their keys and through keyboard events,
 * then reads back the text, whether it was confirmed, and the layout. A test typically prepares a
 * form with its starting text, shows it, plays steps on it and ends with answer(), which reports
 * confirmation and fills its argument only when confirmed. Table tests reuse a form from case to
 * case, so they also show that preparing again clears what the case before left. One test goes
 * through the scripted keypads instead, which answer from a queue and log each opening.
 */
#include "widgets/window_helpers.h"
#include "dialogs/keypad_form.h"
#include "dialogs/name_pad_form.h"
#include "widgets/touch.h"
#include "support/fake_keypad.h"
#include "support/test_util.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace rv;
using rv::dialogs::FrmANumKey;
using rv::dialogs::FrmNumKey;
using rv::dialogs::KeypadForm;

namespace {

// A step is "key X" (press the on-screen key captioned X) or "kbd X" (a keyboard key: a
// character, or Enter, Escape, Backspace, Delete, Space).
void run(KeypadForm &form, const QStringList &steps)
{
    // Both prefixes, "key " and "kbd ", are four characters long, so mid(4) leaves the caption or
    // key name: "key 00" gives "00". Only "key " is tested for; a step with another start is
    // played as a keyboard key.
    for (const QString &step : steps) {
        const QString arg = step.mid(4);
        if (step.startsWith(QLatin1String("key "))) {
            QPushButton *hit = nullptr;
            for (QPushButton *b : form.findChildren<QPushButton *>())
                if (b->text() == arg)
                    hit = b;
            ASSERT_NE(hit, nullptr) << "no key " << arg.toStdString();
            QTest::mouseClick(hit, Qt::LeftButton);
            continue;
        }
        static const QMap<QString, Qt::Key> named = {
            {QStringLiteral("Enter"), Qt::Key_Return}, {QStringLiteral("Escape"), Qt::Key_Escape},
            {QStringLiteral("Backspace"), Qt::Key_Backspace}, {QStringLiteral("Delete"), Qt::Key_Delete},
            {QStringLiteral("Space"), Qt::Key_Space}};
        // Keyboard events go to the focused widget, as from a real keyboard, so the outcome
        // depends on where the last on-screen key left the focus. The form takes them when nothing
        // has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        if (named.contains(arg))
            QTest::keyClick(target, named.value(arg));
        else
            QTest::keyClick(target, arg.at(0).toLatin1());
    }
}

// One row of a keypad table. For a case that is not confirmed, text is what the display still
// holds, and answer() must not hand it out.
struct KeyCase {
    const char *name;
    QString def;
    QStringList steps;
    bool confirmed;
    QString text;
};

class KeypadTest : public rv::test::RvTest {
protected:
    void open(KeypadForm &form, const QString &def)
    {
        form.prepareInput(def);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST_F(KeypadTest, NumericKeypadKeysAndKeyboard)
{
    // Text is built up as typed and not checked as a number: 4, -, ., ., 9 gives "4-..9", and 0,
    // 00, ., 7 gives "000.7". Letters, plus and Space are dropped, so 1, a, +, Space, 2 leaves
    // "12".
    const QList<KeyCase> cases = {
        {"default extended", QStringLiteral("12"), {"key 3", "key 確定"}, true, "123"},
        {"backspace key and keyboard", {}, {"key 1", "key 2", "kbd Backspace", "key 5", "kbd Enter"}, true, "15"},
        {"00 and point keys", {}, {"key 0", "key 00", "key .", "key 7", "key 確定"}, true, "000.7"},
        {"keyboard digits minus point", {}, {"kbd 4", "kbd -", "kbd .", "kbd .", "kbd 9", "kbd Enter"}, true, "4-..9"},
        {"other keys do nothing", {}, {"kbd 1", "kbd a", "kbd +", "kbd Space", "kbd 2", "kbd Enter"}, true, "12"},
        {"clear key", QStringLiteral("88"), {"key 清除", "key 確定"}, true, ""},
        {"delete key clears", QStringLiteral("88"), {"kbd Delete", "kbd 3", "kbd Enter"}, true, "3"},
        {"back space on empty", {}, {"key ←", "key ←", "key 確定"}, true, ""},
        {"empty confirmed", {}, {"key 確定"}, true, ""},
        {"leave key", QStringLiteral("5"), {"key 9", "key 離開"}, false, "59"},
        {"escape leaves", {}, {"kbd 1", "kbd Escape"}, false, "1"},
    };
    FrmNumKey form;
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        open(form, c.def);
        run(form, c.steps);
        EXPECT_FALSE(form.isVisible());
        // The marker tells an untouched argument from an empty answer: confirming an empty display
        // must turn it into "", while leaving with "59" on the display must keep it.
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(form.answer(out), c.confirmed);
        EXPECT_EQ(form.text(), c.text);
        EXPECT_EQ(out, c.confirmed ? c.text : QStringLiteral("unchanged"));
    }
}

TEST_F(KeypadTest, NumericDigitKeyMovesFocusToConfirm)
{
    FrmNumKey form;
    open(form, {});
    run(form, {"key 7"});
    // After an on-screen digit the keyboard talks to cmdEnter, yet Backspace must still edit the
    // text, as the case above that ends in "15" shows.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cmdEnter"));
    run(form, {"key ."});
    EXPECT_TRUE(form.isVisible());
    // Space on the focused confirm key is not a confirmation: only Enter is.
    run(form, {"kbd Space"});
    EXPECT_TRUE(form.isVisible());
    form.hide();
}

TEST_F(KeypadTest, LetterKeypadKeysAndKeyboard)
{
    const QList<KeyCase> cases = {
        {"letters and signs", {}, {"key A", "key Z", "key %", "key /", "key .", "key -", "key +", "key 確定"}, true, "AZ%/.-+"},
        {"digits and 00", QStringLiteral("X"), {"key 9", "key 00", "key 1", "kbd Enter"}, true, "X9001"},
        {"keyboard types into the display", {}, {"kbd a", "kbd 7", "kbd ;", "kbd Enter"}, true, "a7;"},
        {"back space key", QStringLiteral("AB"), {"key ←", "key C", "key 確定"}, true, "AC"},
        {"clear key", QStringLiteral("AB"), {"key 清除", "key Q", "key 確定"}, true, "Q"},
        {"leave key", QStringLiteral("AB"), {"key 離開"}, false, "AB"},
    };
    FrmANumKey form;
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        open(form, c.def);
        run(form, c.steps);
        EXPECT_FALSE(form.isVisible());
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(form.answer(out), c.confirmed);
        EXPECT_EQ(out, c.confirmed ? c.text : QStringLiteral("unchanged"));
    }
}

TEST_F(KeypadTest, LetterKeypadIgnoresEscapeAndKeepsTheCaretAtTheEnd)
{
    FrmANumKey form;
    open(form, QStringLiteral("12"));
    auto *display = form.findChild<QLineEdit *>(QStringLiteral("txtInput"));
    // Focus handling that is still queued gets to run first, so a late select-all would show up
    // here. With the text selected, the next typed character would replace "12" instead of adding
    // to it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(display->hasSelectedText());
    EXPECT_EQ(display->cursorPosition(), 2);
    // The caret is moved to the front on purpose: the B key must still give "12B" with the caret
    // at 3. Inserted at the caret it would give "B12" with the caret at 1.
    display->setCursorPosition(0);
    run(form, {"key B", "kbd Escape"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(display->cursorPosition(), 3);
    EXPECT_EQ(QApplication::focusWidget(), display);
    run(form, {"kbd 3", "kbd Enter"});
    QString out;
    EXPECT_TRUE(form.answer(out));
    EXPECT_EQ(out, QStringLiteral("12B3"));
}

TEST_F(KeypadTest, CardReaderSentinelsAreStrippedByTheLetterKeypadsShowInput2Only)
{
    struct Case { QString typed; QString expected; };
    // The marks go only when both are there with something between them: ";1?" gives "1", while
    // ";?", ";12" and "12?" come back whole.
    const QList<Case> cases = {
        {QStringLiteral(";1234567890?"), QStringLiteral("1234567890")},
        {QStringLiteral(";?"), QStringLiteral(";?")},
        {QStringLiteral(";1?"), QStringLiteral("1")},
        {QStringLiteral(";12"), QStringLiteral(";12")},
        {QStringLiteral("12?"), QStringLiteral("12?")},
    };
    FrmANumKey form;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form.prepareInput2(QStringLiteral("請刷卡"), c.typed);
        form.show();
        run(form, {"kbd Enter"});
        QString out;
        EXPECT_TRUE(form.answer(out));
        EXPECT_EQ(out, c.expected);

        form.prepareInput(c.typed);
        form.show();
        run(form, {"kbd Enter"});
        EXPECT_TRUE(form.answer(out));
        EXPECT_EQ(out, c.typed);
    }
}

TEST_F(KeypadTest, TitlesAndStatusTexts)
{
    FrmNumKey num;
    FrmANumKey letters;
    // Read before the loop, because this text is there only until the form is prepared;
    // prepareInput then leaves the status empty.
    EXPECT_EQ(letters.statusText(), QStringLiteral("英文/數字輸入視窗"));
    struct Case { KeypadForm *form; bool second; QString head; QString title; QString status; };
    // A given heading becomes both title and status. Without one, prepareInput2 falls back to the
    // form's own title, and the status repeats that title on the numeric keypad but is empty on
    // the letter keypad. Those rows follow one with a heading on the same form, so a heading that
    // stayed behind would show.
    const QList<Case> cases = {
        {&num, false, {}, QStringLiteral("數字輸入視窗"), QStringLiteral("請輸入數字..")},
        {&num, true, QStringLiteral("請輸入人數"), QStringLiteral("請輸入人數"), QStringLiteral("請輸入人數")},
        {&num, true, {}, QStringLiteral("數字輸入視窗"), QStringLiteral("數字輸入視窗")},
        {&letters, false, {}, QStringLiteral("英文數字輸入視窗"), QString()},
        {&letters, true, QStringLiteral("會員卡號"), QStringLiteral("會員卡號"), QStringLiteral("會員卡號")},
        {&letters, true, {}, QStringLiteral("英文數字輸入視窗"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        if (c.second)
            c.form->prepareInput2(c.head, QStringLiteral("7"));
        else
            c.form->prepareInput(QStringLiteral("7"));
        EXPECT_EQ(c.form->windowTitle(), c.title);
        EXPECT_EQ(c.form->statusText(), c.status);
        EXPECT_EQ(c.form->text(), QStringLiteral("7"));
    }
}

TEST_F(KeypadTest, OpensInTheBottomRightCornerWithItsSizeAndTouchSizedKeys)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    FrmNumKey num;
    FrmANumKey letters;
    struct Case { KeypadForm *form; int widthTw; int heightTw; };
    for (const Case &c : {Case{&num, 4935, 6015}, Case{&letters, 10530, 6015}}) {
        SCOPED_TRACE(c.form->objectName().toStdString());
        c.form->prepareInput(QString());
        c.form->show();
        // Sizes are in twips, 1440 to the inch, so at 96 pixels per inch 4935 twips are 329
        // pixels. Heights go through TwipsToPixelsX as well.
        EXPECT_EQ(c.form->size(), QSize(app::TwipsToPixelsX(c.widthTw), app::TwipsToPixelsX(c.heightTw)));
        // The right edge meets the right edge of the screen; the bottom edge stops 375 twips,
        // about a quarter of an inch, above the bottom.
        EXPECT_EQ(c.form->x(), screen.width() - c.form->width());
        EXPECT_EQ(c.form->y(), screen.height() - c.form->height() - app::TwipsToPixelsX(375));
        // A fingertip needs about 10 mm: no key smaller than 0.4 inch either way.
        for (QPushButton *b : c.form->findChildren<QPushButton *>()) {
            EXPECT_GE(b->width(), app::TwipsToPixelsX(576)) << b->objectName().toStdString();
            EXPECT_GE(b->height(), app::TwipsToPixelsX(576)) << b->objectName().toStdString();
        }
        c.form->hide();
    }
}

TEST_F(KeypadTest, ScriptedKeypadsAnswerInOrderAndRecordEachOpening)
{
    auto &fake = rv::test::FakeKeypads::instance();
    // Answers are taken in the order queued, whichever keypad asks: two go to frmNumKey, the last
    // to frmANumKey. leave() makes the call return false and keeps the "4" in out.
    fake.enter(QStringLiteral("4"));
    fake.leave();
    fake.enter(QStringLiteral(";0012345678?"));
    QString out = QStringLiteral("x");
    EXPECT_TRUE(dialogs::frmNumKey().ShowInput2(out, QStringLiteral("人數"), QStringLiteral("2")));
    EXPECT_EQ(out, QStringLiteral("4"));
    EXPECT_FALSE(dialogs::frmNumKey().ShowInput(out));
    EXPECT_EQ(out, QStringLiteral("4"));
    EXPECT_TRUE(dialogs::frmANumKey().ShowInput2(out, QStringLiteral("卡號")));
    EXPECT_EQ(out, QStringLiteral("0012345678"));
    using P = rv::test::KeypadPrompt;
    EXPECT_EQ(fake.takePrompts(),
              (QList<P>{{"frmNumKey", "ShowInput2", "人數", "2"}, {"frmNumKey", "ShowInput", "", ""},
                        {"frmANumKey", "ShowInput2", "卡號", ""}}));
}

} // namespace

TEST_F(KeypadTest, NamePadPutsANameTogetherFromSurnamesPhrasesAndTheKeyboard)
{
    dialogs::FrmNamePad pad;
    struct Case { const char *name; QString start; QStringList phrases; QStringList taps; QString typed; bool confirmed; QString text; };
    // 陳, 黃, 張 and 李 are found by caption, so they must stay among the surname keys. In the back
    // space case 林 is deleted, 黃 and 張 are added and 張 is deleted again, which leaves 黃.
    const Case cases[] = {
        {"surname and phrase", QString(), {"先生", "小姐"}, {"陳", "先生", "確定"}, QString(), true, QStringLiteral("陳先生")},
        {"added to what the box held", QStringLiteral("王"), {"小姐"}, {"小姐", "確定"}, QString(), true, QStringLiteral("王小姐")},
        {"back space and clear", QStringLiteral("林"), {}, {"←", "黃", "張", "←", "確定"}, QString(), true, QStringLiteral("黃")},
        {"cleared", QStringLiteral("林"), {}, {"清除", "確定"}, QString(), true, QString()},
        {"typed on the keyboard", QString(), {}, {"李"}, QStringLiteral("ab"), true, QStringLiteral("李ab")},
        {"left", QStringLiteral("林"), {}, {"陳", "離開"}, QString(), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pad.prepare(c.start, QStringLiteral("訂位名稱(客戶)"), c.phrases);
        pad.show();
        QApplication::setActiveWindow(&pad);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pad));
        QStringList shownPhrases;
        // Phrase keys are read in number order and hidden ones skipped, so a case with fewer
        // phrases than the one before must hide the surplus: two, then one, then none.
        for (int i = 1; i <= dialogs::FrmNamePad::kPhraseKeys; ++i)
            if (auto *b = pad.findChild<QPushButton *>(QStringLiteral("cmdPhrase_%1").arg(i)); b && !b->isHidden())
                shownPhrases << b->text();
        EXPECT_EQ(shownPhrases, c.phrases);
        for (const QString &tap : c.taps) {
            QPushButton *hit = nullptr;
            for (QPushButton *b : pad.findChildren<QPushButton *>())
                if (b->text() == tap && !b->isHidden())
                    hit = b;
            ASSERT_NE(hit, nullptr) << tap.toStdString();
            QTest::mouseClick(hit, Qt::LeftButton);
        }
        if (!c.typed.isEmpty()) {
            QTest::keyClicks(QApplication::focusWidget(), c.typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        EXPECT_FALSE(pad.isVisible());
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(pad.answer(out), c.confirmed);
        EXPECT_EQ(out, c.confirmed ? c.text : QStringLiteral("unchanged"));
    }
    // Every surname key is as large as a keypad key.
    for (QPushButton *b : pad.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^cmdName_")))) {
        EXPECT_GE(b->height(), widgets::kTouchTarget) << b->text().toStdString();
        EXPECT_GE(b->width(), widgets::kTouchTarget) << b->text().toStdString();
    }
    // One key per surname; without this count the size loop above would also pass if no key
    // matched the pattern.
    EXPECT_EQ(pad.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^cmdName_"))).size(),
              dialogs::CommonSurnames().size());
}
