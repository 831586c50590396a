// The booking name as the host types it: the box counts down the last characters its column
// holds, and a key past the end is refused with a word on the status line, never dropped unseen.
#include "booking/seat_form.h"
#include "widgets/status_panel.h"
#include "data/suite_db.h"
#include "platform/system.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace rv;

namespace {

class SeatNameRoom : public rv::test::RvTest {
protected:
    void SetUp() override { m_db = std::make_unique<rv::test::SuiteDb>("sqlite"); }
    void TearDown() override
    {
        m_form.reset();
        m_db.reset();
        RvTest::TearDown();
    }
    std::unique_ptr<rv::test::SuiteDb> m_db;
    std::unique_ptr<booking::FmSeat> m_form;
};

void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWidget *to = QApplication::focusWidget();
        QTest::sendKeyEvent(QTest::Press, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

TEST_F(SeatNameRoom, TheNameCountsDownAndSaysWhenItIsFull)
{
    m_form = std::make_unique<booking::FmSeat>();
    m_form->prepare(booking::SeatValues{});
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    QLineEdit *name = m_form->field(QStringLiteral("txtCustName"));
    name->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), name);
    auto *room = m_form->findChild<QLabel *>(QStringLiteral("lblCustNameRoom"));
    ASSERT_NE(room, nullptr);

    struct Step { QString typed; int length; QString room; QString status; int beeps; };
    const Step steps[] = {
        {QString(29, QChar(0x9673)), 29, QString(), QString(), 0},               // far from the end: no count
        {QStringLiteral("大"), 30, QStringLiteral("剩10字"), QString(), 0},
        {QString(9, QLatin1Char('w')), 39, QStringLiteral("剩1字"), QString(), 0},
        {QStringLiteral("文"), 40, QStringLiteral("已滿40字"), QString(), 0},
        {QStringLiteral("家"), 40, QStringLiteral("已滿40字"), QStringLiteral("內容過長,最多40個字"), 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.length);
        int beeps = 0;
        platform::SetBeepHandler([&] { ++beeps; });
        typeKeys(s.typed);
        platform::SetBeepHandler({});
        EXPECT_EQ(name->text().size(), s.length);
        EXPECT_EQ(room->isVisible() ? room->text() : QString(), s.room);
        EXPECT_EQ(m_form->statusText(), s.status);
        EXPECT_EQ(beeps, s.beeps);
        if (room->isVisible()) {
            // The count sits inside the box, at its right end, clear of the text.
            EXPECT_GE(room->geometry().left(), name->width() / 2);
            EXPECT_LE(room->geometry().right(), name->width());
            EXPECT_GE(name->textMargins().right(), room->width());
        }
    }
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("w文")));

    // Rubbed out, the count goes again.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(name->text().size(), 29);
    EXPECT_FALSE(room->isVisible());
    EXPECT_EQ(name->textMargins().right(), 0);
}

} // namespace
