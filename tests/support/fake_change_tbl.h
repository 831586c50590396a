#pragma once
#include "board/change_tbl.h"
#include "support/fake_dialogs.h"

#include <QList>
#include <QStringList>
#include <deque>

namespace rv::test {

// Scripted table-change dialog: each ShowForm records what it was opened with, then plays the
// queued presses in order as the operator would: "確定" with the boxes typed as given (running the
// real "確定" steps, so the dialog stays open after a refusal and the next press follows) or
// "取消". An opening that runs out of presses while still open fails the test.
class FakeChangeTbl final : public board::IFmChangeTbl, public FakeForm {
public:
    struct Opening {
        QString tblList;
        QString bookNo;
        QString custCnt;
        QString date;
        QString term;
        bool operator==(const Opening &) const = default;
    };
    static FakeChangeTbl &instance();
    static void install();

    // "確定" with these names in txtNewTbl(0), (1) ... and this guest count ("" keeps the shown one).
    void ok(const QStringList &newTbl, const QString &custCnt = QString())
    { m_presses.push_back({true, newTbl, custCnt}); }
    void cancel() { m_presses.push_back({false, {}, {}}); }
    QList<Opening> takeOpenings();

    void ShowForm(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                  const QString &pvDate, const QString &pvTerm) override;
    void reset() override;
    void verifyAllTaken() override;

private:
    struct Press { bool ok; QStringList newTbl; QString custCnt; };
    std::deque<Press> m_presses;
    QList<Opening> m_openings;
};

} // namespace rv::test
