#pragma once
#include "support/fake_dialogs.h"
#include "support/fake_picker.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace rv::test {

inline void PrintTo(const Prompt &p, std::ostream *os)
{
    *os << "{" << p.form.toStdString() << ", \"" << p.text.toStdString() << "\", \""
        << p.title.toStdString() << "\", " << p.buttons.toStdString() << "}";
}

// Reads a whole file as bytes ("" when missing).
QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);

} // namespace rv::test

#include <gtest/gtest.h>

namespace rv::test {

// Base fixture: every prompt the program shows must be checked by the test.
class RvTest : public ::testing::Test {
protected:
    FakeDialogs &dialogs() { return FakeDialogs::instance(); }
    FakePickers &pickers() { return FakePickers::instance(); }
    void TearDown() override
    {
        FakeDialogs::instance().verifyAllTaken();
        FakePickers::instance().verifyAllTaken();
    }
};

} // namespace rv::test
