// The way from the menu program's hand-over to the board's period dialog: on a server far away
// every statement of it is waited for, so it goes on the board's one connection in few round trips.
#include "../data/suite_db.h"
#include "app/dialog_registry.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "booking/date_picker.h"
#include "data/message_catalogue.h"
#include "data/params.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "startup/startup.h"
#include "support/fake_date_picker.h"

#include <QTemporaryDir>

using namespace rv;
using platform::SettingsStore;

namespace {

// The period dialog as the board opens it at start: notes what had crossed the wire by then.
class PeriodSpy final : public booking::IFmSelectTime {
public:
    // Counts the round trips before handing over to the scripted picker, so nothing the dialog
    // does afterwards is counted. The picker still supplies the answer, so a period must be queued
    // for each opening.
    bool ShowForm(QString &date, QString &term, QString &termName, bool &holiday, bool enterToday) override
    {
        const auto &cn = data::gCN();
        trips = cn.roundTrips();
        // Each entry starts with its trip number, so a failed count shows which statements
        // travelled together. The statement is filled in last, so a percent marker inside its SQL
        // is not taken for a placeholder.
        for (qsizetype i = 0; i < cn.trace().size(); ++i)
            trace << QStringLiteral("%1: %2").arg(cn.tripOf(i)).arg(cn.trace().at(i));
        return test::FakeDatePickers::instance().ShowForm(date, term, termName, holiday, enterToday);
    }
    // Stays -1 when the dialog never opens, which cannot pass for a low count. Each opening
    // overwrites it, so the test compares the figure of the latest start.
    int trips = -1;
    QStringList trace;
};

class StartupTrips : public test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override
    {
        // The spy lives on the test body's stack and is gone by now, so the registry must point at
        // the lasting fake again before another test opens the dialog.
        app::DialogRegistry::install<booking::IFmSelectTime>(&test::FakeDatePickers::instance());
        data::CloseMsgDB();
        // Settings files outlive the test's temporary folder, so they are removed here to keep one
        // test's hand-over from reaching the next.
        for (const char *app : {"SYS", "DI_DIZ", "QN3", "RV"})
            QFile::remove(SettingsStore::location(QLatin1String(app)));
        test::RvTest::TearDown();
    }
};

TEST_P(StartupTrips, HandOverToPeriodDialogOnTheBoardsConnection)
{
    // The suite runs once for each database kind, and every kind but "pg" leaves here, before a
    // database is set up.
    if (GetParam() != "pg")
        GTEST_SKIP() << "counted on a server";
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2026/03/05')"));
    cn.Execute(QStringLiteral("INSERT INTO ID_User (UserID) VALUES ('U1')"));
    // The right is stored under the name of the running executable, which here is the test
    // program. G1 and QN3 must match the GrpID and APID saved below.
    cn.Execute(
        QStringLiteral(
            "INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES ('G1', 'QN3', ")
        + app::SQLStr(platform::ExeBaseName().toUpper()) + QStringLiteral(", 'Y', 'Y', 'Y', 'Y', 'Y', 'Y')"));
    // Term 2 with this name is the period the scripted picker answers with further down.
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));

    QTemporaryDir dir;
    startup::MainOptions options;
    options.folder = dir.path();
    options.programFolder = dir.path();
    test::WriteBytes(dir.filePath(QStringLiteral("IDPARAM.INI")), "[PARAM]\r\nDefUserID=INI\r\n");
    {
        // The message catalogue is an SQLite file under the .MDB name with an empty Msg table. The
        // block ends the connection's life before startup runs.
        data::Connection cat;
        cat.openDriver(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("IDMSG.MDB")));
        cat.Execute(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30), MsgText varchar(255))"));
    }
    const QString cs = test::SuiteConnString(db.scratch());
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"), QStringLiteral("QN3"));
    // This string and IDMENUCNTSTR below are the same, so the program's data and the menu's tables
    // are in one database and one connection can serve both.
    SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN3"), cs);
    SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), QStringLiteral("QN3"),
                        data::Encrypt(QString(), data::PasswordKey()));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"), cs);
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID"), QStringLiteral("G1"));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("U1"));
    options.createBoard = [] { return std::unique_ptr<QWidget>(std::make_unique<board::FmRV>()); };
    // The downcast is valid because createBoard above makes nothing but an FmRV.
    options.loadBoard = [](QWidget *board) { return static_cast<board::FmRV *>(board)->Form_Load(); };

    PeriodSpy spy;
    app::DialogRegistry::install<booking::IFmSelectTime>(&spy);
    // One answer is queued per start, because the spy passes each opening on to this fake and an
    // empty queue fails the test.
    test::FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"),
                                                   QStringLiteral("晚餐"), false);
    // A schema made already, as on every start but the first.
    {
        // The block destroys the first startup before the second is built. Its trip count is
        // overwritten by the second opening.
        startup::Startup first(options);
        ASSERT_TRUE(first.Main());
    }
    // The group, user and menu connection are saved again, so the second start gets a full
    // hand-over whatever the first did with them.
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID"), QStringLiteral("G1"));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("U1"));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"), cs);
    test::FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"),
                                                   QStringLiteral("晚餐"), false);
    // Drops the prompts of the first start, which are not under test but would otherwise count as
    // unchecked.
    dialogs().takePrompts();
    test::FakeDatePickers::instance().takePrompts();

    startup::Startup s(options);
    ASSERT_TRUE(s.Main());
    test::FakeDatePickers::instance().takePrompts();
    // Twenty before, on two connections: each read on its own, the right on a connection of its own.
    EXPECT_EQ(spy.trips, 9) << spy.trace.join(QLatin1Char('\n')).toStdString();
    bool rightsHere = false;
    // The word "from" keeps the seeding INSERT INTO ID_Right from counting as a read of the right.
    for (const QString &line : std::as_const(spy.trace))
        rightsHere = rightsHere || line.contains(QStringLiteral("from ID_Right"));
    EXPECT_TRUE(rightsHere) << "the right is read on the board's connection";
}

INSTANTIATE_TEST_SUITE_P(Db, StartupTrips, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
