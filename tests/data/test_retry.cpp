/*
 * Tests which database errors count as conflicts and how RunRetried acts on them. Both tests walk
 * a table of cases: the first feeds error states to IsConflict, as plain text and inside an
 * exception; the second lets a callback fail a set number of times and notes how the run ends and
 * how many calls it took.
 */
#include "data/retry.h"
#include "support/test_util.h"

using namespace rv;
using data::DbError;

namespace {

TEST(Retry, ConflictsAreTheAbortsThatARerunCanCure)
{
    struct Case { const char *state; bool conflict; };
    // Surrounding blanks are ignored, as " 6 " shows; an empty state is no conflict.
    const Case cases[] = {
        {"40P01", true},  {"40001", true}, {"1205", true}, {"5", true}, {" 6 ", true},
        {"23505", false}, {"22001", false}, {"08006", false}, {"", false}, {"19", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(data::IsConflict(QString::fromLatin1(c.state)), c.conflict) << c.state;
        const auto e = std::make_exception_ptr(DbError(1, QStringLiteral("text"), QString::fromLatin1(c.state)));
        EXPECT_EQ(data::IsConflict(e), c.conflict) << c.state;
    }
    // The number 40001 alone proves nothing: the exception must be a DbError that carries it as
    // its state.
    EXPECT_FALSE(data::IsConflict(std::make_exception_ptr(app::RvError(40001, QStringLiteral("not from the server")))));
    EXPECT_FALSE(data::IsConflict(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST(Retry, AnAbortedTransactionRunsAgainAndOnlyAConflictDoes)
{
    data::Connection cn;   // not open: the helper only rolls back what it began
    struct Case {
        const char *name;
        int failures;        // attempts that throw before one succeeds
        const char *state;   // what they throw
        int calls;           // attempts made
        const char *ends;    // "value", "busy" or "passed on"
    };
    // With 2 failures, calls 1 and 2 throw and call 3 returns 42. The 100 means that no attempt
    // succeeds, so it must stay above kTransactionAttempts.
    const Case cases[] = {
        {"FirstTime", 0, "40P01", 1, "value"},
        {"TwoDeadlocks", 2, "40P01", 3, "value"},
        {"SerializationFailure", 1, "40001", 2, "value"},
        {"NeverGoesThrough", 100, "40P01", data::kTransactionAttempts, "busy"},
        {"OtherErrorIsNotRetried", 100, "23505", 1, "passed on"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        QString ends;
        try {
            const int v = data::RunRetried(cn, [&] {
                if (++calls <= c.failures)
                    throw DbError(7, QStringLiteral("ERROR: deadlock detected [Select ...]"), QString::fromLatin1(c.state));
                return 42;
            });
            EXPECT_EQ(v, 42);
            ends = QStringLiteral("value");
        } catch (const data::BusyError &e) {
            EXPECT_EQ(e.description(), data::BusyMessage()) << "no driver text";
            ends = QStringLiteral("busy");
        } catch (const DbError &) {
            ends = QStringLiteral("passed on");
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ends, QString::fromLatin1(c.ends));
    }
}

} // namespace
