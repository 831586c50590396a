/*
 * Stands in for the program's message boxes and holds the list of the other scripted forms. Each
 * box shown is recorded as a Prompt; questions then take the next answer from one queue shared by
 * the system box and frmSure, so answers must be queued in the order asked. The listener clears
 * everything before each test, and verifyAllTaken passes the final check on to the added fakes.
 */
#include "support/fake_dialogs.h"
#include "support/fake_change_tbl.h"
#include "support/fake_color_dialog.h"
#include "support/fake_seat.h"
#include "support/fake_date_picker.h"
#include "support/fake_keypad.h"
#include "support/fake_name_pad.h"

#include <gtest/gtest.h>

namespace rv::test {
namespace {

// Resets the fakes before each test.
class FakeDialogsListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { FakeDialogs::instance().reset(); }
};

// Information leaves the switch by break, so it shares the final return with any value not listed.
QString iconName(app::ISysMsgBox::Icon i)
{
    switch (i) {
    case app::ISysMsgBox::Icon::Warning: return QStringLiteral("Warning");
    case app::ISysMsgBox::Icon::Critical: return QStringLiteral("Critical");
    case app::ISysMsgBox::Icon::Question: return QStringLiteral("Question");
    case app::ISysMsgBox::Icon::Information: break;
    }
    return QStringLiteral("Information");
}
} // namespace

FakeDialogs &FakeDialogs::instance()
{
    static FakeDialogs f;
    return f;
}

// Meant to run once per process: a second call would append another listener and add the fakes to
// the list again. The test framework owns the listener and deletes it.
void FakeDialogs::installGlobal()
{
    auto &f = instance();
    app::DialogRegistry::install<app::ISysMsgBox>(&f);
    app::DialogRegistry::install<app::IFrmMsg>(&f);
    app::DialogRegistry::install<app::IFrmSure>(&f);
    FakeKeypads::install();
    FakeNamePad::install();
    FakeDatePickers::install();
    FakeSeat::install();
    FakeChangeTbl::install();
    FakeColorDialog::install();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FakeDialogsListener);
}

QList<Prompt> FakeDialogs::takePrompts()
{
    QList<Prompt> p;
    p.swap(m_prompts);
    return p;
}

void FakeDialogs::reset()
{
    m_answers.clear();
    m_during = nullptr;
    m_prompts.clear();
    m_option = false;
    // The fakes are cleared but stay in the list, as they are added once and serve every test.
    for (FakeForm *f : m_fakes)
        f->reset();
}

void FakeDialogs::verifyAllTaken()
{
    if (!m_prompts.isEmpty())
        ADD_FAILURE() << "Prompts shown but not checked by the test, first: "
                      << m_prompts.first().form.toStdString() << " \""
                      << m_prompts.first().text.toStdString() << "\"";
    if (!m_answers.empty())
        ADD_FAILURE() << m_answers.size() << " scripted answer(s) never asked for";
    for (FakeForm *f : m_fakes)
        f->verifyAllTaken();
}

int FakeDialogs::show(const QString &text, const QString &title, Icon icon)
{
    m_prompts.push_back({QStringLiteral("SysMsgBox"), text, title, QStringLiteral("OK:") + iconName(icon)});
    return 1;
}

bool FakeDialogs::ask(const QString &text, const QString &title)
{
    m_prompts.push_back({QStringLiteral("SysMsgBox"), text, title, QStringLiteral("Yes|No")});
    // Runs after the prompt is recorded and before the answer is looked up, so the hook can see
    // the question and even queue its answer.
    runDuring();
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected question: " << text.toStdString();
        return false;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a.result != 0;
}

void FakeDialogs::SHOWMSG(const QString &pvMsg, int pvSeconds)
{
    m_prompts.push_back({QStringLiteral("frmMsg"), pvMsg, QString(), QString::number(pvSeconds)});
}

int FakeDialogs::SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                         const app::SureList *, const QString &, const QString &, bool,
                         const QString &option)
{
    // "N" in either case makes a notice without Cancel. With an option text its buttons read
    // "Option|OK"; a question with one reads "Option|OK|Cancel".
    const bool notice = pvReturn.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0;
    QString buttons = notice ? QStringLiteral("OK") : QStringLiteral("OK|Cancel");
    if (!option.isEmpty())
        buttons.prepend(QStringLiteral("Option|"));
    m_prompts.push_back({QStringLiteral("frmSure"), pvMsg, pvTitle, buttons});
    // Cleared for every box, so BUTTONOPTION never reports a press from an earlier one.
    m_option = false;
    // A plain notice has one way out and returns OK without using up an answer. With an option
    // button there is a choice, so it needs a queued answer.
    if (notice && option.isEmpty())
        return -1;
    runDuring();
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected question: " << pvMsg.toStdString();
        return 0;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    m_option = a.option;
    return a.result;
}

void FakeDialogs::runDuring()
{
    if (!m_during)
        return;
    // The hook is taken out and cleared before it runs, so a question asked from inside it does
    // not start it again, and it may set a new hook for a later question.
    const std::function<void()> f = std::move(m_during);
    m_during = nullptr;
    f();
}

} // namespace rv::test

