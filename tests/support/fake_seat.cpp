/*
 * Plays the booking dialog from a queue of scripted answers. ShowForm records the table list and
 * incoming values, then takes the next answer; install() also adds the object to FakeDialogs.
 */
#include "support/fake_seat.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeSeat &FakeSeat::instance()
{
    static FakeSeat f;
    return f;
}

void FakeSeat::install()
{
    auto &f = instance();
    app::DialogRegistry::install<booking::IFmSeat>(&f);
    app::DialogRegistry::install<booking::IFmSeatZAVQ>(&f);
    FakeDialogs::instance().addFake(&f);
}

QList<FakeSeat::Opening> FakeSeat::takeOpenings()
{
    QList<Opening> o;
    o.swap(m_openings);
    return o;
}

bool FakeSeat::ShowForm(booking::SeatValues &values)
{
    m_openings.push_back({m_tblList, values});
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected booking dialog for tables " << m_tblList.toStdString();
        return false;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    // Runs with the answer already off the queue and before the values are replaced, so it acts
    // while the dialog still counts as open.
    if (a.meanwhile)
        a.meanwhile();
    // On cancel the caller's values stay as they were.
    if (a.ok)
        values = a.out;
    return a.ok;
}

void FakeSeat::reset()
{
    m_answers.clear();
    m_openings.clear();
    m_tblList.clear();
}

void FakeSeat::verifyAllTaken()
{
    if (!m_openings.isEmpty())
        ADD_FAILURE() << "Booking dialog openings not checked by the test";
    if (!m_answers.empty())
        ADD_FAILURE() << m_answers.size() << " scripted booking dialog answer(s) never used";
}

} // namespace rv::test
