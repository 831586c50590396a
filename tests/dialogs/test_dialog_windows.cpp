/*
 * Checks the production dialogs over a real board window: whose child each one is while open,
 * whether its button texts hold Latin letters, and what a key or click makes it return. The calls
 * under test block in their own modal loop, so a test first queues a callback with whenShown and
 * then makes the call. The callback runs inside that loop, records what it sees in the test's
 * locals and closes the dialog; most expectations follow once the call has returned.
 */
#include "app/message.h"
#include "widgets/window_helpers.h"
#include "dialogs/basic_dialogs.h"
#include "dialogs/file_dialog.h"
#include "dialogs/message_form.h"
#include "support/fake_dialogs.h"
#include "support/fake_picker.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace rv;

namespace {

// The production dialogs on a window that stands for the board; the scripted ones come back after.
class DialogWindows : public rv::test::RvTest {
protected:
    void SetUp() override
    {
        dialogs::InstallProductionDialogs();
        m_board.setWindowTitle(QStringLiteral("訂位登入作業"));
        m_board.resize(400, 300);
        m_board.show();
        m_board.activateWindow();
        // The board must be the active window before a dialog opens, since the tests expect it as
        // the dialog's parent and as the window that gets the keyboard back.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_board));
    }
    void TearDown() override
    {
        rv::test::FakeDialogs::installGlobal();
        rv::test::FakePickers::installGlobal();
        RvTest::TearDown();
    }

    // Runs check on the next dialog that comes in front, once its modal loop is running.
    static void whenShown(std::function<void(QWidget *)> check)
    {
        // The modal widget already in front, or null over the bare board, is remembered here, so a
        // callback queued from inside one dialog waits for the next one and is not run on the same
        // dialog again.
        whenInFront(QApplication::activeModalWidget(), std::move(check));
    }
    static void whenInFront(QWidget *below, std::function<void(QWidget *)> check)
    {
        // A zero timer fires on the next pass of whichever event loop is running, a dialog's own
        // included. While the front widget is null or still the old one, it queues itself again,
        // so a dialog has to follow each whenShown. check is captured by copy because this call
        // has returned by then.
        QTimer::singleShot(0, qApp, [below, check] {
            QWidget *front = QApplication::activeModalWidget();
            if (!front || front == below)
                whenInFront(below, check);
            else
                check(front);
        });
    }
    static QStringList buttonTexts(QWidget *w)
    {
        QStringList out;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && !b->text().isEmpty())
                out << b->text();
        // Sorting takes the order of the child widgets out of the comparison: strings compare by
        // code unit, so 否 (U+5426) comes before 是 (U+662F) whichever was created first.
        out.sort();
        return out;
    }
    static bool hasLatinLetters(const QStringList &texts)
    {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        return texts.join(QString()).contains(latin);
    }

    QWidget m_board;
};

TEST_F(DialogWindows, SystemBoxesSpeakChineseAndStandAboveTheirCaller)
{
    QStringList seen;
    QWidget *parent = nullptr;
    whenShown([&](QWidget *box) {
        parent = box->parentWidget();
        seen = buttonTexts(box);
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("是"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_TRUE(app::SysMsgBox().ask(QStringLiteral("要修正點單明細檔的點單日期嗎?"), QStringLiteral("訂位登入作業")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    EXPECT_EQ(parent, &m_board);

    whenShown([&](QWidget *box) {
        seen = buttonTexts(box);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
    });
    EXPECT_EQ(app::SysMsgBox().show(QStringLiteral("更新完成"), QStringLiteral("訂位登入作業"),
                                    app::ISysMsgBox::Icon::Information),
              1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("確定")});
    EXPECT_FALSE(QApplication::activeModalWidget()) << "Enter closed the box";

    // A question left with Escape is a No.
    whenShown([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(app::SysMsgBox().ask(QStringLiteral("?"), QString()));
}

TEST_F(DialogWindows, EachDialogIsParentedToTheWindowThatOpenedItWhileItShows)
{
    // The board asks a question; the question shows a notice of its own.
    auto &sure = dynamic_cast<dialogs::FrmSure &>(app::frmSure());
    QWidget *sureParent = nullptr;
    QWidget *msgParent = nullptr;
    bool sureOnTop = false;
    // The question's loop runs this outer callback, which queues the inner one and opens the
    // notice; Space closes the notice, its SHOWMSG returns, and only then is cmdOK clicked, which
    // ends the question with -1.
    whenShown([&](QWidget *front) {
        sureParent = front->parentWidget();
        sureOnTop = front == &sure;
        whenShown([&](QWidget *msg) {
            msgParent = msg->parentWidget();
            QTest::keyClick(msg, Qt::Key_Space);
        });
        app::frmMsg().SHOWMSG(QStringLiteral("已存檔"));
        EXPECT_EQ(QApplication::activeModalWidget(), &sure) << "the question is in front again";
        QTest::mouseClick(sure.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    EXPECT_EQ(app::frmSure().SHOWMSG(QStringLiteral("確定要訂位嗎?"), QStringLiteral("訊息視窗")), -1);
    EXPECT_TRUE(sureOnTop);
    EXPECT_EQ(sureParent, &m_board);
    EXPECT_EQ(msgParent, &sure);
    EXPECT_EQ(sure.parentWidget(), nullptr) << "the shared form belongs to no caller once closed";
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &m_board) << "the keyboard is back on the board";
}

TEST_F(DialogWindows, QtsOwnButtonsAndEditMenuSpeakChinese)
{
    // The box is never shown: its standard buttons exist from construction, so their texts can be
    // read without a modal loop. The letter check also rejects a mnemonic, as in 取消(&C).
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("存檔嗎?"),
                    QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QStringList texts;
    for (QAbstractButton *b : box.buttons())
        texts << b->text();
    EXPECT_FALSE(hasLatinLetters(texts)) << texts.join(QLatin1Char('|')).toStdString();

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().section(QLatin1Char('\t'), 0, 0);   // without the shortcut keys
    // Without this an empty menu would pass the next check, since no text holds no letter.
    EXPECT_FALSE(items.isEmpty());
    EXPECT_FALSE(hasLatinLetters(items)) << items.join(QLatin1Char('|')).toStdString();
}

TEST_F(DialogWindows, SaveDialogIsParentedAndChinese)
{
    QWidget *parent = nullptr;
    QStringList seen;
    // Parent and texts are read before Escape, which closes the dialog and makes SaveFileName
    // return false.
    whenShown([&](QWidget *front) {
        parent = front->parentWidget();
        seen = buttonTexts(front);
        QTest::keyClick(front, Qt::Key_Escape);
    });
    QString path;
    EXPECT_FALSE(dialogs::FileDialog().SaveFileName(path, QDir::tempPath(), QStringLiteral("csv檔案(*.csv)|*.csv|"),
                                                    QStringLiteral("查詢明細.CSV")));
    EXPECT_EQ(parent, &m_board);
    EXPECT_TRUE(seen.contains(QStringLiteral("存檔")));
    EXPECT_TRUE(seen.contains(QStringLiteral("取消")));
    EXPECT_FALSE(hasLatinLetters(seen)) << seen.join(QLatin1Char('|')).toStdString();
}

} // namespace
