/*
 * Checks the small helpers that ask the operating system about paths, the running program, the
 * user and the machine, and that build the command for setting up a serial port. The tests use
 * real files and the test executable itself; the serial command is only compared as an argument
 * list, not run.
 */
#include "platform/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rp = rv::platform;

namespace {

TEST(System, FilesAndFolders)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    QFile f(file);
    // Opening for writing creates the file; it stays empty and still has to count as existing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct { QString path; bool file, folder; } cases[] = {
        {file, true, false},
        {dir.path(), false, true},
        {dir.filePath(QStringLiteral("missing")), false, false},
        {QString(), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rp::FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(rp::IsFolder(c.path), c.folder) << c.path.toStdString();
    }
}

TEST(System, ProgramNamesAndRunningProcess)
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(rp::ExeBaseName(), base);
    // The test main gives every test a program folder of its own; the default is the executable's.
    const QString own = rp::ProgramFolder();
    EXPECT_NE(own, QCoreApplication::applicationDirPath());
    // An empty folder brings back the default. The test's own folder is restored right after, as
    // the setting outlives this call.
    rp::SetProgramFolder(QString());
    EXPECT_EQ(rp::ProgramFolder(), QCoreApplication::applicationDirPath());
    rp::SetProgramFolder(own);
    // A plain case-insensitive substring of the running executable's file name.
    EXPECT_TRUE(rp::IsProcessRunning(base.mid(2).toUpper()));
    EXPECT_FALSE(rp::IsProcessRunning(QStringLiteral("no-such-program-4711.exe")));
    EXPECT_FALSE(rp::UserName().isEmpty());
    EXPECT_FALSE(rp::ComputerName().isEmpty());
}

TEST(System, SerialModeCommandTakesOnlyPortNamesAndDigits)
{
#ifdef Q_OS_WIN
    EXPECT_EQ(rp::SerialModeCommand(QStringLiteral("COM2"), QStringLiteral("2400")),
              (QStringList{"cmd.exe", "/C", "MODE", "COM2", "2400,n,8,1"}));
#else
    // COM ports count from 1 and the ttyS devices from 0, so COM2 becomes /dev/ttyS1.
    EXPECT_EQ(rp::SerialModeCommand(QStringLiteral("COM2"), QStringLiteral("2400")),
              (QStringList{"stty", "-F", "/dev/ttyS1", "2400", "-parenb", "cs8", "-cstopb"}));
#endif
    // Refusal is an empty list: for port 0, for text after the port number, for other device
    // names, and for a rate that is empty or not all digits.
    const struct { const char *port, *baud; } refused[] = {
        {"COM0", "9600"}, {"COM1 & del *.*", "9600"}, {"COM1", "9600;reboot"}, {"LPT1", "9600"},
        {"COM", "9600"}, {"COM1", ""},
    };
    for (const auto &r : refused)
        EXPECT_TRUE(rp::SerialModeCommand(QString::fromLatin1(r.port), QString::fromLatin1(r.baud)).isEmpty())
            << r.port << " " << r.baud;
}

} // namespace
