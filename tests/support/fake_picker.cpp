/*
 * Plays the program's pickers and its save dialog from answers a test has queued beforehand, so no
 * window opens. A call records what it was offered, takes the next answer from its form's queue
 * through next(), and changes the caller's arguments only when that answer is a pick. The
 * frmPickF2 and frmSelect pickers hand their result over through m_code and m_dscp, which
 * PickCode() and PickDscp() read afterwards. One shared object stands behind all four interfaces,
 * so it is emptied before each test and must have nothing left over when verifyAllTaken() runs.
 */
#include "support/fake_picker.h"

#include <gtest/gtest.h>

namespace rv::test {
namespace {

// Resets the scripted pickers before each test.
class FakePickersListener final : public ::testing::EmptyTestEventListener {
    // gtest raises this event before it builds the fixture, so answers queued in a SetUp()
    // survive, while leftovers of a failed test do not reach the next one.
    void OnTestStart(const ::testing::TestInfo &) override { FakePickers::instance().reset(); }
};

// Every row of the record set; its cursor is left where it was.
QList<QStringList> RowsOf(const data::Recordset &rs)
{
    if (!rs.isOpen())
        return {};
    return rs.rows();
}

} // namespace

FakePickers &FakePickers::instance()
{
    // The registry keeps plain pointers to this object; being static, it stays alive while the
    // tests run.
    static FakePickers f;
    return f;
}

void FakePickers::installGlobal()
{
    auto &f = instance();
    app::DialogRegistry::install<dialogs::IFrmCombo>(&f);
    app::DialogRegistry::install<dialogs::IFrmPickF2>(&f);
    app::DialogRegistry::install<dialogs::IFrmSelect>(&f);
    app::DialogRegistry::install<dialogs::IFileDialog>(&f);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FakePickersListener);
}

QList<PickerCall> FakePickers::takeCalls()
{
    // The swap leaves m_calls empty, so verifyAllTaken() complains only about calls made after the
    // last take.
    QList<PickerCall> c;
    c.swap(m_calls);
    return c;
}

void FakePickers::reset()
{
    m_answers.clear();
    m_calls.clear();
    m_code.clear();
    m_dscp.clear();
    m_listHeading.clear();
    m_listItems.clear();
}

void FakePickers::verifyAllTaken()
{
    if (!m_calls.isEmpty())
        ADD_FAILURE() << "Picker calls made but not checked by the test, first: "
                      << m_calls.first().form.toStdString() << "." << m_calls.first().method.toStdString();
    // A drained queue stays in the map under its form, so each queue is tested for emptiness, not
    // the map.
    for (const auto &[form, answers] : m_answers)
        if (!answers.empty())
            ADD_FAILURE() << answers.size() << " scripted " << form.toStdString() << " answer(s) never asked for";
}

FakePickers::Answer FakePickers::next(const QString &form, const QString &method)
{
    // operator[] creates an empty queue for a form nobody scripted, which then takes the failure
    // branch below.
    auto &q = m_answers[form];
    if (q.empty()) {
        ADD_FAILURE() << "Unexpected " << form.toStdString() << "." << method.toStdString();
        // ADD_FAILURE does not stop the test, so the program gets an ordinary cancel to go on
        // with.
        return {false, {}, {}};
    }
    Answer a = q.front();
    q.pop_front();
    return a;
}

bool FakePickers::PickRST(data::Recordset &pRST, QString &pvItem, QString *pvF2, const QString &pvLabel1,
                          const QString &pvLabel2)
{
    QStringList heads{pvLabel1.isEmpty() ? QStringLiteral("代碼") : pvLabel1,
                      pvLabel2.isEmpty() ? QStringLiteral("說明") : pvLabel2};
    QList<QStringList> rows;
    // This form offers two columns, so further ones are cut off; value() yields an empty string
    // for a short row.
    for (const QStringList &r : RowsOf(pRST))
        rows << QStringList{r.value(0), r.value(1)};
    m_calls.push_back({QStringLiteral("frmCombo"), QStringLiteral("PickRST"), heads, rows, {}, {}});
    const Answer a = next(QStringLiteral("frmCombo"), QStringLiteral("PickRST"));
    if (!a.picked)
        return false;
    pvItem = a.first;
    if (pvF2)
        *pvF2 = a.second;
    return true;
}

bool FakePickers::PickItem(const QString &pvSQL, QString &pvItem)
{
    // The query is recorded as text and not run.
    m_calls.push_back({QStringLiteral("frmCombo"), QStringLiteral("PickItem"), {}, {}, pvSQL, {}});
    const Answer a = next(QStringLiteral("frmCombo"), QStringLiteral("PickItem"));
    if (a.picked)
        pvItem = a.first;
    return a.picked;
}

bool FakePickers::SelectItem(QString &pvItem)
{
    QList<QStringList> rows;
    for (const QString &i : std::as_const(m_listItems))
        rows << QStringList{i};
    m_calls.push_back({QStringLiteral("frmCombo"), QStringLiteral("SelectItem"), {m_listHeading}, rows, {}, {}});
    const Answer a = next(QStringLiteral("frmCombo"), QStringLiteral("SelectItem"));
    if (a.picked)
        pvItem = a.first;
    return a.picked;
}

void FakePickers::SetList(const QString &heading, const QStringList &items)
{
    m_listHeading = heading;
    m_listItems = items;
}

bool FakePickers::PickRST(data::Recordset &pRST, const QString &pvColHead1, const QString &pvColHead2,
                          const QString & /*current*/)
{
    // Emptied before the answer is known, so that after a cancel PickCode() does not return an
    // earlier pick.
    m_code.clear();
    QList<QStringList> rows = RowsOf(pRST);
    m_calls.push_back({QStringLiteral("frmPickF2"), QStringLiteral("PickRST"),
                       {pvColHead1.isEmpty() ? QStringLiteral("代碼") : pvColHead1,
                        pvColHead2.isEmpty() ? QStringLiteral("說明") : pvColHead2},
                       rows, {}, {}});
    const Answer a = next(QStringLiteral("frmPickF2"), QStringLiteral("PickRST"));
    if (!a.picked)
        return false;
    m_code = a.first;
    m_dscp = a.second;
    return true;
}

bool FakePickers::PickRST(data::Recordset &pRST, const QString &pvHead, const QString &pvTitle, bool pbSingleButton)
{
    m_code.clear();
    // Returning here records no call and uses up no answer; an answer queued for it is reported as
    // never asked for.
    if (!pRST.isOpen() || pRST.eof())
        return false;   // the real form shows nothing for an empty record set
    m_calls.push_back({QStringLiteral("frmSelect"), pbSingleButton ? QStringLiteral("PickRST:single") : QStringLiteral("PickRST"),
                       pRST.fields(), RowsOf(pRST), pvHead,
                       pvTitle.isEmpty() ? QStringLiteral("輔助輸入視窗") : pvTitle});
    const Answer a = next(QStringLiteral("frmSelect"), QStringLiteral("PickRST"));
    if (!a.picked) {
        m_dscp.clear();
        return false;
    }
    m_code = a.first;
    m_dscp = a.second;
    return true;
}

bool FakePickers::SaveFileName(QString &path, const QString &folder, const QString &filter,
                               const QString &proposedName, const QString &title)
{
    m_calls.push_back({QStringLiteral("FileDialog"), QStringLiteral("SaveFileName"), {}, {},
                       folder + QLatin1Char('|') + filter + QLatin1Char('|') + proposedName, title});
    const Answer a = next(QStringLiteral("FileDialog"), QStringLiteral("SaveFileName"));
    if (a.picked) {
        path = a.first;
        // saveAs() queued the filter position as text: saveAs(path, 1) stores "1", which becomes 1
        // again here.
        m_selectedFilter = a.second.toInt();
    }
    return a.picked;
}

} // namespace rv::test
