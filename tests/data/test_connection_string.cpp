#include "app/shared_values.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/suite_connection.h"
#include "platform/settings_store.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>

using namespace rv;
using data::Engine;

namespace {

class ConnectionStringTest : public test::RvTest {};

struct MappingCase {
    const char *stored;        // as the menu program keeps it
    const char *afterPassword; // after the password "pw" is added
    const char *driver;
    Engine engine;
    const char *database;
    const char *host;
    const char *user;
    const char *password;
};

TEST_F(ConnectionStringTest, ProvidersMapToQtDriversAndPasswordsAreAddedOnce)
{
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("SqlServerOdbcDriver"),
                                  QStringLiteral("FreeTDS"));
    const MappingCase cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv\\POS;Initial Catalog=QN3;User ID=sa",
         "Provider=SQLOLEDB.1;Data Source=srv\\POS;Initial Catalog=QN3;User ID=sa;Password=pw;", "QODBC",
         Engine::SqlServer, "DRIVER=FreeTDS;SERVER=srv\\POS;DATABASE=QN3;UID=sa;PWD=pw;", "", "", ""},
        {"Provider=SQLNCLI11;Server=srv,1433;Database=QN3;UID=sa;PASSWORD=x;y",
         "Provider=SQLNCLI11;Server=srv,1433;Database=QN3;UID=sa;PASSWORD=x;y", "QODBC", Engine::SqlServer,
         "DRIVER=FreeTDS;SERVER=srv,1433;DATABASE=QN3;UID=sa;PWD=x;", "", "", ""},
        {"Provider=MSOLEDBSQL;Data Source=srv;Initial Catalog=QN3;Integrated Security=SSPI",
         "Provider=MSOLEDBSQL;Data Source=srv;Initial Catalog=QN3;Integrated Security=SSPI;Password=pw;", "QODBC",
         Engine::SqlServer, "DRIVER=FreeTDS;SERVER=srv;DATABASE=QN3;Trusted_Connection=yes;", "", "", ""},
        {"Provider=MSDASQL.1;DSN=pos;User ID=rv",
         "Provider=MSDASQL.1;DSN=pos;User ID=rv;Password=pw;", "QODBC", Engine::Odbc,
         "DSN=pos;UID=rv;PWD=pw;", "", "", ""},
        {"DSN=pos;UID=rv;pwd={a;b}",
         "DSN=pos;UID=rv;pwd={a;b};Password=pw;", "QODBC", Engine::Odbc,
         "DSN=pos;UID=rv;pwd={a;b};PWD=pw;", "", "", ""},
        {"Provider=PostgreSQL OLE DB Provider;Data Source=10.0.0.5;Port=5433;Initial Catalog=qn3;User ID=rv",
         "Provider=PostgreSQL OLE DB Provider;Data Source=10.0.0.5;Port=5433;Initial Catalog=qn3;User ID=rv;Password=pw;",
         "QPSQL", Engine::Postgres, "qn3", "10.0.0.5", "rv", "pw"},
        {"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=db;Database=qn3;UID=rv",
         "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=db;Database=qn3;UID=rv;Password=pw;",
         "QPSQL", Engine::Postgres, "qn3", "db", "rv", "pw"},
        {"Provider=SQLite3;Data Source=/srv/pos/QN3.db",
         "Provider=SQLite3;Data Source=/srv/pos/QN3.db;Password=pw;", "QSQLITE", Engine::SQLite,
         "/srv/pos/QN3.db", "", "", ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\QN3\\QN3.MDB",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\QN3\\QN3.MDB;Jet OLEDB:Database Password=pw;", "QODBC",
         Engine::Access, "DRIVER=Test Access;DBQ=C:\\QN3\\QN3.MDB;PWD=pw;", "", "", ""},
    };
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("AccessOdbcDriver"),
                                  QStringLiteral("Test Access"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString used = data::AppendPassword(QString::fromUtf8(c.stored), QStringLiteral("pw"));
        EXPECT_EQ(used, QString::fromUtf8(c.afterPassword));
        const data::DriverSpec s = data::MapConnectionString(used);
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        EXPECT_EQ(s.driver, QString::fromUtf8(c.driver));
        EXPECT_EQ(s.engine, c.engine);
        EXPECT_EQ(s.database, QString::fromUtf8(c.database));
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
    }
    EXPECT_EQ(data::MapConnectionString(QStringLiteral("Provider=SQLite3;Data Source=a.db;Password=;")).port, -1);
    EXPECT_EQ(data::MapConnectionString(QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=5433;Password=;")).port, 5433);

    // Without an Access driver a Jet string fails clearly instead of trying to open.
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("AccessOdbcDriver"),
                                  QStringLiteral(""));
    qputenv("ODBCSYSINI", QByteArray("/nonexistent"));
    const auto jet = data::MapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
    qunsetenv("ODBCSYSINI");
    EXPECT_TRUE(jet.error.contains(QStringLiteral("Access")));
    EXPECT_FALSE(data::MapConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=x")).error.isEmpty());
}

TEST_F(ConnectionStringTest, PasswordRulesOnTheStoredString)
{
    struct Case { const char *stored, *pwd, *expected; } const cases[] = {
        {"Provider=SQLOLEDB;Data Source=s", "", "Provider=SQLOLEDB;Data Source=s;Password=;"},
        {"Provider=SQLOLEDB;Data Source=s;password=abc", "pw", "Provider=SQLOLEDB;Data Source=s;password=abc"},
        {"Provider=SQLOLEDB;Data Source=s;PassWord=", "pw", "Provider=SQLOLEDB;Data Source=s;PassWord="},
        // ".Jet." only counts from the second character on.
        {".Jet.x;Data Source=a", "pw", ".Jet.x;Data Source=a;Password=pw;"},
        {"Provider=Microsoft.JET.OLEDB.4.0;Data Source=a.mdb", "pw",
         "Provider=Microsoft.JET.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=pw;"},
        // A PWD= key is not "Password=": the rule works on the text as written.
        {"DSN=pos;PWD=x", "pw", "DSN=pos;PWD=x;Password=pw;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(data::AppendPassword(QString::fromUtf8(c.stored), QString::fromUtf8(c.pwd)), QString::fromUtf8(c.expected))
            << c.stored;
}

TEST_F(ConnectionStringTest, DialectDetectedFromStringThenProvider)
{
    struct Case { const char *provider, *cs, *now, *quote, *name; } const cases[] = {
        {"SQLOLEDB.1", "Provider=SQLOLEDB.1;Data Source=s", "getDate()", "'", "MS_SQL"},
        {"SQLNCLI11", "Provider=SQLNCLI11;Data Source=s", "getDate()", "'", "SQL_DB"},
        {"MSDAORA.1", "Provider=MSDAORA.1;Data Source=o", "SYSDATE", "TO_DATE", "ORACLE"},
        {"MSDASQL", "DSN=pos", "now()", "'", "PG_SQL"},
        {"Microsoft.Jet.OLEDB.4.0", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "now()", "#", "ACCESS"},
        {"PGNP.1", "Provider=PGNP.1;Extended Properties=postgresql", "now()", "'", "PG_SQL"},
        {"SQLOLEDB", "Provider=SQLOLEDB;Initial Catalog=PostgreSQLCopy", "now()", "'", "PG_SQL"},
        {"SQLite3", "Provider=SQLite3;Data Source=a.db",
         "strftime('%Y-%m-%d %H:%M:%S' , 'now', 'localtime')", "'", "SQLITE"},
        // At the first character the name does not count; the provider decides.
        {"SQLOLEDB", "PostgreSQL;Data Source=s", "getDate()", "'", "MS_SQL"},
        {"Other", "Provider=Other", "getDate()", "'", "SQL_DB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cs);
        data::Connection cn;
        cn.provider = QString::fromUtf8(c.provider);
        cn.connectionString = QStringLiteral("ignored when a string is given");
        data::SetDBType(&cn, QString::fromUtf8(c.cs));
        EXPECT_EQ(cn.dialect().nowSQL, QString::fromUtf8(c.now));
        EXPECT_EQ(cn.dialect().dateQuote, QString::fromUtf8(c.quote));
        EXPECT_EQ(cn.dialect().name, QString::fromUtf8(c.name));
        EXPECT_EQ(app::G().gsDateQuote, QString::fromUtf8(c.quote));
    }
    app::SharedValues::reset();
}

TEST_F(ConnectionStringTest, MissingSQLiteFileIsNotCreated)
{
    QTemporaryDir dir;
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    const QString file = dir.filePath(QStringLiteral("typo.db"));
    data::Connection cn;
    EXPECT_FALSE(data::ConnectADO(QStringLiteral("Provider=SQLite3;Data Source=") + file + QStringLiteral(";Password=pw;"), cn));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(cn.isOpen());
    const QByteArray err = test::ReadBytes(app::G().gsErrFile);
    EXPECT_TRUE(err.contains("(ConnectADO:Provider=SQLite3;Data Source=")) << err.toStdString();
    EXPECT_TRUE(err.contains(";Password=***;)"));
    app::SharedValues::reset();
}

TEST_F(ConnectionStringTest, PasswordValuesAreMasked)
{
    struct Case { const char *in, *out; } const cases[] = {
        {"Provider=SQLOLEDB;Data Source=s;Password=secret;", "Provider=SQLOLEDB;Data Source=s;Password=***;"},
        {"Provider=SQLOLEDB;password = 'se;cret' ;User ID=sa", "Provider=SQLOLEDB;password =*** ;User ID=sa"},
        {"DSN=x;PWD={a;b}}c};UID=u", "DSN=x;PWD=***;UID=u"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a;Jet OLEDB:Database Password=pw;",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a;Jet OLEDB:Database Password=***;"},
        {"Password=top", "Password=***"},
        {"Provider=SQLOLEDB;Data Source=Passwords", "Provider=SQLOLEDB;Data Source=Passwords"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(data::MaskPassword(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ConnectionStringTest, EncryptIsItsOwnInverse)
{
    const QString key = data::PasswordKey();
    EXPECT_EQ(key, data::kDefaultPasswordKey);
    EXPECT_EQ(key.size(), 6);
    EXPECT_EQ(data::Encrypt(QString(), key), QString());
    for (const QString &x : {QStringLiteral("sa"), QStringLiteral("P@ssw0rd-1234567"), QStringLiteral("a b~\x7f")}) {
        const QString e = data::Encrypt(x, key);
        EXPECT_NE(e, x);
        EXPECT_EQ(data::Encrypt(e, key), x);
    }
    // Each character is combined with the key character at its position, cycling.
    EXPECT_EQ(data::Encrypt(QStringLiteral("AAAAAAA"), QStringLiteral("ABCDEF")),
              QString::fromLatin1("\x00\x03\x02\x05\x04\x07\x00", 7));

    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("PwdKey"), QStringLiteral("XYZXYZ"));
    EXPECT_EQ(data::PasswordKey(), QStringLiteral("XYZXYZ"));
    platform::SettingsStore::remove(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("PwdKey"));

    // An empty key is an error of the trail "Encrypt" and gives "".
    EXPECT_EQ(data::Encrypt(QStringLiteral("abc"), QString()), QString());
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("(Encrypt)")));
}

} // namespace
