/*
 * Writes a small settings file into a temporary folder, runs InitGlobal on it and checks the
 * shared values it fills, from the file, from defaults or from the system. It also checks the
 * effects on the process: an oversized program log is moved aside and the current folder changes.
 */
#include "app/init_global.h"
#include "app/shared_values.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace rv::app;

namespace {

class InitGlobalTest : public rv::test::RvTest {
protected:
    // The date quote is preset to another character, so finding an apostrophe afterwards proves
    // that InitGlobal set it.
    void SetUp() override
    {
        SharedValues::reset();
        G().gsDateQuote = QStringLiteral("#");
    }
    // InitGlobal changes the current folder of the whole process, so the one noted when the
    // fixture was built is put back.
    void TearDown() override
    {
        QDir::setCurrent(saved);
        RvTest::TearDown();
    }
    void writeIni(const QString &text)
    {
        rv::test::WriteBytes(dir.filePath(QStringLiteral("IDPARAM.INI")), rv::platform::CodePage::fromUnicode(text));
    }
    QTemporaryDir dir;
    QString saved = QDir::currentPath();
};

TEST_F(InitGlobalTest, ReadsTheSettingsFileWithDefaults)
{
    // Calendar is present but empty and DateSep is absent; both end up with their defaults.
    writeIni(QStringLiteral("[PARAM]\r\nCustName=王小明餐廳\r\nCalendar=\r\nLogoFile=logo.bmp\r\n"));
    const QString base = rv::platform::ExeBaseName();
    // An oversized program log is moved aside at start.
    rv::test::WriteBytes(dir.filePath(base + QStringLiteral(".LOG")), QByteArray(1000 * 1024 + 1, 'x'));

    InitGlobal(QStringLiteral("IDPARAM.INI"), dir.path());
    const auto &g = G();
    EXPECT_EQ(g.gsIniFile, dir.filePath(QStringLiteral("IDPARAM.INI")));
    EXPECT_EQ(g.gsLogFile, dir.filePath(base + QStringLiteral(".LOG")));
    EXPECT_EQ(g.gsErrFile, dir.filePath(base + QStringLiteral(".ERR")));
    EXPECT_EQ(g.gsCustName, QStringLiteral("王小明餐廳"));
    EXPECT_EQ(g.gsCalendar, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(g.gsDateSep, QStringLiteral("/"));
    EXPECT_EQ(g.gsLogoFile, QStringLiteral("logo.bmp"));
    // The system's user name stands in when the file names no user, cut to 20 characters.
    EXPECT_EQ(g.gsUserID, rv::platform::UserName().left(20));
    EXPECT_EQ(g.gsLoginWS, rv::platform::ComputerName());
    EXPECT_EQ(g.gsDateQuote, QStringLiteral("'"));
    EXPECT_FALSE(QFile::exists(g.gsLogFile));
    EXPECT_TRUE(QFile::exists(g.gsLogFile + QStringLiteral(".Bak")));
    EXPECT_EQ(QDir::currentPath(), rv::platform::ProgramFolder());
}

// Section and key names match in any letter case, and DefUserID takes precedence over the system's
// user name.
TEST_F(InitGlobalTest, RocCalendarAndUserFromTheFile)
{
    writeIni(QStringLiteral("[param]\r\ncalendar=CC/MM/DD\r\nDateSep=.\r\nDefUserID=A01\r\n"));
    InitGlobal(QStringLiteral("IDPARAM.INI"), dir.path());
    EXPECT_EQ(G().gsCalendar, QStringLiteral("CC/MM/DD"));
    EXPECT_EQ(G().gsDateSep, QStringLiteral("."));
    EXPECT_EQ(G().gsUserID, QStringLiteral("A01"));
}

} // namespace
