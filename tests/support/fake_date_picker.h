#pragma once
#include "booking/date_picker.h"
#include "support/fake_dialogs.h"

#include <QDate>
#include <QList>
#include <QString>

#include <deque>

namespace rv::test {

// Scripted date and period pickers. Every opening is recorded as a line ("fmSelectTime today=1",
// "frmFgDate 2026/02/01", "frmFgDate" without a start date) and takes the next queued answer;
// an opening with nothing queued fails the test.
class FakeDatePickers final : public booking::IFmSelectTime, public booking::IFrmFgDate, public FakeForm {
public:
    static FakeDatePickers &instance();
    static void install();

    // fmSelectTime answers.
    void choosePeriod(const QString &date, const QString &term, const QString &termName, bool holiday);
    void cancelPeriod();
    // frmFgDate answers.
    void pickDate(const QDate &d);
    void cancelDate();

    QStringList takePrompts();

    bool ShowForm(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday,
                  bool pvEnterToday) override;
    bool PickDate(const std::optional<QString> &pvDate) override;
    QDate DATEPICKED() const override { return m_picked; }

    void reset() override;
    void verifyAllTaken() override;

private:
    struct Period { bool ok; QString date, term, termName; bool holiday; };
    std::deque<Period> m_periods;
    std::deque<QDate> m_dates;   // invalid date = cancelled
    QStringList m_prompts;
    QDate m_picked;
};

} // namespace rv::test
