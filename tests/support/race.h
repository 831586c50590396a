#pragma once
// Races between workstations. A test starts several processes of its own test program, each
// running one child test (a gtest filter) that plays one workstation on the test's database;
// before every round the children wait for one another, so that their commands run at the same
// moment. A child prints one "ROUND <n> <outcome>" line per round, which the test reads back.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace rv::test {

// What a child process is told by the test that started it.
struct RaceJob {
    QString connString;   // the test's database
    QString folder;       // where the workstations meet
    int me = 0;           // 0 .. workers - 1
    int workers = 2;
    QString caseName;     // what the test adds, e.g. which commands to race

    // Waits until every workstation has reached `round`; false after a minute without them.
    bool meet(int round) const;
};

// The job of this process, or nothing when no race test started it (the child test skips then).
std::optional<RaceJob> RaceJobOfThisProcess();

// One workstation of a race inside a child process: its own error and log files, the user
// "W<me>", and the job's database on the shared connection, which the destructor closes after
// flushing the round lines.
class RaceWorkstation {
public:
    explicit RaceWorkstation(const RaceJob &job);
    ~RaceWorkstation();
    RaceWorkstation(const RaceWorkstation &) = delete;
    RaceWorkstation &operator=(const RaceWorkstation &) = delete;

    // Connects to the job's database; false when it cannot.
    bool connect();
    // Prints the round's line for the test.
    static void reportRound(int round, const QString &outcome);

private:
    RaceJob m_job;
    QTemporaryDir m_dir;
};

// Starts `workers` processes of this test program that run only `childTest` ("Suite.Name") on
// the database of `connString`, lets them meet round by round, and expects each to end within
// four minutes with exit code 0. Returns the round lines of each workstation, in its order.
QList<QStringList> RunRace(const QString &childTest, const QString &connString, const QString &caseName = QString(),
                           int workers = 2);

} // namespace rv::test
