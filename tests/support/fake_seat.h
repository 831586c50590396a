#pragma once
#include "booking/seat.h"
#include "support/fake_dialogs.h"

#include <QList>
#include <deque>
#include <functional>

namespace rv::test {

// Scripted booking dialog: each ShowForm records the table list and the values it was opened
// with, then applies the next queued answer (the values to return and OK or cancel). An opening
// with nothing queued fails the test.
class FakeSeat final : public booking::IFmSeatZAVQ, public FakeForm {
public:
    struct Opening {
        QString tblList;
        booking::SeatValues in;
    };
    static FakeSeat &instance();
    static void install();

    // OK with these values.
    void confirm(const booking::SeatValues &out) { m_answers.push_back({true, out, {}}); }
    // OK with these values, after something else happened while the host typed.
    void confirmAfter(std::function<void()> meanwhile, const booking::SeatValues &out)
    {
        m_answers.push_back({true, out, std::move(meanwhile)});
    }
    void cancel() { m_answers.push_back({false, {}, {}}); }
    QList<Opening> takeOpenings();

    void setTblList(const QString &tables) override { m_tblList = tables; }
    bool ShowForm(booking::SeatValues &values) override;
    void reset() override;
    void verifyAllTaken() override;

private:
    struct Answer { bool ok; booking::SeatValues out; std::function<void()> meanwhile; };
    std::deque<Answer> m_answers;
    QList<Opening> m_openings;
    QString m_tblList;
};

} // namespace rv::test
