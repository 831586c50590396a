#pragma once
#include "app/message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace rv::test {

// One prompt the program showed: which form, its text, title and buttons.
struct Prompt {
    QString form;      // "SysMsgBox", "frmMsg", "frmSure"
    QString text;
    QString title;
    QString buttons;   // "OK", "OK|Cancel", "Option|OK|Cancel", "Yes|No", or for frmMsg the seconds
    bool operator==(const Prompt &o) const = default;
};

// A scripted fake of another form plugs in here, so that it is reset before each test and
// RvTest checks that its prompts and answers were all used.
class FakeForm {
public:
    virtual ~FakeForm() = default;
    virtual void reset() = 0;
    virtual void verifyAllTaken() = 0;
};

// Scripted stand-ins for the registered forms. Questions take their answers from a queue; a
// question with no queued answer fails the test. Every prompt is recorded and must be taken by
// the test (takePrompts); RvTest fails a test that leaves prompts or answers behind.
class FakeDialogs final : public app::ISysMsgBox, public app::IFrmMsg, public app::IFrmSure {
public:
    static FakeDialogs &instance();
    static void installGlobal();

    // Queue answers for frmSure questions (-1 OK, 0 cancel; option button: answerOption()) and for
    // the system box's Yes/No questions (non-zero Yes, 0 No), in the order they are asked.
    void answer(int result) { m_answers.push_back({result, false}); }
    void answerOption() { m_answers.push_back({-1, true}); }
    // Runs `f` while the next question is on screen, before it is answered (what happens
    // elsewhere while the operator thinks).
    void duringNextQuestion(std::function<void()> f) { m_during = std::move(f); }

    QList<Prompt> takePrompts();
    // Clears all state (called between tests by the listener).
    void reset();
    const QList<Prompt> &prompts() const { return m_prompts; }

    int show(const QString &text, const QString &title, Icon icon) override;
    bool ask(const QString &text, const QString &title) override;
    void SHOWMSG(const QString &pvMsg, int pvSeconds) override;
    int SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                const app::SureList *pRST, const QString &ok, const QString &cancel, bool shortSize,
                const QString &option) override;
    bool BUTTONOPTION() const override { return m_option; }

    size_t pendingAnswers() const { return m_answers.size(); }
    // Registers a further fake (not owned) for reset() and verifyAllTaken().
    void addFake(FakeForm *fake) { m_fakes.push_back(fake); }
    // Fails the running test when prompts were left unchecked or answers unused.
    void verifyAllTaken();

private:
    struct Answer { int result; bool option; };
    std::deque<Answer> m_answers;
    QList<Prompt> m_prompts;
    bool m_option = false;
    std::function<void()> m_during;
    QList<FakeForm *> m_fakes;
    void runDuring();
};

// Short form for a test's expectations.
inline Prompt SureNotice(const QString &text, const QString &title = QStringLiteral("訊息視窗"))
{ return {QStringLiteral("frmSure"), text, title, QStringLiteral("OK")}; }
inline Prompt SureQuestion(const QString &text, const QString &title = QStringLiteral("訊息視窗"))
{ return {QStringLiteral("frmSure"), text, title, QStringLiteral("OK|Cancel")}; }
inline Prompt MsgNotice(const QString &text, int seconds = 3)
{ return {QStringLiteral("frmMsg"), text, QString(), QString::number(seconds)}; }

} // namespace rv::test
