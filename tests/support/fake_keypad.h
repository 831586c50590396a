#pragma once
#include "dialogs/keypad.h"
#include "support/fake_dialogs.h"

#include <QList>
#include <QString>

#include <deque>

namespace rv::test {

// One keypad opening: which keypad and method, the head text and the default shown.
struct KeypadPrompt {
    QString form;     // "frmNumKey", "frmANumKey"
    QString method;   // "ShowInput", "ShowInput2"
    QString head;     // pvHead / pvHeader ("" for ShowInput)
    QString value;    // pvDefault
    bool operator==(const KeypadPrompt &o) const = default;
};

// Scripted keypads: each opening takes the next queued answer (confirmed text, or "離開") and is
// recorded; an opening with nothing queued fails the test. The letter keypad's ShowInput2 strips
// card-reader sentinels from the scripted text, as the real one does.
class FakeKeypads final : public dialogs::IFrmNumKey, public FakeForm {
public:
    static FakeKeypads &instance();
    static void install();

    void enter(const QString &text) { m_answers.push_back({true, text}); }
    void leave() { m_answers.push_back({false, QString()}); }
    QList<KeypadPrompt> takePrompts();

    bool ShowInput(QString &pvInputText, const QString &pvDefault) override;
    bool ShowInput2(QString &pvInputText, const QString &pvHead, const QString &pvDefault) override;

    void reset() override;
    void verifyAllTaken() override;

private:
    struct Answer { bool ok; QString text; };
    // The letter keypad shares the numeric one's signatures; this view answers for it.
    class Letters final : public dialogs::IFrmANumKey {
    public:
        explicit Letters(FakeKeypads &k) : m_k(k) {}
        bool ShowInput(QString &out, const QString &def) override;
        bool ShowInput2(QString &out, const QString &head, const QString &def) override;
    private:
        FakeKeypads &m_k;
    };
    bool take(const KeypadPrompt &p, QString &out, bool stripSentinels);

    std::deque<Answer> m_answers;
    QList<KeypadPrompt> m_prompts;
    Letters m_letters{*this};
};

inline void PrintTo(const KeypadPrompt &p, std::ostream *os)
{
    *os << "{" << p.form.toStdString() << "." << p.method.toStdString() << ", \""
        << p.head.toStdString() << "\", \"" << p.value.toStdString() << "\"}";
}

} // namespace rv::test
