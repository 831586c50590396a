/*
 * Answers for the numeric and the letter keypad from a single queue, so a test scripts them in the
 * order they open, whichever keypad comes next. All four input methods end in take, which records
 * the opening, pops an answer and fills the caller's text. The recorded form and method names tell
 * the openings apart.
 */
#include "support/fake_keypad.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeKeypads &FakeKeypads::instance()
{
    static FakeKeypads k;
    return k;
}

void FakeKeypads::install()
{
    auto &k = instance();
    app::DialogRegistry::install<dialogs::IFrmNumKey>(&k);
    // The letter keypad is a member object that refers back to this one, because the two
    // interfaces share signatures and one class could not answer them differently.
    app::DialogRegistry::install<dialogs::IFrmANumKey>(&k.m_letters);
    FakeDialogs::instance().addFake(&k);
}

QList<KeypadPrompt> FakeKeypads::takePrompts()
{
    QList<KeypadPrompt> p;
    p.swap(m_prompts);
    return p;
}

bool FakeKeypads::take(const KeypadPrompt &p, QString &out, bool stripSentinels)
{
    m_prompts.push_back(p);
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected keypad: " << p.form.toStdString() << "." << p.method.toStdString()
                      << " \"" << p.head.toStdString() << "\"";
        return false;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    // Leaving the keypad uses up the answer and keeps the caller's text unchanged.
    if (!a.ok)
        return false;
    // Stripping applies to the answer only; the recorded prompt holds what the program passed in.
    out = stripSentinels ? dialogs::StripCardSentinels(a.text) : a.text;
    return true;
}

bool FakeKeypads::ShowInput(QString &pvInputText, const QString &pvDefault)
{
    return take({QStringLiteral("frmNumKey"), QStringLiteral("ShowInput"), QString(), pvDefault},
                pvInputText, false);
}

bool FakeKeypads::ShowInput2(QString &pvInputText, const QString &pvHead, const QString &pvDefault)
{
    return take({QStringLiteral("frmNumKey"), QStringLiteral("ShowInput2"), pvHead, pvDefault},
                pvInputText, false);
}

bool FakeKeypads::Letters::ShowInput(QString &out, const QString &def)
{
    return m_k.take({QStringLiteral("frmANumKey"), QStringLiteral("ShowInput"), QString(), def}, out,
                    false);
}

bool FakeKeypads::Letters::ShowInput2(QString &out, const QString &head, const QString &def)
{
    // The one method that strips the sentinels, so a scripted card swipe reaches the caller as the
    // bare text.
    return m_k.take({QStringLiteral("frmANumKey"), QStringLiteral("ShowInput2"), head, def}, out,
                    true);
}

void FakeKeypads::reset()
{
    m_answers.clear();
    m_prompts.clear();
}

void FakeKeypads::verifyAllTaken()
{
    if (!m_prompts.isEmpty())
        ADD_FAILURE() << "Keypad openings not checked by the test, first: "
                      << m_prompts.first().form.toStdString() << "." << m_prompts.first().method.toStdString();
    if (!m_answers.empty())
        ADD_FAILURE() << m_answers.size() << " scripted keypad answer(s) never asked for";
}

} // namespace rv::test
