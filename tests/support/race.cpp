/*
 * Runs one child test in several processes at once and gathers what they print. RunRace passes the
 * job to the children in environment variables, RaceJobOfThisProcess reads it back there, and
 * RaceWorkstation sets up the child's files, user and connection. The children synchronise through
 * marker files in a shared temporary folder, and their outcomes return over standard output.
 */
#include "support/race.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/suite_connection.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace rv::test {
namespace {

// The job travels in these variables; the first one marks a child process.
constexpr char kDb[] = "RV_RACE_DB";
constexpr char kFolder[] = "RV_RACE_FOLDER";
constexpr char kMe[] = "RV_RACE_ME";
constexpr char kWorkers[] = "RV_RACE_WORKERS";
constexpr char kCase[] = "RV_RACE_CASE";

constexpr int kChildTimeoutMs = 240000;
// Shorter than the child limit of 240 seconds, so a child whose partner is missing can give up and
// report before its parent does.
constexpr int kMeetTimeoutMs = 60000;

// One marker per worker and round: worker 1 in round 3 leaves "w1_r3". Markers of earlier rounds
// therefore cannot satisfy a later one.
QString arrival(const QString &folder, int worker, int round)
{
    return QStringLiteral("%1/w%2_r%3").arg(folder).arg(worker).arg(round);
}

} // namespace

bool RaceJob::meet(int round) const
{
    // The own marker must exist before the waiting starts; if all waited first, nobody would
    // arrive.
    QFile mine(arrival(folder, me, round));
    if (!mine.open(QIODevice::WriteOnly))
        return false;
    mine.close();
    QElapsedTimer t;
    // One clock covers the wait for all workers together, not a minute for each.
    t.start();
    for (int w = 0; w < workers; ++w) {
        while (!QFile::exists(arrival(folder, w, round))) {
            if (t.elapsed() > kMeetTimeoutMs)
                return false;
            platform::SleepMs(1);
        }
    }
    return true;
}

std::optional<RaceJob> RaceJobOfThisProcess()
{
    // The database variable alone decides whether this is a child process.
    if (qEnvironmentVariableIsEmpty(kDb))
        return std::nullopt;
    RaceJob job;
    job.connString = qEnvironmentVariable(kDb);
    job.folder = qEnvironmentVariable(kFolder);
    job.me = qEnvironmentVariableIntValue(kMe);
    job.workers = qEnvironmentVariableIntValue(kWorkers);
    job.caseName = qEnvironmentVariable(kCase);
    return job;
}

RaceWorkstation::RaceWorkstation(const RaceJob &job) : m_job(job)
{
    app::G().gsErrFile = m_dir.filePath(QStringLiteral("RV.ERR"));
    app::G().gsLogFile = m_dir.filePath(QStringLiteral("RV.LOG"));
    app::G().gsUserID = QStringLiteral("W%1").arg(job.me);
}

RaceWorkstation::~RaceWorkstation()
{
    // Standard output is a pipe here and is buffered in blocks, so the round lines are pushed out
    // before the connection closes.
    fflush(stdout);
    data::gCN().close();
}

bool RaceWorkstation::connect()
{
    if (!data::ConnectADO(m_job.connString, data::gCN()))
        return false;
    data::SetDBType(&data::gCN(), m_job.connString);
    return true;
}

void RaceWorkstation::reportRound(int round, const QString &outcome)
{
    printf("ROUND %d %s\n", round, qPrintable(outcome));
}

QList<QStringList> RunRace(const QString &childTest, const QString &connString, const QString &caseName, int workers)
{
    // Has to outlive the children, since they meet in it; it is removed on return.
    QTemporaryDir sync;
    std::vector<std::unique_ptr<QProcess>> procs;
    // All children are started before any is waited for; otherwise the first would sit in meet()
    // for partners not yet running.
    for (int w = 0; w < workers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kDb), connString);
        env.insert(QLatin1String(kFolder), sync.path());
        env.insert(QLatin1String(kMe), QString::number(w));
        env.insert(QLatin1String(kWorkers), QString::number(workers));
        env.insert(QLatin1String(kCase), caseName);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
        procs.push_back(std::move(p));
    }
    QList<QStringList> out;
    for (const auto &p : procs) {
        // A failed expectation does not leave the loop, so the other children are still collected.
        EXPECT_TRUE(p->waitForFinished(kChildTimeoutMs)) << childTest.toStdString();
        const QString printed = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString() << printed.toStdString();
        QStringList lines;
        // The child's output also holds gtest's own lines, which the prefix filters out.
        for (const QString &line : printed.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("ROUND ")))
                lines << line;
        out << lines;
    }
    return out;
}

} // namespace rv::test
