/*
 * Tests the helpers for waiting, probing and resetting ports, and starting programs. Sleeping,
 * port opening and the mode command are replaced by recorders in SystemCalls, so those tests check
 * what would have been done and steer the outcome through portOpens and exitCode. The ShellWait
 * and ShellOpen tests start real processes instead.
 */
#include "app/shared_values.h"
#include "app/system_helpers.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rv::app;
using rv::test::Prompt;

namespace {

// Records the calls the helpers make instead of sleeping, probing or running anything.
class SystemHelpersTest : public rv::test::RvTest {
protected:
    void SetUp() override
    {
        SharedValues::reset();
        G().gsLogFile = dir.filePath(QStringLiteral("RV.LOG"));
        G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
        rv::platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(9, 15, 0)));
        auto &calls = SystemCalls::current();
        // The recorders capture this fixture, so TearDown has to reset SystemCalls before the
        // object goes away.
        calls.sleep = [this](int ms) { slept.push_back(ms); };
        calls.openPort = [this](const QString &port) { opened << port; return portOpens; };
        // Program and arguments are kept as one list, so a test compares the complete command,
        // including how it is split into arguments.
        calls.run = [this](const QString &program, const QStringList &args) {
            ran << (QStringList{program} + args);
            return exitCode;
        };
    }
    void TearDown() override
    {
        SystemCalls::reset();
        rv::platform::Clock::reset();
        RvTest::TearDown();
    }
    QString programLog() const { return rv::platform::CodePage::toUnicode(rv::test::ReadBytes(G().gsLogFile)); }

    QTemporaryDir dir;
    std::vector<int> slept;
    QStringList opened;
    bool portOpens = true;
    QList<QStringList> ran;
    int exitCode = 0;
};

// The time is cut to whole milliseconds, not rounded: 1.0009 seconds is 1000.9 ms and sleeps 1000.
// Still, 0.29 must give 290, so binary rounding may not cost a millisecond.
TEST_F(SystemHelpersTest, WaitSleepsTheWholeMilliseconds)
{
    const struct { double seconds; int ms; } cases[] = {{0.5, 500}, {0.2, 200}, {0.29, 290}, {1.0009, 1000}, {3, 3000}};
    for (const auto &c : cases) {
        slept.clear();
        Wait(c.seconds);
        EXPECT_EQ(slept, std::vector<int>{c.ms}) << c.seconds;
    }
    slept.clear();
    Wait(0.0004);
    Wait(-1);
    EXPECT_TRUE(slept.empty()) << "less than a millisecond sleeps not at all";
}

// Names are upper-cased before the probe, so lpt1 is opened as LPT1. A printer share or SCREEN
// counts as ready without being opened.
TEST_F(SystemHelpersTest, PortReadyProbesOnlyPrinterAndSerialPorts)
{
    EXPECT_TRUE(PortReady(QStringLiteral("lpt1")));
    EXPECT_TRUE(PortReady(QStringLiteral("Com3")));
    EXPECT_TRUE(PortReady(QStringLiteral("\\\\srv\\EPSON TM-T88")));
    EXPECT_TRUE(PortReady(QStringLiteral("SCREEN")));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("LPT1"), QStringLiteral("COM3")}));
    portOpens = false;
    EXPECT_FALSE(PortReady(QStringLiteral("COM9")));
}

// A baud rate that is empty or holds anything but digits is replaced as a whole by 9600: "2400 &
// calc" does not become 2400. Outside Windows the device number is one lower than the port number,
// so COM2 is /dev/ttyS1.
TEST_F(SystemHelpersTest, ResetComPortRunsTheModeCommandWithoutAShell)
{
#ifdef Q_OS_WIN
    const auto mode = [](const char *dev, const char *baud) {
        return QStringList{"cmd.exe", "/C", "MODE", dev, QString::fromLatin1(baud) + ",n,8,1"};
    };
    const char *com2 = "COM2";
#else
    const auto mode = [](const char *dev, const char *baud) {
        return QStringList{"stty", "-F", dev, baud, "-parenb", "cs8", "-cstopb"};
    };
    const char *com2 = "/dev/ttyS1";
#endif
    const struct { const char *baud; const char *used; } cases[] = {{"2400", "2400"}, {"", "9600"},
                                                                    {"24 00", "9600"}, {"2400 & calc", "9600"}};
    for (const auto &c : cases) {
        ran.clear();
        EXPECT_TRUE(ResetComPort(QStringLiteral("COM2"), QString::fromLatin1(c.baud)));
        EXPECT_EQ(ran, (QList<QStringList>{mode(com2, c.used)})) << c.baud;
    }
    EXPECT_FALSE(QFile::exists(G().gsLogFile));
}

// Only upper-case COM with a number from 1 and nothing after it passes. Each refusal returns
// false, leaves its text in gvMsg and raises one warning.
TEST_F(SystemHelpersTest, ResetComPortRefusesOtherPortsWithAWarning)
{
    const QString refusal = QStringLiteral("(ResetComPort)只能重設COM通訊埠");
    for (const char *port : {"LPT1", "COM1 & del C:\\*.*", "com1", "COM", "COM0", ""}) {
        EXPECT_FALSE(ResetComPort(QString::fromLatin1(port), QStringLiteral("2400"))) << port;
        EXPECT_EQ(G().gvMsg, refusal);
        EXPECT_EQ(dialogs().takePrompts(),
                  (QList<Prompt>{{QStringLiteral("SysMsgBox"), refusal, QStringLiteral("訂位登入作業"), QStringLiteral("OK:Warning")}}))
            << port;
    }
    // The check comes before the command, so no refused name reaches the runner.
    EXPECT_TRUE(ran.isEmpty());
}

// A non-zero exit code counts as failure, and the message goes both to gvMsg and to the log.
TEST_F(SystemHelpersTest, ResetComPortFailureGoesToTheProgramLog)
{
    exitCode = 1;
    EXPECT_FALSE(ResetComPort(QStringLiteral("COM3")));
    EXPECT_EQ(G().gvMsg, QStringLiteral("(ResetComPort)重設通訊埠失敗:COM3"));
    EXPECT_EQ(programLog(), QStringLiteral("2026-03-05 09:15:00 => (ResetComPort)重設通訊埠失敗:COM3\r\n"));
}

// The program's own exit code comes back, while a failed start gives a negative value, so the two
// cannot be confused. An empty command is reported like a program that does not exist.
TEST_F(SystemHelpersTest, ShellWaitExitCodeAndStartFailure)
{
    EXPECT_EQ(ShellWait(QStringLiteral("/bin/sh -c 'exit 3'")), 3);
    EXPECT_EQ(ShellWait(QStringLiteral("/bin/sh -c 'exit 0'"), 9), 0);
    const int failed = ShellWait(QStringLiteral("/no/such/program-4711 arg"));
    EXPECT_LT(failed, 0);
    EXPECT_EQ(failed, rv::platform::kShellStartErrorBase + 2);
    EXPECT_EQ(ShellWait(QString()), rv::platform::kShellStartErrorBase + 2);
}

#ifndef Q_OS_WIN
TEST_F(SystemHelpersTest, ShellOpenRunsInTheFilesFolder)
{
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("report.sh"));
    // The script writes to a relative name, so the file appears beside it only if ShellOpen
    // started it in its own folder.
    rv::test::WriteBytes(script, "#!/bin/sh\npwd > where.txt; echo \"$1\" >> where.txt\n");
    // A freshly written file lacks the execute permission needed to start it.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);

    // Results above 32 mean the start succeeded. The quoted text must arrive as a single argument.
    EXPECT_GT(ShellOpen(script, 9, QStringLiteral("'two words'")), 32);
    const QString out = work.filePath(QStringLiteral("where.txt"));
    // ShellOpen does not wait for the program, so the test polls until both lines have been
    // written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rv::test::ReadBytes(out).count('\n') == 2; }, 10000));
    EXPECT_EQ(rv::test::ReadBytes(out), QFile::encodeName(work.path()) + "\ntwo words\n");

    EXPECT_EQ(ShellOpen(work.filePath(QStringLiteral("missing.pdf"))), 2);
}
#endif

} // namespace
