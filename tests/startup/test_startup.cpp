/*
 * Runs the program's start-up against a scratch database of each kind the suite lists and checks
 * what it leaves behind: shared globals, stored parameters, settings, log files and the prompts
 * the dialogs recorded. Some tests call InitQN3 directly on the connection that SuiteDb set up.
 * Others build a Root, the files and settings a workstation has, and run Startup::Main from it.
 * The order matters throughout: database first, then parameters and settings, then the start,
 * since a start reads what is stored at that moment. The last test needs no database and looks up
 * Qt's own dialog texts.
 */
#include "../data/suite_db.h"
#include "app/init_global.h"
#include "app/text_helpers.h"
#include "platform/codepage.h"
#include "data/connection_string.h"
#include "data/params.h"
#include "data/message_catalogue.h"
#include "widgets/form_rights.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "dialogs/basic_dialogs.h"
#include "schema/schema.h"
#include "startup/startup.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QRegularExpression>

using namespace rv;
using platform::SettingsStore;

namespace {

// The test parameter is the database kind. Settings are kept outside the database, so a fresh
// SuiteDb does not clear them and the fixture has to.
class StartupTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Undoes the state that outlives a test's SuiteDb. Without it a saved POSID of WS07 would
    // still be there for the next run of the settings test, which expects WS01 at its first start.
    void TearDown() override
    {
        platform::Clock::reset();
        data::CloseMsgDB();
        // These are the application names the tests save settings under; a test that saves under a
        // further name must add it here.
        for (const char *app : {"SYS", "DI_DIZ", "QN3", "RV"})
            QFile::remove(SettingsStore::location(QLatin1String(app)));
        test::RvTest::TearDown();
    }
    // The result of getParamValue is ignored: if it fills nothing in, the string stays empty and
    // the caller's comparison fails with a readable message.
    QString param(const char *id)
    {
        QString v;
        data::getParamValue(QLatin1String(id), v);
        return v;
    }
};

TEST_P(StartupTest, InvalidBusinessDateIsResetOnceWithItsWarning)
{
    // Two kinds of invalid date: none stored by the test, and one with the right shape but month
    // 13 and day 40.
    for (const char *stored : {"", "2024/13/40"}) {
        SCOPED_TRACE(stored);
        test::SuiteDb db(GetParam());
        // The clock is fixed because the reset takes today's date, which the expected texts spell
        // out as 2024/03/05.
        platform::Clock::set(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // The empty case writes nothing, so OPDATE stays as the new database has it.
        if (*stored)
            data::SetParamValue(QStringLiteral("OPDATE"), QString::fromLatin1(stored));
        startup::InitQN3();
        EXPECT_EQ(app::G().gsOPDate, QStringLiteral("2024/03/05"));
        // The new date must be in the database too, not just in the global: that is what keeps the
        // second start quiet.
        EXPECT_EQ(param("OPDATE"), QStringLiteral("2024/03/05"));
        const QList<test::Prompt> warning{{QStringLiteral("SysMsgBox"), QStringLiteral("營業日期設定錯誤\r\n重設為: 2024/03/05"),
                                          app::kProgramTitle, QStringLiteral("OK:Warning")}};
        // Taking the prompts also empties the record, so the check after the second start sees
        // that start's prompts alone.
        EXPECT_EQ(dialogs().takePrompts(), warning);

        // The next start finds a valid date, even on another day: no warning, no change.
        platform::Clock::set(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        startup::InitQN3();
        EXPECT_EQ(app::G().gsOPDate, QStringLiteral("2024/03/05"));
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    }
}

TEST_P(StartupTest, SettingsAndParametersReachTheSharedValues)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    data::SetParamValue(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    // Lower case here and the blanks around LED8N below are deliberate: the start must deliver
    // SITE and LED8N.
    data::SetParamValue(QStringLiteral("CustApp"), QStringLiteral("site"));
    SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("CD"), QStringLiteral("CDtype"), QStringLiteral(" LED8N "));
    // A port that is not expected to open. The failure belongs in the log, and the start must show
    // no prompt for it.
    SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("COM99"));
    // The table is made without oldvipno, so the query further down succeeds only if the start has
    // added the column.
    cn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS VIPPointI (VIPNo varchar(15))"));

    startup::InitQN3();
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    auto &g = app::G();
    // The test has saved no POSID at this point, yet the global and the settings must both hold
    // WS01 after the start.
    EXPECT_EQ(g.gsPOSID, QStringLiteral("WS01"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("QN3"), QStringLiteral("SYS"), QStringLiteral("POSID")), QStringLiteral("WS01"));
    EXPECT_EQ(g.gsCustApp, QStringLiteral("SITE"));
    EXPECT_EQ(g.gsCDType, QStringLiteral("LED8N"));
    // The log is written in the program's code page, so the expected text is converted to those
    // bytes before the search.
    EXPECT_TRUE(test::ReadBytes(g.gsLogFile).contains(platform::CodePage::fromUnicode(QStringLiteral("CD連接埠:COM99無法開啟"))));
    // The upgraded column exists now; a second start finds it and changes nothing.
    EXPECT_NO_THROW(cn.Open(QStringLiteral("Select oldvipno from vippointi  Where 1 <> 1 ")));
    SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("WS07"));
    startup::InitQN3();
    // g is a reference to the shared values, so it shows what the second start loaded: the saved
    // WS07 replaces WS01.
    EXPECT_EQ(g.gsPOSID, QStringLiteral("WS07"));
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
}

TEST_P(StartupTest, NoticesDoNotStopTheStart)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    // A valid date keeps the business date warning out of the list of prompts expected below.
    data::SetParamValue(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    data::SetParamValue(QStringLiteral("UseNatecCard"), QStringLiteral("FLM"));
    data::SetParamValue(QStringLiteral("CustApp"), QStringLiteral("x"));
    // This pay type has code 7, while the notice asks for 1 to 4.
    cn.Execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '7', '悠遊卡')"));
    // ML01 makes the start set the invoice mode to ML and UseInvE to Y, and look for the folder
    // saved on the next line.
    SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("IP"), QStringLiteral("InvPrintType"), QStringLiteral("ML01"));
    SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Paths"), QStringLiteral("MLInvoiceFolder"), QStringLiteral("/nonexistent/inv"));

    startup::InitQN3();
    // The lists are compared whole, so the order of the three notices counts as well as their
    // texts.
    const QList<test::Prompt> expected{
        test::SureNotice(QStringLiteral("盟立電子發票資料夾/nonexistent/inv找不到!")),
        test::SureNotice(QStringLiteral("悠遊卡付款別設定錯誤!\r\n需設為1/2/3/4(主要付款別)")),
        test::SureNotice(QStringLiteral("UseNatecCard參數已不再支援!")),
    };
    EXPECT_EQ(dialogs().takePrompts(), expected);
    EXPECT_EQ(app::G().gsInvEMode, QStringLiteral("ML"));
    EXPECT_EQ(param("UseInvE"), QStringLiteral("Y"));
    EXPECT_EQ(app::G().gsCustApp, QStringLiteral("X")) << "the notices do not stop the loader";
}

// A workstation root as the menu program leaves it before starting the program.
struct Root {
    // The folder is deleted with the Root, so declare the Root before the Startup that uses it;
    // the Startup is then destroyed first.
    QTemporaryDir dir;
    startup::MainOptions options;
    // Prepares files and settings but no rows in the suite's database: a test that wants the user
    // let in must add the ID_User and ID_Right rows itself.
    explicit Root(const test::SuiteDb &db)
    {
        options.folder = dir.path();
        options.programFolder = dir.path();
        // The default user here differs from the U1 saved below, so a test that finds U1 knows the
        // settings won over this file.
        test::WriteBytes(dir.filePath(QStringLiteral("IDPARAM.INI")), "[PARAM]\r\nDefUserID=INI\r\n");
        data::Connection cat;
        // Despite its extension the catalogue is a SQLite file, opened through Qt's driver.
        cat.openDriver(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("IDMSG.MDB")));
        cat.Execute(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30), MsgText varchar(255))"));
        // The one message in the catalogue. An ID without a row appears as it is, which is why the
        // stop box reads 無此使用者 followed by the bare ProgStopRun.
        cat.Execute(QStringLiteral("INSERT INTO Msg VALUES ('ErrorNoUserRec', '無此使用者')"));
        cat.close();
        const QString cs = test::SuiteConnString(db.scratch());
        // The APID is also the key under which the next two settings keep the connection string
        // and the password, so the three must agree.
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"), QStringLiteral("QN3"));
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN3"), cs);
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), QStringLiteral("QN3"),
                            data::Encrypt(QString(), data::PasswordKey()));
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"), cs);
        // Group and user must match the G1 and U1 in the rows the tests insert.
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID"), QStringLiteral("G1"));
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("U1"));
    }
};

TEST_P(StartupTest, MainShowsTheBoardForAUserWithTheRight)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05')"));
    cn.Execute(QStringLiteral("INSERT INTO ID_User (UserID) VALUES ('U1')"));
    // The right is looked up by the running program's name, so the row takes the test executable's
    // own base name in upper case.
    cn.Execute(QStringLiteral("INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES ('G1', 'QN3', ")
               + app::SQLStr(platform::ExeBaseName().toUpper()) + QStringLiteral(", 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')"));
    Root root(db);

    startup::Startup s(root.options);
    ASSERT_TRUE(s.Main());
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    ASSERT_NE(s.board(), nullptr);
    EXPECT_EQ(s.board()->objectName(), QStringLiteral("fmRV"));
    EXPECT_TRUE(s.board()->isVisible());
    EXPECT_EQ(app::G().gsUserID, QStringLiteral("U1"));
    EXPECT_EQ(app::G().gsOPDate, QStringLiteral("2024/03/05"));
    EXPECT_EQ(data::DV().gsAPID, QStringLiteral("QN3"));
    EXPECT_EQ(data::gCN().dialect().name, db.scratch().isPostgres() ? QStringLiteral("PG_SQL") : QStringLiteral("SQLITE"));
    EXPECT_EQ(schema::Check(data::gCN()), QStringList{}) << "start-up makes RV's objects, whatever board it loads";

    // A second instance in the same root ends without a word and without touching anything.
    app::G().gsUserID = QStringLiteral("first");
    // The first Startup is still in scope, so its instance counts as running.
    startup::Startup second(root.options);
    EXPECT_FALSE(second.Main());
    EXPECT_EQ(second.board(), nullptr);
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_EQ(app::G().gsUserID, QStringLiteral("first"));
}

TEST_P(StartupTest, MainEndsWithAStopBoxWhenRefusedOrUnconnected)
{
    test::SuiteDb db(GetParam());
    data::SetParamValue(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    {
        Root root(db);   // no ID_User row
        startup::Startup s(root.options);
        EXPECT_FALSE(s.Main());
        const QList<test::Prompt> stop{{QStringLiteral("SysMsgBox"), QStringLiteral("無此使用者\r\nProgStopRun"),
                                       app::kProgramTitle, QStringLiteral("OK:Critical")}};
        EXPECT_EQ(dialogs().takePrompts(), stop);
        // Closes the catalogue before this block's Root deletes the folder it lies in; the next
        // Root brings its own.
        data::CloseMsgDB();
    }
    {
        Root root(db);
        // Saved after the Root is built, because its constructor stores a working string under the
        // same key.
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN3"), QString());
        startup::Startup s(root.options);
        EXPECT_FALSE(s.Main());
        const QList<test::Prompt> stop{{QStringLiteral("SysMsgBox"), QStringLiteral("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"),
                                       app::kProgramTitle, QStringLiteral("OK:Critical")}};
        EXPECT_EQ(dialogs().takePrompts(), stop);
        data::CloseMsgDB();
    }
    {
        // A connection that fails names the string in the box and the error log, never the password.
        Root root(db);
        // Port 1 on the local machine, where no server is expected, so the attempt fails without
        // leaving the computer.
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN3"),
                            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=rv"));
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), QStringLiteral("QN3"),
                            data::Encrypt(QStringLiteral("s3cret"), data::PasswordKey()));
        startup::Startup s(root.options);
        EXPECT_FALSE(s.Main());
        const auto prompts = dialogs().takePrompts();
        // Has to stop the test on a mismatch, since the lines below index the first prompt.
        ASSERT_EQ(prompts.size(), 1);
        // Either of two boxes passes: the one that shows the string with its password masked, or
        // the notice of a broken network, which shows no string.
        if (prompts[0].form == QLatin1String("SysMsgBox"))
            EXPECT_EQ(prompts[0].text, QStringLiteral("連線失敗!\r\nProvider=PostgreSQL;Data Source=127.0.0.1;Port=1;"
                                                      "Initial Catalog=x;User ID=rv;Password=***;\r\n"));
        else
            EXPECT_EQ(prompts[0], test::SureNotice(QStringLiteral("連線失敗!\r\n[原因]網路已斷線, 請檢查集線器/路由器!!")));
        const QByteArray err = test::ReadBytes(app::G().gsErrFile);
        EXPECT_TRUE(err.contains("ConnectADO:Provider=PostgreSQL;") && err.contains("Password=***;"));
        EXPECT_FALSE(err.contains("s3cret"));
        // Proves that start-up did decrypt the password, so its absence from the log comes from
        // the masking and not from its never having been read.
        EXPECT_EQ(data::DV().gsDBPwd, QStringLiteral("s3cret"));
    }
}

// On a server, the activity view tells which board and whose holds a session (and so a lock):
// the board's own connection carries "RV <workstation> <operator>" once start-up knows them,
// whatever form the stored connection takes, unless the stored string names its own.
TEST_P(StartupTest, TheBoardsSessionNamesItsWorkstationAndOperator)
{
    test::SuiteDb db(GetParam());
    const test::ScratchDatabase &sdb = db.scratch();
    if (!sdb.isPostgres())
        GTEST_SKIP() << "a PostgreSQL session's name";
    auto &cn = data::gCN();
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05')"));
    cn.Execute(QStringLiteral("INSERT INTO ID_User (UserID) VALUES ('U1')"));
    cn.Execute(QStringLiteral("INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES ('G1', 'QN3', ")
               + app::SQLStr(platform::ExeBaseName().toUpper()) + QStringLiteral(", 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')"));
    // The same database in the keyword form of PostgreSQL's client library, to set beside the ADO
    // form of SuiteConnString.
    const QString keywords = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser());
    const struct {
        QString stored, session;
    } cases[] = {
        {test::SuiteConnString(sdb), QStringLiteral("RV WS07 U1")},
        {keywords, QStringLiteral("RV WS07 U1")},
        {keywords + QStringLiteral(" application_name='front desk'"), QStringLiteral("front desk")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Root root(db);
        SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN3"), c.stored);
        // With the Root's user U1 this gives the session name "RV WS07 U1"; the third case keeps
        // the name its own string carries.
        SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("WS07"));
        startup::Startup s(root.options);
        ASSERT_TRUE(s.Main());
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
        // Must be asked over the shared connection itself: pg_backend_pid() is the session running
        // the query, so another connection would report its own name.
        EXPECT_EQ(cn.Open(QStringLiteral("Select application_name From pg_stat_activity Where pid = pg_backend_pid()")).value(0),
                  c.session);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, StartupTest, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace

namespace {

// Qt's own dialogs speak Traditional Chinese: the save dialog, the print dialog and the colour
// dialog of the settings tab take their words from Qt's catalogue.
TEST(QtTranslations, FilePrintAndColourDialogsAreInChinese)
{
    ASSERT_TRUE(dialogs::InstallQtTranslations()) << "Qt's zh_TW catalogue (qt6-translations-l10n) is missing";
    struct Case { const char *context, *source; };
    // Context and source must match Qt's strings to the letter, the & of the shortcut included, or
    // the lookup finds nothing.
    const Case cases[] = {
        {"QFileSystemModel", "Date Modified"}, {"QFileSystemModel", "Name"}, {"QFileSystemModel", "Size"},
        {"QFileDialog", "Save As"},       {"QPrintDialog", "Print"},    {"QColorDialog", "&Basic colors"},
        {"QColorDialog", "&Pick Screen Color"}, {"QColorDialog", "&Custom colors"}, {"QColorDialog", "Hu&e:"},
        {"QPlatformTheme", "Cancel"},
    };
    // One Han character is enough, so the test does not depend on the exact wording of Qt's
    // translation.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const Case &c : cases) {
        // Where no translation is found, translate gives back the English source, which has no Han
        // character and fails the check.
        const QString t = QCoreApplication::translate(c.context, c.source);
        EXPECT_TRUE(han.match(t).hasMatch()) << c.context << " " << c.source << " -> " << t.toStdString();
    }
}

} // namespace
