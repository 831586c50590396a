/*
 * Answers colour requests from a queue and logs the starting colour of each. install hooks the
 * single instance into both the dialog registry and the FakeDialogs reset and check cycle.
 */
#include "support/fake_color_dialog.h"

#include <gtest/gtest.h>

namespace rv::test {

FakeColorDialog &FakeColorDialog::instance()
{
    static FakeColorDialog f;
    return f;
}

void FakeColorDialog::install()
{
    auto &f = instance();
    app::DialogRegistry::install<dialogs::IColorDialog>(&f);
    FakeDialogs::instance().addFake(&f);
}

QList<QColor> FakeColorDialog::takeOpenings()
{
    QList<QColor> o;
    o.swap(m_openings);
    return o;
}

bool FakeColorDialog::ChooseColor(QColor &colour)
{
    // Logged first, because colour is also the output and is overwritten below.
    m_openings << colour;
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected colour dialog";
        return false;
    }
    const QColor a = m_answers.front();
    m_answers.pop_front();
    // A cancel returns before the assignment, so the caller's colour stays as it was.
    if (!a.isValid())
        return false;
    colour = a;
    return true;
}

void FakeColorDialog::reset()
{
    m_answers.clear();
    m_openings.clear();
}

void FakeColorDialog::verifyAllTaken()
{
    if (!m_openings.isEmpty())
        ADD_FAILURE() << "Colour dialog openings not checked by the test";
    if (!m_answers.empty())
        ADD_FAILURE() << "Scripted colour(s) never asked for";
}

} // namespace rv::test
