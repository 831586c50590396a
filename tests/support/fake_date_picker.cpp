/*
 * Plays the operator's part in the period and date pickers from two separate queues, one for each
 * dialog. A test queues answers, the program opens a picker through the registry, and the opening
 * is noted and served from the front of its queue. Afterwards the test takes the notes, since
 * leftover notes or answers fail verifyAllTaken.
 */
#include "support/fake_date_picker.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeDatePickers &FakeDatePickers::instance()
{
    static FakeDatePickers f;
    return f;
}

void FakeDatePickers::install()
{
    // One object answers for both interfaces. Call this once, as each call adds the fake to the
    // reset list again.
    auto &f = instance();
    app::DialogRegistry::install<booking::IFmSelectTime>(&f);
    app::DialogRegistry::install<booking::IFrmFgDate>(&f);
    FakeDialogs::instance().addFake(&f);
}

void FakeDatePickers::choosePeriod(const QString &date, const QString &term, const QString &termName,
                                   bool holiday)
{
    m_periods.push_back({true, date, term, termName, holiday});
}

void FakeDatePickers::cancelPeriod() { m_periods.push_back({false, {}, {}, {}, false}); }
void FakeDatePickers::pickDate(const QDate &d) { m_dates.push_back(d); }
void FakeDatePickers::cancelDate() { m_dates.push_back(QDate()); }

QStringList FakeDatePickers::takePrompts()
{
    QStringList p;
    p.swap(m_prompts);
    return p;
}

bool FakeDatePickers::ShowForm(QString &pvDate, QString &pvTerm, QString &pvTermName,
                               bool &pbHoliday, bool pvEnterToday)
{
    // Noted before the queue is looked at, so an unexpected opening is on record too.
    m_prompts << QStringLiteral("fmSelectTime today=%1").arg(pvEnterToday ? 1 : 0);
    if (m_periods.empty()) {
        ADD_FAILURE() << "Unexpected fmSelectTime.ShowForm";
        return false;
    }
    const Period p = m_periods.front();
    m_periods.pop_front();
    // A cancel uses up its answer but leaves the caller's four variables as they were.
    if (!p.ok)
        return false;
    pvDate = p.date;
    pvTerm = p.term;
    pvTermName = p.termName;
    pbHoliday = p.holiday;
    return true;
}

bool FakeDatePickers::PickDate(const std::optional<QString> &pvDate)
{
    m_prompts << (pvDate ? QStringLiteral("frmFgDate ") + *pvDate : QStringLiteral("frmFgDate"));
    if (m_dates.empty()) {
        ADD_FAILURE() << "Unexpected frmFgDate.PickDate";
        return false;
    }
    const QDate d = m_dates.front();
    m_dates.pop_front();
    if (!d.isValid())
        return false;
    // Set only on a real choice, so after a cancel DATEPICKED still gives the earlier date.
    m_picked = d;
    return true;
}

void FakeDatePickers::reset()
{
    m_periods.clear();
    m_dates.clear();
    m_prompts.clear();
    m_picked = QDate();
}

void FakeDatePickers::verifyAllTaken()
{
    if (!m_prompts.isEmpty())
        ADD_FAILURE() << "Picker openings not checked by the test, first: "
                      << m_prompts.first().toStdString();
    if (!m_periods.empty() || !m_dates.empty())
        ADD_FAILURE() << "Scripted picker answer(s) never asked for";
}

} // namespace rv::test
