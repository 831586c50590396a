/*
 * Plays the name pad from a queue of answers and records each opening for the test to check. It
 * relies on FakeDialogs to reset it and to verify that nothing is left over.
 */
#include "support/fake_name_pad.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeNamePad &FakeNamePad::instance()
{
    static FakeNamePad p;
    return p;
}

void FakeNamePad::install()
{
    app::DialogRegistry::install<dialogs::IFrmNamePad>(&instance());
    FakeDialogs::instance().addFake(&instance());
}

QList<NamePadPrompt> FakeNamePad::takePrompts()
{
    QList<NamePadPrompt> p;
    p.swap(m_prompts);
    return p;
}

bool FakeNamePad::ShowNames(QString &pvText, const QString &pvHead, const QStringList &pvPhrases)
{
    // The text is both input and output, so what the pad was opened with must be recorded before
    // an answer replaces it.
    m_prompts.push_back({pvHead, pvText, pvPhrases});
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected name pad: \"" << pvHead.toStdString() << "\"";
        return false;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    if (!a.ok)
        return false;
    pvText = a.text;
    return true;
}

void FakeNamePad::reset()
{
    m_answers.clear();
    m_prompts.clear();
}

void FakeNamePad::verifyAllTaken()
{
    // Both checks are non-fatal, so unused answers and unchecked openings are reported together.
    EXPECT_TRUE(m_answers.empty()) << "name pad answers left unused: " << m_answers.size();
    EXPECT_TRUE(m_prompts.empty()) << "name pad openings not checked by the test: " << m_prompts.size();
}

} // namespace rv::test
