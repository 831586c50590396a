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
#include <QTest>

// Waits, running the event loop, until the condition holds; the test fails (and stops) naming the
// condition when it does not within `ms`. Qt's QTRY_ macros report to QtTest's log, which a gtest
// run never reads: a wait that timed out there passed silently.
#define RV_WAIT_UNTIL(cond, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, ms)) << "still false after " << (ms) << " ms: " #cond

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
