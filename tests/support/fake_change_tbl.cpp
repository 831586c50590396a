/*
 * Acts as the operator in the table-change dialog: presses queued by a test are run one after
 * another against the real board::ChangeTables. Openings and presses share one instance, which
 * FakeDialogs resets and checks along with its other fakes.
 */
#include "support/fake_change_tbl.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeChangeTbl &FakeChangeTbl::instance()
{
    static FakeChangeTbl f;
    return f;
}

void FakeChangeTbl::install()
{
    auto &f = instance();
    app::DialogRegistry::install<board::IFmChangeTbl>(&f);
    FakeDialogs::instance().addFake(&f);
}

QList<FakeChangeTbl::Opening> FakeChangeTbl::takeOpenings()
{
    QList<Opening> o;
    o.swap(m_openings);
    return o;
}

void FakeChangeTbl::ShowForm(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                             const QString &pvDate, const QString &pvTerm)
{
    m_openings.push_back({pvTblList, pvBookNo, pvCustCnt, pvDate, pvTerm});
    while (!m_presses.empty()) {
        const Press p = m_presses.front();
        // Removed before it is acted on, so a refused press is not played again on the next turn.
        m_presses.pop_front();
        if (!p.ok)
            return;
        board::ChangeTblRequest r{pvBookNo, pvDate, pvTerm, p.custCnt.isEmpty() ? pvCustCnt : p.custCnt, p.newTbl};
        // Pads the names to 16 entries: two typed names gain 14 empty ones.
        while (r.newTbl.size() < 16)
            r.newTbl << QString();
        // True closes the dialog; false moves on to the next press.
        if (board::ChangeTables(r))
            return;
    }
    ADD_FAILURE() << "Table-change dialog left open with no scripted press, tables " << pvTblList.toStdString();
}

void FakeChangeTbl::reset()
{
    m_presses.clear();
    m_openings.clear();
}

void FakeChangeTbl::verifyAllTaken()
{
    if (!m_openings.isEmpty())
        ADD_FAILURE() << "Table-change dialog openings not checked by the test";
    if (!m_presses.empty())
        ADD_FAILURE() << m_presses.size() << " scripted table-change press(es) never used";
}

} // namespace rv::test
