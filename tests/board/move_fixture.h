#pragma once
// The board with three meal periods and a few bookings to move and join, plus a confirmation
// recorder that also sees the button captions and can let another workstation act while the
// operator is still looking at the question.
#include "board_fixture.h"
#include "support/fake_change_tbl.h"

#include <functional>

namespace rv::test {

// Wraps the scripted frmSure: records "message|ok|cancel" of every question, runs the hook
// (once) before answering, then answers from the FakeDialogs queue.
class SureSpy final : public app::IFrmSure {
public:
    int SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn, const app::SureList *pRST,
                const QString &ok, const QString &cancel, bool shortSize, const QString &option) override
    {
        captions << pvMsg + QLatin1Char('|') + ok + QLatin1Char('|') + cancel;
        if (beforeAnswer) {
            auto hook = std::move(beforeAnswer);
            beforeAnswer = nullptr;
            hook();
        }
        return FakeDialogs::instance().SHOWMSG(pvMsg, pvTitle, pvReturn, pRST, ok, cancel, shortSize, option);
    }
    bool BUTTONOPTION() const override { return FakeDialogs::instance().BUTTONOPTION(); }

    QStringList captions;
    std::function<void()> beforeAnswer;
};

class MoveTest : public BoardTest {
public:
    static inline const QString kDate = QStringLiteral("2026/03/05");
    static inline const QString kWang = QStringLiteral("20260305-001");   // A1 + A2, booked
    static inline const QString kLee = QStringLiteral("20260305-002");    // B1, seated
    static inline const QString kChen = QStringLiteral("20260305-003");   // D1, carried from period 2 into 3

protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '3', '宵夜')"));
        seed();
        app::DialogRegistry::install<app::IFrmSure>(&m_spy);
    }
    // Wang on A1 and A2, Lee seated on B1; everything else free.
    void seed()
    {
        addRow(kWang, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 6, 0);
        addRow(kWang, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("王小明"), 6, 0);
        addRow(kLee, 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("李大同"), 5, 7);
    }
    // Back to the seeded rows, with the board opened on them.
    void reseed(bool carried)
    {
        exec(QStringLiteral("Delete From TblBook"));
        seed();
        if (carried)
            addCarried();
        m_spy.captions.clear();
        open();
    }
    void TearDown() override
    {
        app::DialogRegistry::install<app::IFrmSure>(&FakeDialogs::instance());
        BoardTest::TearDown();
    }

    // The carried party: seated in period 2 and carried on into period 3 on D1.
    void addCarried()
    {
        addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 4, QStringLiteral("19:00"));
        addRow(kChen, 4, 1, QStringLiteral("D1"), QStringLiteral("5"), QStringLiteral("陳先生"), 3, 4, QStringLiteral("19:00"),
               QStringLiteral("3"));
    }

    // A booking's rows as "table/period/status", in table and period order.
    QStringList rows(const QString &bookNo)
    {
        auto rs = data::gCN().Open(QStringLiteral("Select TblName, BookTerm, Status From TblBook Where BookNo = '")
                                   + bookNo + QStringLiteral("' Order By TblName, BookTerm"));
        QStringList out;
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0) + QLatin1Char('/') + rs.value(1) + QLatin1Char('/') + rs.value(2);
        return out;
    }
    int rowCount() { return scalar(QStringLiteral("Select Count(*) From TblBook")).toInt(); }

    // Where an area grid shows a table.
    struct At { int g; QString table; };
    static At at(const char *table)
    {
        const QString t = QString::fromLatin1(table);
        const int g = t.startsWith(QLatin1Char('A')) ? 0 : t.startsWith(QLatin1Char('B')) ? 1 : t.startsWith(QLatin1Char('C')) ? 2 : 3;
        return {g, t};
    }
    void drag(const At &from, const At &to)
    {
        form().fgListTbl_OLEDragDrop(to.g, &grid(from.g), rowOf(from.g, from.table), rowOf(to.g, to.table));
    }
    // The operator clicks a table, making it the current one.
    void click(const At &t)
    {
        grid(t.g).setRow(rowOf(t.g, t.table));
        form().fgListTbl_Click(t.g);
    }
    // Another workstation books the table in the board period; this board still shows it free.
    void takeMeanwhile(const At &t, const QString &bookNo)
    {
        addRow(bookNo, cell(t.g, t.table, board::FmRV::ColAreaNo).toInt(), cell(t.g, t.table, board::FmRV::ColTblNo).toInt(),
               t.table, QStringLiteral("1"), QStringLiteral("林"), 2, 0);
    }
    FakeChangeTbl &changeTbl() { return FakeChangeTbl::instance(); }

    SureSpy m_spy;
};

} // namespace rv::test
