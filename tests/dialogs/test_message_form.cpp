/*
 * Tests the self-closing notice FrmMsgForm and the question box FrmSure by showing them without a
 * modal loop. A notice is started, shown and ended by a tick, a key or a click. For the question
 * box, prepare() sets texts, answer mode, list and size and forgets the last answer, show() puts
 * it up, a button or key hides it, and answer() and BUTTONOPTION() then tell what was chosen.
 * Table tests run one FrmSure through their cases, preparing it anew before each show. Positions
 * and sizes are given in twips and compared after conversion to pixels.
 */
#include "app/shared_values.h"
#include "widgets/window_helpers.h"
#include "dialogs/message_form.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace rv;
using rv::dialogs::FrmMsgForm;
using rv::dialogs::FrmSure;

namespace {

class MsgSureTest : public rv::test::RvTest {
protected:
    void TearDown() override
    {
        // Shared values outlive a test, and one test here writes the customer name into them, so
        // they are reset before the next one.
        app::SharedValues::reset();
        RvTest::TearDown();
    }
};

TEST_F(MsgSureTest, NoticeClosesWhenItsTimerHasTickedTheSeconds)
{
    struct Case { int seconds; int ticks; };
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{2, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.seconds);
        FrmMsgForm form;
        form.start(QStringLiteral("資料已存檔"), c.seconds);
        form.show();
        EXPECT_TRUE(form.timer()->isActive());
        EXPECT_EQ(form.timer()->interval(), 1000);
        // Ticks are made by hand, so no second is waited for. With three seconds the form must
        // stay open through ticks 1 and 2 and close, with its timer stopped, on the third. Zero
        // seconds still takes one tick.
        for (int i = 1; i < c.ticks; ++i) {
            form.tick();
            EXPECT_TRUE(form.isVisible()) << "closed early at tick " << i;
        }
        form.tick();
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.timer()->isActive());
    }
}

TEST_F(MsgSureTest, NoticeIsClosedByItsOwnTimer)
{
    FrmMsgForm form;
    form.start(QStringLiteral("一秒"), 1);
    form.show();
    QElapsedTimer waited;
    waited.start();
    // Here the real timer has to close the form, which needs events to be processed. The
    // ten-second limit lies well above the one second asked for and ends the wait if the notice
    // stays open.
    while (form.isVisible() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MsgSureTest, NoticeClosesAtOnceOnAKeyOrAClick)
{
    FrmMsgForm byKey;
    byKey.start(QStringLiteral("甲"), 3);
    byKey.show();
    QTest::keyClick(&byKey, Qt::Key_A);
    EXPECT_FALSE(byKey.isVisible());

    FrmMsgForm byClick;
    byClick.start(QStringLiteral("乙"), 3);
    byClick.show();
    // A QTextEdit receives mouse events on its viewport, so a click on the text has to be sent
    // there and not to the widget itself.
    QTest::mouseClick(byClick.findChild<QTextEdit *>(QStringLiteral("txtMsg"))->viewport(), Qt::LeftButton);
    EXPECT_FALSE(byClick.isVisible());

    FrmMsgForm byFrame;
    byFrame.start(QStringLiteral("丙"), 3);
    byFrame.show();
    QTest::mouseClick(&byFrame, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(byFrame.isVisible());
}

TEST_F(MsgSureTest, NoticeLooksAsTheSuiteShowsIt)
{
    app::G().gsCustName = QStringLiteral("台北本店");
    FrmMsgForm form;
    form.start(QStringLiteral("第一行\n第二行"), 3);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lblCustName"))->text(), QStringLiteral("台北本店"));
    auto *text = form.findChild<QTextEdit *>(QStringLiteral("txtMsg"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(text->palette().color(QPalette::Base), app::VbColor(0x0080FFFF));
    EXPECT_EQ(text->palette().color(QPalette::Text), app::VbColor(0x00000080));
    EXPECT_TRUE(text->font().bold());
}

// Button placement in twips of a 7500-twip bar with 1500-twip buttons.
TEST_F(MsgSureTest, ButtonsArePlacedByTheAnswerMode)
{
    struct Case {
        const char *name;
        QString pvReturn;
        QString option;
        int ok, cancel, opt;   // left edges in twips; -1 hidden
    };
    // Free space is split evenly. One button: (7500 - 1500) / 2 = 3000. Two: gaps of (7500 - 3000)
    // / 3 = 1500, so OK is at 1500 and Cancel at 1500 + 1500 + 1500 = 4500. With the option button
    // first at 10, OK follows at 10 + 1500 + 996 = 2506 and Cancel at 2506 + 1500 + 996 = 5002.
    const QList<Case> cases = {
        {"notice", QStringLiteral("N"), {}, 3000, -1, -1},
        {"notice lower case", QStringLiteral("n"), {}, 3000, -1, -1},
        {"question", QStringLiteral("Y"), {}, 1500, 4500, -1},
        {"any other mode is a question", QStringLiteral("X"), {}, 1500, 4500, -1},
        // gap = (7500 - 3 * 1500 - 10) / 3 = 996
        {"question with option", QStringLiteral("Y"), QStringLiteral("保留"), 2506, 5002, 10},
    };
    FrmSure sure;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sure.prepare(QStringLiteral("確定要取消訂位嗎?"), QStringLiteral("訊息視窗"), c.pvReturn, nullptr,
                     QStringLiteral("確定"), QStringLiteral("取消"), false, c.option);
        sure.show();
        auto *ok = sure.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        auto *cancel = sure.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        auto *opt = sure.findChild<QPushButton *>(QStringLiteral("cmdOption"));
        EXPECT_EQ(ok->x(), app::TwipsToPixelsX(c.ok));
        EXPECT_EQ(cancel->isVisible(), c.cancel >= 0);
        if (c.cancel >= 0) {
            EXPECT_EQ(cancel->x(), app::TwipsToPixelsX(c.cancel));
        }
        EXPECT_EQ(opt->isVisible(), c.opt >= 0);
        if (c.opt >= 0) {
            EXPECT_EQ(opt->x(), app::TwipsToPixelsX(c.opt));
            EXPECT_EQ(opt->text(), c.option);
        }
        EXPECT_EQ(sure.windowTitle(), QStringLiteral("訊息視窗"));
        sure.hide();
    }
}

TEST_F(MsgSureTest, AnswersOfEachButtonAndOfTheCloseBox)
{
    struct Case { const char *name; const char *press; int result; bool option; };
    // press is a button's object name, except for the words close and escape, which are handled
    // apart. The option button answers -1 as OK does; only BUTTONOPTION() tells the two apart.
    const QList<Case> cases = {
        {"ok", "cmdOK", -1, false},
        {"cancel", "cmdCancel", 0, false},
        {"option", "cmdOption", -1, true},
        {"close box after an earlier ok", "close", 0, false},
        {"escape", "escape", 0, false},
    };
    FrmSure sure;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier OK must not leak into the next answer.
        sure.prepare(QStringLiteral("先"), {}, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                     QStringLiteral("取消"), false, QStringLiteral("選項"));
        sure.show();
        sure.findChild<QPushButton *>(QStringLiteral("cmdOption"))->click();
        ASSERT_EQ(sure.answer(), -1);

        // Preparing again must clear both results of the first round, the -1 and the option flag:
        // closing without a choice has to read 0, and a plain OK must not read as the option.
        sure.prepare(QStringLiteral("問題"), {}, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                     QStringLiteral("取消"), false, QStringLiteral("選項"));
        sure.show();
        if (QLatin1String(c.press) == QLatin1String("close"))
            sure.close();
        else if (QLatin1String(c.press) == QLatin1String("escape"))
            QTest::keyClick(&sure, Qt::Key_Escape);
        else
            QTest::mouseClick(sure.findChild<QPushButton *>(QString::fromLatin1(c.press)), Qt::LeftButton);
        EXPECT_FALSE(sure.isVisible());
        EXPECT_EQ(sure.answer(), c.result);
        EXPECT_EQ(sure.BUTTONOPTION(), c.option);
    }
}

TEST_F(MsgSureTest, HeightMessageAreaAndList)
{
    // The first part holds the field names, the second one row per record; the list called empty
    // has names but no records.
    const app::SureList twoRecords{{QStringLiteral("訂單編號"), QStringLiteral("聯絡人")},
                                   {{QStringLiteral("A001"), QStringLiteral("王先生")},
                                    {QStringLiteral("A002"), QStringLiteral("林小姐")}}};
    const app::SureList empty{{QStringLiteral("訂單編號"), QStringLiteral("聯絡人")}, {}};
    struct Case {
        const char *name;
        QString msg;
        const app::SureList *list;
        bool shortSize;
        int heightTw;
        bool msgVisible;
        bool listVisible;
    };
    // A list shows only if it has records, and the short size is granted only when no list shows:
    // with two records the height is 5910 even though short was asked for, with none it is 4200. A
    // message of blanks counts as no message, and its area is hidden.
    const QList<Case> cases = {
        {"plain", QStringLiteral("訊息"), nullptr, false, 5910, true, false},
        {"short", QStringLiteral("訊息"), nullptr, true, 4200, true, false},
        {"short asked, list shown", QStringLiteral("訊息"), &twoRecords, true, 5910, true, true},
        {"empty record set stays short", QStringLiteral("訊息"), &empty, true, 4200, true, false},
        {"blank message", QStringLiteral("  "), nullptr, false, 5910, false, false},
        {"empty message with list", QString(), &twoRecords, false, 5910, false, true},
    };
    FrmSure sure;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sure.prepare(c.msg, {}, QStringLiteral("N"), c.list, QStringLiteral("確定"), QStringLiteral("取消"),
                     c.shortSize, {});
        sure.show();
        EXPECT_EQ(sure.height(), app::TwipsToPixelsX(c.heightTw));
        auto *msg = sure.findChild<QWidget *>(QStringLiteral("txtMsg"));
        auto *list = sure.findChild<QTableWidget *>(QStringLiteral("fgList"));
        EXPECT_EQ(msg->isVisible(), c.msgVisible);
        EXPECT_EQ(list->isVisible(), c.listVisible);
        if (c.msgVisible) {
            // The message gets what is left of the height after the button bar, a fixed 100 twips
            // and the list, if that shows.
            const int listTw = c.listVisible ? FrmSure::kListHeight : 0;
            EXPECT_EQ(msg->height(), app::TwipsToPixelsX(c.heightTw - FrmSure::kBarHeight - 100 - listTw));
            EXPECT_LE(msg->geometry().bottom(), c.listVisible ? list->y() : sure.findChild<QPushButton *>(QStringLiteral("cmdOK"))->parentWidget()->y());
        }
        sure.hide();
    }
    // The list: field names down the first column, one column per record.
    sure.prepare(QStringLiteral("訊息"), {}, QStringLiteral("N"), &twoRecords, QStringLiteral("確定"),
                 QStringLiteral("取消"), false, {});
    // prepare() alone fills the table, with no show() needed. Field f of record r is at row f,
    // column r + 1, so A002, field 0 of record 1, is at (0, 2), and 王先生, field 1 of record 0, is
    // at (1, 1).
    auto *list = sure.findChild<QTableWidget *>(QStringLiteral("fgList"));
    ASSERT_EQ(list->rowCount(), 2);
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("訂單編號"));
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("聯絡人"));
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("A002"));
    EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("王先生"));
}

} // namespace

namespace {

TEST_F(MsgSureTest, EnterPressesTheFocusedButtonSoItClosesANotice)
{
    struct Case { QString pvReturn; };
    for (const Case &c : {Case{QStringLiteral("N")}, Case{QStringLiteral("Y")}}) {
        SCOPED_TRACE(c.pvReturn.toStdString());
        FrmSure sure;
        sure.prepare(QStringLiteral("訂位完成"), QStringLiteral("訊息視窗"), c.pvReturn, nullptr, QStringLiteral("確定"),
                     QStringLiteral("取消"), false, QString());
        sure.show();
        sure.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sure));
        // Return is sent to whatever has the focus, so the test says something about the button
        // only if cmdOK has it as soon as the window is active. A notice closed this way answers
        // -1, just as a confirmed question does.
        ASSERT_EQ(QApplication::focusWidget(), sure.findChild<QPushButton *>(QStringLiteral("cmdOK")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(sure.isVisible());
        EXPECT_EQ(sure.answer(), -1);
    }
}

} // namespace

namespace {

// A hand-over that passes over many tables says so in a long notice: the text scrolls inside its
// area, and scrolled to the end its last line is in view above the buttons.
TEST_F(MsgSureTest, ALongNoticeScrollsToItsLastLine)
{
    QStringList lines{QStringLiteral("已轉入晚餐的訂位資料"), QStringLiteral("下列訂位未轉入:")};
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("A%1:客人已入座").arg(i, 2, 10, QLatin1Char('0'));
    FrmSure sure;
    sure.prepare(lines.join(QStringLiteral("\r\n")), QStringLiteral("訊息視窗"), QStringLiteral("N"), nullptr,
                 QStringLiteral("確定"), QStringLiteral("取消"), false, {});
    sure.show();
    QCoreApplication::processEvents();
    auto *area = sure.findChild<QScrollArea *>(QStringLiteral("txtMsg"));
    auto *label = sure.findChild<QLabel *>(QStringLiteral("lblMsg"));
    ASSERT_TRUE(area && label);
    const int bar = sure.findChild<QPushButton *>(QStringLiteral("cmdOK"))->parentWidget()->y();
    EXPECT_LE(area->geometry().bottom(), bar);
    // The whole text has room in the label; the area scrolls over it.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // A maximum of 0 would mean that all the text fits, and then scrolling to the end would prove
    // nothing.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QFontMetrics fm(label->font());
    // The point tested is the middle of the last line, half a line above the text's lower edge.
    // With a label 600 high, no bottom margin and lines of 20, y is 590; in a 300-pixel viewport
    // scrolled by 300 it maps to 290, which is inside. Only the height matters, so x is set to the
    // middle of the viewport.
    const int lastLineBottom = label->height() - label->contentsMargins().bottom();
    const QPoint inArea = label->mapTo(area->viewport(), QPoint(0, lastLineBottom - fm.height() / 2));
    EXPECT_TRUE(area->viewport()->rect().contains(QPoint(area->viewport()->width() / 2, inArea.y())))
        << "the last line is in view at the end of the scroll";
    // When RV_SHOT names a file, a picture of the box, scrolled to its end, is saved there; no
    // expectation depends on it.
    if (const QByteArray shot = qgetenv("RV_SHOT"); !shot.isEmpty())
        sure.grab().save(QString::fromLocal8Bit(shot));
    sure.hide();
}

} // namespace
