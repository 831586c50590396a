/*
 * Tests the message catalogue and the right check that takes its texts from it. A small SQLite
 * catalogue is written into a temporary folder, opened with InitMsgDB, read through LocalMsg and
 * IDMSG, and closed with CloseMsgDB. SetRight takes the connection string, group and user from
 * SettingsStore, looks up the user and the program's right row, and answers with a bool, a message
 * and hidden buttons. The catalogue has to be open before SetRight runs, and the connection string
 * must be saved again before each call that is to connect, because a call empties it.
 */
#include "data/message_catalogue.h"
#include "data/rights.h"
#include "widgets/form_rights.h"
#include "suite_db.h"

#include "app/text_helpers.h"
#include "platform/settings_store.h"

#include <QPushButton>
#include <QWidget>

using namespace rv;
using platform::SettingsStore;

namespace {

// A catalogue file like the one rvsuite ships, with the messages a test needs.
void MakeCatalogue(const QString &path)
{
    // A connection of its own, so gCN() is left alone. SQLite creates the file when it does not
    // exist, and the .MDB ending used by the callers makes no difference to the driver.
    data::Connection cn;
    cn.openDriver(QStringLiteral("QSQLITE"), path);
    cn.Execute(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30) PRIMARY KEY, MsgText varchar(255))"));
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('ErrorNoUserRec', '無此使用者')"));
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('ErrorNoRightRec', '無此程式權限')"));
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('ErrorNoRunRight', '無執行權限')"));
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('Connect_IDMENU_Fail', '主選單資料庫連線失敗')"));
    // The first place-holder stands here twice, to show that an argument replaces each occurrence
    // and not just the first.
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('Three', 'a%%1b%%2c%%3d%%1')"));
    cn.Execute(QStringLiteral("INSERT INTO Msg VALUES ('Null', NULL)"));
}

class MsgCatalogueTest : public test::RvTest {
protected:
    void TearDown() override
    {
        // The open catalogue is shared by the whole process and its file lies in dir. TearDown
        // runs before the members are destroyed, so it is closed before the folder is removed.
        data::CloseMsgDB();
        // The tests point gsIniFile and gsErrFile into dir, and those paths must not outlive it.
        app::SharedValues::reset();
        test::RvTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(MsgCatalogueTest, TextsWithPlaceHoldersAndUnknownIds)
{
    // The INI file is named but not written, so InitMsgDB has to fall back on the name IDMSG.MDB
    // in the given folder.
    app::G().gsIniFile = dir.filePath(QStringLiteral("IDPARAM.INI"));
    MakeCatalogue(dir.filePath(QStringLiteral("IDMSG.MDB")));
    ASSERT_TRUE(data::InitMsgDB(dir.path()));
    // An empty optional means the argument was not given, which differs from giving an empty text.
    // With only "1" given, both first place-holders change and the second and third stay as they
    // are.
    struct Case { std::optional<QString> p1, p2, p3; const char *expected; } const cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "a%%1b%%2c%%3d%%1"},
        {QStringLiteral("1"), std::nullopt, std::nullopt, "a1b%%2c%%3d1"},
        {QStringLiteral("1"), QStringLiteral("2"), std::nullopt, "a1b2c%%3d1"},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), "a1b2c3d1"},
        // A later place-holder is replaced only when every earlier argument is given.
        {std::nullopt, QStringLiteral("2"), QStringLiteral("3"), "a%%1b%%2c%%3d%%1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(data::LocalMsg(QStringLiteral("Three"), c.p1, c.p2, c.p3), QString::fromUtf8(c.expected));
    // With an open catalogue, an unknown id comes back as its own text.
    EXPECT_EQ(data::LocalMsg(QStringLiteral("ProgStopRun")), QStringLiteral("ProgStopRun"));
    EXPECT_EQ(data::IDMSG(QStringLiteral("ErrorNoUserRec")), QStringLiteral("無此使用者"));
    // A NULL text reads as empty, even when an argument is passed for it.
    EXPECT_EQ(data::LocalMsg(QStringLiteral("Null"), QStringLiteral("x")), QString());
}

TEST_F(MsgCatalogueTest, MissingCatalogueIsReportedAndLaterTextsAreEmpty)
{
    app::G().gsIniFile = dir.filePath(QStringLiteral("IDPARAM.INI"));
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    // The INI entry replaces the default file name. MSG.DB is not created, so opening it must
    // fail.
    test::WriteBytes(app::G().gsIniFile, "[PARAM]\r\nIDMSG=MSG.DB\r\n");
    EXPECT_FALSE(data::InitMsgDB(dir.path()));
    const QString path = dir.path() + QStringLiteral("/MSG.DB");
    EXPECT_EQ(app::G().gvMsg, QStringLiteral("Error Open MSGDB:") + path);
    const QList<test::Prompt> expected{{QStringLiteral("SysMsgBox"), app::G().gvMsg, app::kProgramTitle, QStringLiteral("OK:Information")}};
    EXPECT_EQ(dialogs().takePrompts(), expected);
    // Without a catalogue the result is empty, unlike the unknown id in an open one, and the
    // failure is written to the error file under the method's name.
    EXPECT_EQ(data::LocalMsg(QStringLiteral("ProgStopRun")), QString());
    EXPECT_TRUE(test::ReadBytes(app::G().gsErrFile).contains("(LocalMsg)"));
}

// One start of the program: the rows present in the database, and the answer, message and hidden
// buttons that must follow.
struct RightCase {
    const char *name;
    bool userRow;
    bool rightRow;
    // Just an upper-case "N" refuses the run; an empty flag or "n" allows it.
    const char *rflag;
    const char *flags;        // A, D, U, Q, P
    bool allowed;
    const char *message;
    const char *hidden;       // buttons hidden, space-separated
};

class RightsTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override
    {
        // Also closes the catalogue when a failed ASSERT leaves the loop before the close at its
        // end.
        data::CloseMsgDB();
        test::RvTest::TearDown();
    }
};

TEST_P(RightsTest, RightRowsDecideAndHideButtons)
{
    // The button flags work the other way round from RFlag: anything but "Y" hides. In "only Y
    // counts" the five flags are 'y', blank, 'Y', NULL and 'Y', so add, delete and query are
    // refused; the query flag hides both cmdBrowse and cmdQuery. The last case has a right row but
    // no user, which shows that the user is checked first.
    const RightCase cases[] = {
        {"full rights", true, true, "Y", "YYYYY", true, "", ""},
        {"empty RFlag allows", true, true, "", "YYYYY", true, "", ""},
        {"lower-case n allows", true, true, "n", "YYYYY", true, "", ""},
        {"no print, no delete", true, true, "Y", "YNYYN", true, "", "cmdDelete cmdPrint"},
        {"only Y counts", true, true, "Y", "y Y\0YN", true, "", "cmdAddNew cmdDelete cmdBrowse cmdQuery"},
        {"no update", true, true, "Y", "YYNYY", true, "", "cmdUpdate"},
        {"run refused", true, true, "N", "YYYYY", false, "無執行權限", ""},
        {"no right row", true, false, "", "", false, "無此程式權限", ""},
        {"no user row", false, true, "Y", "YYYYY", false, "無此使用者", ""},
    };
    test::SuiteDb db(GetParam());
    QTemporaryDir dir;
    MakeCatalogue(dir.filePath(QStringLiteral("IDMSG.MDB")));
    auto &cn = data::gCN();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app::G().gsIniFile = dir.filePath(QStringLiteral("IDPARAM.INI"));
        ASSERT_TRUE(data::InitMsgDB(dir.path()));
        // Both tables are emptied so that a case sees no rows of the one before.
        cn.Execute(QStringLiteral("DELETE FROM ID_User"));
        cn.Execute(QStringLiteral("DELETE FROM ID_Right"));
        if (c.userRow)
            cn.Execute(QStringLiteral("INSERT INTO ID_User (UserID) VALUES ('U9')"));
        if (c.rightRow) {
            // The length is given because one case holds a zero byte, which would end a plain C
            // string. A case with a right row must therefore supply at least five characters.
            const QByteArray f(c.flags, 5);
            // A zero byte stands for SQL NULL; other characters become quoted literals.
            auto flag = [&](int i) { return f.at(i) == '\0' ? QStringLiteral("NULL") : app::SQLStr(QString(QChar(f.at(i)))); };
            cn.Execute(QStringLiteral("INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                                      "VALUES ('G1', 'QN3', 'RVPROG', %1, %2, %3, %4, %5, %6)")
                           .arg(app::SQLStr(QString::fromLatin1(c.rflag)), flag(0), flag(1), flag(2), flag(3), flag(4)));
        }
        data::DV().gsAPID = QStringLiteral("QN3");
        // Saved anew for each case, since SetRight empties these keys. The menu connection string
        // leads to the same test database, so SetRight finds the rows inserted above.
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"), db.connString());
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID"), QStringLiteral("G1"));
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("U9"));

        QWidget form;
        // No flag governs cmdBook, so it must stay visible in each case.
        QStringList names{QStringLiteral("cmdAddNew"), QStringLiteral("cmdQuery"), QStringLiteral("cmdBrowse"),
                          QStringLiteral("cmdUpdate"), QStringLiteral("cmdDelete"), QStringLiteral("cmdPrint"),
                          QStringLiteral("cmdBook")};
        for (const QString &n : names)
            (new QPushButton(n, &form))->setObjectName(n);
        // A child widget counts as visible only when its parent is shown; without this, each
        // button would be reported as hidden.
        form.show();

        // A leftover text shows that SetRight clears the message when the run is allowed.
        QString message = QStringLiteral("old");
        // The id is passed in lower case while the row holds 'RVPROG', so the lookup must not
        // depend on the caller's case.
        EXPECT_EQ(data::SetRight(QStringLiteral("rvprog"), message, &form), c.allowed);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(app::G().gsUserID, QStringLiteral("U9"));
        EXPECT_EQ(data::DV().gsGrpID, QStringLiteral("G1"));
        QStringList hidden;
        for (const QString &n : names)
            if (!form.findChild<QWidget *>(n)->isVisible())
                hidden << n;
        // The table and the name list use different orders, so both sides are sorted before
        // comparing.
        hidden.sort();
        QStringList expected = QString::fromLatin1(c.hidden).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        expected.sort();
        EXPECT_EQ(hidden, expected);
        // The hand-over serves one start only.
        for (const char *k : {"IDMENUCNTSTR", "GrpID", "UserID"})
            EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QLatin1String(k), QStringLiteral("x")), QString()) << k;
        data::CloseMsgDB();
    }
}

TEST_P(RightsTest, SecondStartWithoutHandOverFindsNoUser)
{
    test::SuiteDb db(GetParam());
    QTemporaryDir dir;
    app::G().gsIniFile = dir.filePath(QStringLiteral("IDPARAM.INI"));
    MakeCatalogue(dir.filePath(QStringLiteral("IDMSG.MDB")));
    ASSERT_TRUE(data::InitMsgDB(dir.path()));
    // There is a user but no right row. The message about the missing right therefore proves that
    // the first call connected and found the user.
    data::gCN().Execute(QStringLiteral("INSERT INTO ID_User (UserID) VALUES ('U9')"));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"), db.connString());
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("U9"));
    QString message;
    // The form may be null; then there are no buttons to hide.
    data::SetRight(QStringLiteral("RV"), message, nullptr);
    EXPECT_EQ(message, QStringLiteral("無此程式權限"));

    // The menu connection string is gone now: the connection fails, the box masks the password.
    app::G().gsUserID = QStringLiteral("before");
    EXPECT_FALSE(data::SetRight(QStringLiteral("RV"), message, nullptr));
    EXPECT_EQ(app::G().gsUserID, QString());
    // The connection string follows the line break, and as it is empty now, nothing comes after
    // it.
    EXPECT_EQ(app::G().gvMsg, QStringLiteral("主選單資料庫連線失敗\r\n"));
    // Taking the prompts here also empties the list, so the next count covers the second failure
    // alone.
    EXPECT_EQ(dialogs().takePrompts().size(), 1);

    // A string that cannot connect but carries a password, to see what the failure text does with
    // it.
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR"),
                        QStringLiteral("Provider=SQLOLEDB;Data Source=nowhere;Password=s3cret"));
    EXPECT_FALSE(data::SetRight(QStringLiteral("RV"), message, nullptr));
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("主選單資料庫連線失敗\r\nProvider=SQLOLEDB;Data Source=nowhere;Password=***"));
    // The password must stay out of the error file as well as the message box.
    EXPECT_FALSE(test::ReadBytes(db.errFile()).contains("s3cret"));
}

INSTANTIATE_TEST_SUITE_P(Db, RightsTest, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
