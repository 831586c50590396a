#pragma once
#include "dialogs/color_dialog.h"
#include "support/fake_dialogs.h"

#include <QColor>
#include <QList>

#include <deque>

namespace rv::test {

// Scripted colour dialog. Every opening records the colour it started from and takes the next
// queued answer (a colour, or cancel); an opening with nothing queued fails the test.
class FakeColorDialog final : public dialogs::IColorDialog, public FakeForm {
public:
    static FakeColorDialog &instance();
    static void install();

    void choose(const QColor &c) { m_answers.push_back(c); }
    void cancel() { m_answers.push_back(QColor()); }
    // The colours the dialog was opened with, one per opening.
    QList<QColor> takeOpenings();

    bool ChooseColor(QColor &colour) override;
    void reset() override;
    void verifyAllTaken() override;

private:
    std::deque<QColor> m_answers;   // invalid colour = cancelled
    QList<QColor> m_openings;
};

} // namespace rv::test
