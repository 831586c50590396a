#pragma once
#include "dialogs/name_pad.h"
#include "support/fake_dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace rv::test {

// One opening of the name pad: its head, the text it started with and the phrases it offered.
struct NamePadPrompt {
    QString head;
    QString value;
    QStringList phrases;
    bool operator==(const NamePadPrompt &o) const = default;
};

// A scripted name pad: each opening takes the next queued answer (confirmed text, or "離開") and
// is recorded; an opening with nothing queued fails the test.
class FakeNamePad final : public dialogs::IFrmNamePad, public FakeForm {
public:
    static FakeNamePad &instance();
    static void install();

    void enter(const QString &text) { m_answers.push_back({true, text}); }
    void leave() { m_answers.push_back({false, QString()}); }
    QList<NamePadPrompt> takePrompts();

    bool ShowNames(QString &pvText, const QString &pvHead, const QStringList &pvPhrases) override;

    void reset() override;
    void verifyAllTaken() override;

private:
    struct Answer {
        bool ok;
        QString text;
    };
    std::deque<Answer> m_answers;
    QList<NamePadPrompt> m_prompts;
};

} // namespace rv::test
