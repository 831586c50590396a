#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/libpq_conninfo.h"
#include "data/suite_connection.h"
#include "platform/settings_store.h"
#include "support/connection_string_checks.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace rv;
using data::Engine;

namespace {

// The base class supplies dialogs(), from which the tests take the prompts that the code under
// test raised.
class ConnectionStringTest : public test::RvTest {};

// One row follows a string through both steps: AppendPassword turns stored into afterPassword, and
// MapConnectionString turns that into the remaining fields.
struct MappingCase {
    const char *stored;        // as the menu program keeps it
    const char *afterPassword; // after the password "pw" is added
    const char *driver;
    Engine engine;
    // The meaning depends on the driver: a complete ODBC connection text for QODBC, a file path
    // for QSQLITE, a plain database name for QPSQL.
    const char *database;
    const char *host;
    const char *user;
    // Filled for PostgreSQL. For ODBC the password travels inside the database text as PWD=.
    const char *password;
};

TEST_F(ConnectionStringTest, ProvidersMapToQtDriversAndPasswordsAreAddedOnce)
{
    // Fixes the driver name that SQL Server strings are mapped to, so the expected DRIVER=FreeTDS
    // does not depend on what is installed on the machine.
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("SqlServerOdbcDriver"),
                                  QStringLiteral("FreeTDS"));
    // In the second row PASSWORD= is already there, whatever its case, so nothing is added; its
    // unquoted semicolon ends the value, which leaves PWD=x. Integrated Security becomes
    // Trusted_Connection=yes and the added password is left out of the ODBC text. An MSDASQL
    // string normally stays with ODBC, but one that names a PostgreSQL driver goes to QPSQL with
    // its server, database and user split into fields.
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
    // Needed before the loop, because the Jet row looks up its driver name when it is mapped.
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("AccessOdbcDriver"),
                                  QStringLiteral("Test Access"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString used = data::AppendPassword(QString::fromUtf8(c.stored), QStringLiteral("pw"));
        EXPECT_EQ(used, QString::fromUtf8(c.afterPassword));
        // Maps the string with the password already added, as a real connection would, and not the
        // stored one.
        const data::DriverSpec s = data::MapConnectionString(used);
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        EXPECT_EQ(s.driver, QString::fromUtf8(c.driver));
        EXPECT_EQ(s.engine, c.engine);
        EXPECT_EQ(s.database, QString::fromUtf8(c.database));
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
    }
    // A string without a port yields -1, which is also Qt's value for "use the driver's default".
    EXPECT_EQ(data::MapConnectionString(QStringLiteral("Provider=SQLite3;Data Source=a.db;Password=;")).port, -1);
    EXPECT_EQ(data::MapConnectionString(QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=5433;Password=;")).port, 5433);

    // Without an Access driver a Jet string fails clearly instead of trying to open.
    platform::SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Data"), QStringLiteral("AccessOdbcDriver"),
                                  QStringLiteral(""));
    // unixODBC looks for its list of installed drivers in this folder. Pointing it at a missing
    // one hides any Access driver the machine may have, so the lookup finds none.
    qputenv("ODBCSYSINI", QByteArray("/nonexistent"));
    const auto jet = data::MapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
    // Put back before the checks, so later ODBC lookups in this process are not affected.
    qunsetenv("ODBCSYSINI");
    EXPECT_TRUE(jet.error.contains(QStringLiteral("Access")));
    // A provider with no mapping also reports an error instead of falling back to some driver.
    EXPECT_FALSE(data::MapConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=x")).error.isEmpty());
}

TEST_F(ConnectionStringTest, PasswordRulesOnTheStoredString)
{
    // An existing "Password=" in any case blocks the addition, even with nothing after it. In
    // libpq's keyword form the value is wrapped in single quotes with a backslash before each
    // quote and backslash, so p'w \x becomes 'p\'w \\x'. In a URI it is percent-encoded, "a b;&"
    // becoming a%20b%3B%26, and joined with "?" or, where a query already exists, with "&". A
    // password in the user part of the URI counts as present.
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
        // libpq keywords and URIs take it in their own syntax, and no empty one.
        {"host=db dbname=rv", "p'w \\x", "host=db dbname=rv password='p\\'w \\\\x'"},
        {"host=db dbname=rv password=old", "pw", "host=db dbname=rv password=old"},
        {"host=db dbname=rv", "", "host=db dbname=rv"},
        {"postgresql://pos@h1:6501,h2/rv", "a b;&", "postgresql://pos@h1:6501,h2/rv?password=a%20b%3B%26"},
        {"postgresql://pos@h/rv?sslmode=require", "pw", "postgresql://pos@h/rv?sslmode=require&password=pw"},
        {"postgresql://pos:old@h/rv", "pw", "postgresql://pos:old@h/rv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(data::AppendPassword(QString::fromUtf8(c.stored), QString::fromUtf8(c.pwd)), QString::fromUtf8(c.expected))
            << c.stored;
}

TEST_F(ConnectionStringTest, DialectDetectedFromStringThenProvider)
{
    // The string is searched first: "PostgreSQL" inside the catalog name PostgreSQLCopy makes the
    // dialect PG_SQL although the provider is SQLOLEDB. Where the string says nothing, the
    // provider decides, so the bare "DSN=pos" under MSDASQL is PG_SQL too. The quote column is
    // usually the character around a date literal, but for Oracle it holds the function name
    // TO_DATE.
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
        // The connection is never opened here, so the provider that SetDBType consults has to be
        // filled in by hand.
        cn.provider = QString::fromUtf8(c.provider);
        // Would give a different result if it were read, which shows that the string passed in
        // takes precedence.
        cn.connectionString = QStringLiteral("ignored when a string is given");
        data::SetDBType(&cn, QString::fromUtf8(c.cs));
        EXPECT_EQ(cn.dialect().nowSQL, QString::fromUtf8(c.now));
        EXPECT_EQ(cn.dialect().dateQuote, QString::fromUtf8(c.quote));
        EXPECT_EQ(cn.dialect().name, QString::fromUtf8(c.name));
        // SetDBType also writes the date quote to the shared values, which is why they are reset
        // after the loop.
        EXPECT_EQ(app::G().gsDateQuote, QString::fromUtf8(c.quote));
    }
    app::SharedValues::reset();
}

TEST_F(ConnectionStringTest, MissingSQLiteFileIsNotCreated)
{
    QTemporaryDir dir;
    // Must be set before the attempt, since ConnectADO reports its failure to this file.
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    const QString file = dir.filePath(QStringLiteral("typo.db"));
    data::Connection cn;
    // SQLite would by default create the file, and a mistyped path would then look like an empty
    // but working database.
    EXPECT_FALSE(data::ConnectADO(QStringLiteral("Provider=SQLite3;Data Source=") + file + QStringLiteral(";Password=pw;"), cn));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(cn.isOpen());
    // The log entry repeats the connection string so that the wrong path can be seen, with the
    // password replaced by ***.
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
        {"host=db password='se cr\\'et' user=u", "host=db password=*** user=u"},
        {"host=db dbname=rv sslpassword=key password=pw", "host=db dbname=rv sslpassword=*** password=***"},
        {"postgresql://u:pw@h1,h2/db?sslmode=require&password=x", "postgresql://u:***@h1,h2/db?sslmode=require&password=***"},
        // Blanks of other scripts are blanks to the suite's reader, and so to its mask.
        {"Provider=SQLOLEDB;Data Source=s;\u3000Password=secret;", "Provider=SQLOLEDB;Data Source=s;\u3000Password=***;"},
        {"Provider=SQLOLEDB;Password=\u00a0'se;cret';User ID=sa", "Provider=SQLOLEDB;Password=***;User ID=sa"},
        // A value never closed runs to the end of the string, and is hidden to its end.
        {"DSN=x;UID=u;PWD={;secret", "DSN=x;UID=u;PWD=***"},
        {"Provider=SQLOLEDB;Password='se;cret;User ID=sa", "Provider=SQLOLEDB;Password=***"},
        {"Provider=SQLOLEDB;Jet OLEDB:Database\u00a0Password=secret", "Provider=SQLOLEDB;Jet OLEDB:Database\u00a0Password=***"},
        // libpq's keys as libpq reads them: a percent-encoded key, a password a typist glued on.
        {"postgresql://h/rv?pass%77ord=secret&sslmode=require", "postgresql://h/rv?pass%77ord=***&sslmode=require"},
        {"host=db dbname=rv\u3000password=secret", "host=db dbname=rv\u3000password=***"},
        {"host=db user=rv\\ password='secret'", "host=db user=rv\\ password=***"},
        // What cannot be read loses everything from its first password on.
        {"host=db password='se cret user=u", "host=db password=***"},
        {"postgresql://u:secret@h/rv?password=%zz", "postgresql://u:***@h/rv?***"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(data::MaskPassword(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_FALSE(data::MaskPassword(QString::fromUtf8(c.in)).contains(QLatin1String("secret"))) << c.in;
    }
}

// The suite's reader takes an input method's blanks as blanks: the value after them is read as
// written, quotes and all, and a password with ';' goes in quoted so that it stays one value.
TEST_F(ConnectionStringTest, SuiteStringsReadUnicodeBlanksAndQuotedPasswords)
{
    struct Case {
        const char *cs, *key, *value;
    } const cases[] = {
        {"Provider=PostgreSQL;Data Source=h;Password=\u3000'a;b';User ID=u", "Password", "a;b"},
        {"Provider=PostgreSQL;Data Source=h;\u00a0User ID\u3000=\u00a0pos\u3000;", "User ID", "pos"},
        {"DSN=pos;PWD=\u3000{x;y}}z}", "PWD", "x;y}z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(data::ConnValue(data::ParseConnString(QString::fromUtf8(c.cs)), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value))
            << c.cs;

    const QString stored = QStringLiteral("Provider=PostgreSQL;Data Source=h;Location=rv;User ID=pos");
    for (const QString &pw : {QStringLiteral("pa;ss"), QStringLiteral(" lead"), QStringLiteral("\"q\"uote"), QStringLiteral("{br}")}) {
        SCOPED_TRACE(pw.toStdString());
        const QString used = data::AppendPassword(stored, pw);
        const data::DriverSpec s = data::MapConnectionString(used);
        EXPECT_EQ(s.password, pw);
        EXPECT_EQ(s.user, QStringLiteral("pos"));
        EXPECT_FALSE(data::MaskPassword(used).contains(pw.trimmed().mid(1))) << data::MaskPassword(used).toStdString();
    }
    // A string that ends inside a value it never closes would swallow the password into that value.
    const QString open = QStringLiteral("Provider=PostgreSQL;Data Source='h;Location=rv");
    EXPECT_EQ(data::AppendPassword(open, QStringLiteral("pw")), open);
}

// The password joins libpq's reading of the stored string as one more keyword: whatever the
// string ends with (an empty value, a backslash) or holds (a '?' in a URI's user name, a query
// that is empty or ends in '&'), it is the password and nothing else.
TEST_F(ConnectionStringTest, PasswordJoinsTheParsedString)
{
    struct Case {
        const char *stored;
        const char *user, *database, *host, *options;
    } const cases[] = {
        {"host=db dbname=rv user=pos application_name=", "pos", "rv", "db", "application_name=''"},
        {"host=db dbname=rv user=pos\\", "pos", "rv", "db", ""},
        {"host=db dbname=rv user=pos application_name=\\", "pos", "rv", "db", "application_name=''"},
        {"host=db dbname=rv user='po s' application_name=''", "po s", "rv", "db", "application_name=''"},
        {"postgresql://pos?x@db/rv", "pos?x", "rv", "db", ""},
        {"postgresql://pos@db/rv?", "pos", "rv", "db", ""},
        {"postgresql://pos@db/rv?sslmode=require&", "pos", "rv", "db", "sslmode='require'"},
        {"postgresql://pos@db/rv?application_name=", "pos", "rv", "db", "application_name=''"},
        {"postgresql://pos@db", "pos", "", "db", ""},
    };
    for (const QString &pw : {QStringLiteral("s3cret"), QStringLiteral("s3cret' x=\\"), QStringLiteral("s3cret&a=b?#")}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.stored) + " / " + pw.toStdString());
            const QString used = data::AppendPassword(QString::fromUtf8(c.stored), pw);
            const data::DriverSpec s = data::MapConnectionString(used);
            EXPECT_EQ(s.error, QString());
            EXPECT_EQ(s.password, pw);
            EXPECT_EQ(s.user, QString::fromUtf8(c.user));
            EXPECT_EQ(s.database, QString::fromUtf8(c.database));
            EXPECT_EQ(s.host, QString::fromUtf8(c.host));
            EXPECT_EQ(s.options, QString::fromUtf8(c.options));
            EXPECT_FALSE(data::MaskPassword(used).contains(QLatin1String("s3cret"))) << data::MaskPassword(used).toStdString();
        }
    }
}

// QPSQL's options are read as libpq keywords: a value that mentions a keyword does not set it.
TEST_F(ConnectionStringTest, DriverOptionsAreReadAsKeywords)
{
    struct Case {
        const char *options, *keyword;
        bool named;
    } const cases[] = {
        {"connect_timeout='4'", "connect_timeout", true},
        {"port='1,2';connect_timeout=4", "connect_timeout", true},
        {"application_name='no connect_timeout here'", "connect_timeout", false},
        {"options='-c application_name=x'", "application_name", false},
        {"fallback_application_name='x'", "application_name", false},
        {"sslmode='require' application_name=''", "application_name", true},
        {"", "connect_timeout", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(data::PgOptionsName(QString::fromUtf8(c.options), QString::fromUtf8(c.keyword)), c.named) << c.options;
}

// A PostgreSQL connection in libpq's forms reaches the driver whole: the host list in the host
// field, the driver's other fields from their keywords, every other keyword in the options; the
// stored form is the string as written less its password.
TEST_F(ConnectionStringTest, LibpqKeywordsAndUrisAreKeptWhole)
{
    struct Case {
        const char *cs;
        data::ConnForm form;
        const char *host;
        int port;
        const char *database, *user, *password, *options, *withoutPassword;
    } const cases[] = {
        {"host=127.0.0.1,127.0.0.1 port=6501,6502 dbname=rv user=rv target_session_attrs=read-write",
         data::ConnForm::PgKeywords, "127.0.0.1,127.0.0.1", -1, "rv", "rv", "",
         "port='6501,6502' target_session_attrs='read-write'",
         "host=127.0.0.1,127.0.0.1 port=6501,6502 dbname=rv user=rv target_session_attrs=read-write"},
        {"host = db  dbname='my \\'db\\'' password='pa ss' port=5433 sslmode=require application_name='front desk'",
         data::ConnForm::PgKeywords, "db", 5433, "my 'db'", "", "pa ss", "sslmode='require' application_name='front desk'",
         "host = db  dbname='my \\'db\\'' port=5433 sslmode=require application_name='front desk'"},
        {"password=pw host=db dbname=rv keepalives_idle=30 options='-c search_path=rv' connect_timeout=4",
         data::ConnForm::PgKeywords, "db", -1, "rv", "", "pw",
         "keepalives_idle='30' options='-c search_path=rv' connect_timeout='4'", "host=db dbname=rv keepalives_idle=30 "
                                                                               "options='-c search_path=rv' connect_timeout=4"},
        {"postgresql://r%40v:s%3Bc%40t@h1:6501,h2:6502/r%20v?target_session_attrs=read-write&connect_timeout=5",
         data::ConnForm::PgUri, "h1,h2", -1, "r v", "r@v", "s;c@t",
         "port='6501,6502' target_session_attrs='read-write' connect_timeout='5'",
         "postgresql://r%40v@h1:6501,h2:6502/r%20v?target_session_attrs=read-write&connect_timeout=5"},
        // A host without a port keeps its place in the port list (libpq's default port there).
        {"postgresql://pos@h1:6501,h2/rv", data::ConnForm::PgUri, "h1,h2", -1, "rv", "pos", "", "port='6501,'",
         "postgresql://pos@h1:6501,h2/rv"},
        {"postgres://[::1]:5433/rv?password=x&sslmode=verify-full&ssl=true", data::ConnForm::PgUri, "::1", 5433, "rv", "",
         "x", "sslmode='require'", "postgres://[::1]:5433/rv?sslmode=verify-full&ssl=true"},
        {"postgresql:///rv?host=/var/run/postgresql&user=pos", data::ConnForm::PgUri, "/var/run/postgresql", -1, "rv",
         "pos", "", "", "postgresql:///rv?host=/var/run/postgresql&user=pos"},
        // An empty first host stays in the list (libpq's default, the local socket, there).
        {"postgresql://pos@,h2:5433/rv", data::ConnForm::PgUri, ",h2", -1, "rv", "pos", "", "port=',5433'",
         "postgresql://pos@,h2:5433/rv"},
        // libpq takes an empty item after the last '&', and a scheme in capitals is still one.
        {"POSTGRESQL://h/rv?sslmode=require&password=x&", data::ConnForm::PgUri, "h", -1, "rv", "", "x", "sslmode='require'",
         "POSTGRESQL://h/rv?sslmode=require"},
        // Quoted values keep an ideographic space; the blanks between keywords are ASCII ones.
        {"host=db\tdbname='\u738b\u3000\u5c0f'\nuser=pos", data::ConnForm::PgKeywords, "db", -1, "\u738b\u3000\u5c0f", "pos",
         "", "", "host=db\tdbname='\u738b\u3000\u5c0f'\nuser=pos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cs);
        const QString cs = QString::fromUtf8(c.cs);
        EXPECT_EQ(data::ConnStringForm(cs), c.form);
        const data::DriverSpec s = data::MapConnectionString(cs);
        EXPECT_EQ(s.error, QString());
        EXPECT_EQ(s.driver, QStringLiteral("QPSQL"));
        EXPECT_EQ(s.provider, QStringLiteral("PostgreSQL")) << "the dialect is PostgreSQL's";
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.database, QString::fromUtf8(c.database));
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        EXPECT_EQ(s.options, QString::fromUtf8(c.options));
        const QString stored = data::ParsePgConnInfo(cs).withoutPassword;
        EXPECT_EQ(stored, QString::fromUtf8(c.withoutPassword));
        // The stored form with the password added back reaches the same place with it.
        if (*c.password) {
            const data::DriverSpec again = data::MapConnectionString(data::AppendPassword(stored, s.password));
            EXPECT_EQ(again.password, s.password);
            EXPECT_EQ(again.options, s.options);
            EXPECT_TRUE(data::SameDatabaseAndUser(stored, cs));
        }
    }
    // Suite strings stay the suite's, even with a libpq word among their keys.
    for (const char *suite : {"Provider=PostgreSQL;Data Source=h;Location=rv;User ID=pos;", "DSN=pos; user=rv",
                              "DSN=pos;UID=rv;pwd={a;b}", "Data Source=x;user=y", "Password=top", "sqlite:/tmp/x.db"})
        EXPECT_EQ(data::ConnStringForm(QString::fromUtf8(suite)), data::ConnForm::Suite) << suite;
    // Another host list or port list is another database.
    EXPECT_FALSE(data::SameDatabaseAndUser(QStringLiteral("host=h1,h2 port=1,2 dbname=rv"),
                                           QStringLiteral("host=h1,h2 port=1,3 dbname=rv")));
}

// What RV cannot hand to libpq as it stands is refused before anything is sent, in the operator's
// words, naming the keyword; a secret is never repeated.
TEST_F(ConnectionStringTest, LibpqKeywordsThatCannotBePassedOnAreRefusedByName)
{
    struct Case {
        const char *cs;
        const char *named;
    } const cases[] = {
        {"host=db dbname=rv bogus=1", "\"bogus\""},
        {"bogus=1 host=db dbname=rv", "\"bogus\""},
        {"host=db dbname=rv Host=x", "\"Host\""},
        {"postgresql://h/rv?bogus=1", "\"bogus\""},
        {"host=db dbname=rv replication=database", "\"replication\""},
        {"host=db sslpassword=s3cret dbname=rv", "\"sslpassword\""},
        {"host=db dbname=rv client_encoding=BIG5", "\"client_encoding\""},
        {"host=db dbname=rv sslmode=required", "sslmode 的值 \"required\" 無效"},
        {"postgresql://h/rv?target_session_attrs=primary-only", "target_session_attrs 的值 \"primary-only\""},
        {"host=db dbname=rv connect_timeout=ten", "connect_timeout 的值 \"ten\""},
        {"host=db dbname=rv port=5432x", "port 的值 \"5432x\""},
        {"host=h1,h2,h3 port=1,2 dbname=rv", "3 台主機, 卻有 2 個連接埠"},
        {"host=db dbname=rv application_name='a;b'", "application_name 的值含有分號"},
        {"host=db dbname='rv", "\"dbname\" 的值少了結尾的單引號"},
        {"host=db dbname", "\"dbname\" 之後缺少 \"=\""},
        {"postgresql://h/rv?sslmode", "\"sslmode\" 缺少 \"=\""},
        {"postgresql://u:s3cret%zz@h/rv", "密碼的百分比編碼"},
        {"postgresql://[::1/rv", "\"]\""},
        // libpq's percent-decoding takes two hex digits, no sign.
        {"postgresql://h/rv?application_name=%+e", "百分比編碼"},
        {"postgresql://u:s3cret@h/r%+1v", "百分比編碼"},
        {"postgresql://h/rv?ssl=false", "\"ssl\""},
        // A blank of another script between keywords is part of a value to libpq: refused, by name.
        {"host=db\u00a0dbname=rv user=pos", "host 的值含有全形或不斷行空白"},
        {"host=db dbname=rv\u3000password=s3cret", "dbname 的值含有全形或不斷行空白"},
        {"host=db dbname=rv\u3000sslmode=require", "dbname 的值含有全形或不斷行空白"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cs);
        const data::DriverSpec s = data::MapConnectionString(QString::fromUtf8(c.cs));
        EXPECT_EQ(s.engine, Engine::Postgres);
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.named))) << s.error.toStdString();
        EXPECT_FALSE(s.error.contains(QLatin1String("s3cret"))) << s.error.toStdString();
    }
    // A keyword of a newer libpq than the one installed is named as such.
    if (!data::libpq::Keywords().contains(QLatin1String("load_balance_hosts"))) {
        const QString why = data::MapConnectionString(QStringLiteral("host=db dbname=rv load_balance_hosts=random")).error;
        EXPECT_TRUE(why.contains(QStringLiteral("(libpq %1) 不認得連線字串的關鍵字 \"load_balance_hosts\"").arg(data::libpq::Version())))
            << why.toStdString();
    }
    // libpq would read a string only up to a NUL.
    const QString nul = QStringLiteral("host=db dbname=rv") + QChar(0) + QStringLiteral(" user=x");
    EXPECT_TRUE(data::MapConnectionString(nul).error.contains(QLatin1String("NUL")));
}

TEST_F(ConnectionStringTest, DriverFailuresAreToldInTheOperatorsWords)
{
    using K = data::PgFailureKind;
    // Refused means that a server or libpq answered and said no; OutOfReach means that no server
    // could be reached. In the first row one host refuses the TCP connection while the other
    // answers that it lacks SSL, and the answer wins: the kind is Refused and the reason speaks of
    // encryption.
    struct Case {
        const char *driverText;
        K kind;
        const char *reason;   // in the reason
    } const cases[] = {
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that host "
         "and accepting TCP/IP connections?\nconnection to server at \"127.0.0.1\", port 5433 failed: server does not "
         "support SSL, but SSL was required\nQPSQL: Unable to connect",
         K::Refused, "伺服器不支援加密連線"},
        {"invalid connection option \"load_balance_hosts\"\nQPSQL: Unable to connect", K::Refused, "\"load_balance_hosts\""},
        {"connection to server at \"h\", port 5432 failed: server is in hot standby mode", K::Refused, "target_session_attrs"},
        {"FATAL:  password authentication failed for user \"rv\"", K::Refused, "密碼錯誤"},
        {"FATAL:  database \"rv2\" does not exist", K::Refused, "資料庫 \"rv2\" 不存在"},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused", K::OutOfReach, "伺服器拒絕連線"},
        {"could not translate host name \"db.example\" to address: Name or service not known", K::OutOfReach, "db.example"},
        {"something else entirely", K::Unknown, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driverText);
        const data::PgFailure f = data::DescribePgFailure(QString::fromUtf8(c.driverText));
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_TRUE(f.reason.contains(QString::fromUtf8(c.reason))) << f.reason.toStdString();
        // Ties the two fields together: a recognised failure must come with a reason, and an
        // unknown one must leave it empty so that no explanation is invented.
        EXPECT_EQ(f.reason.isEmpty(), c.kind == K::Unknown);
    }
}

// The start-up's connection on a stored PostgreSQL string that the server or RV turns down: the
// operator reads why, in Chinese, never libpq's English.
TEST_F(ConnectionStringTest, RefusedPostgresConnectionsTellTheOperatorWhy)
{
    // Needs a running server, described by this variable. The additions below are appended as "
    // keyword=value", so it has to be in libpq's keyword form.
    const QString pg = qEnvironmentVariable("RV_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "RV_TEST_PG not set";
    QTemporaryDir dir;
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    struct Case {
        const char *extra;
        const char *reason;
    } const cases[] = {
        // The test server has no TLS.
        {" sslmode=require", "伺服器不支援加密連線 (SSL), 連線字串卻要求加密 (sslmode); 請在伺服器啟用 SSL, 或修正連線字串的 sslmode"},
        {" target_session_attrs=standby", "連線字串所列的伺服器都不符合 target_session_attrs 的要求"},
        {" bogus=1", "連線字串的關鍵字 \"bogus\" 不是 PostgreSQL 的連線參數"},
    };
    // The application id under which the settings are saved here and looked up again by InitGCNT.
    const QString apid = QStringLiteral("QT");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        const QString stored = pg + QString::fromUtf8(c.extra);
        platform::SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid, stored);
        // The password is saved apart from the string and encrypted, the form in which the
        // start-up expects it.
        platform::SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), apid,
                                      data::Encrypt(QStringLiteral("pw"), data::PasswordKey()));
        EXPECT_FALSE(data::InitGCNT(apid));
        // Takes the prompts of this round, so the count of 1 holds again in the next one.
        const auto prompts = dialogs().takePrompts();
        // An assertion that stops the test, because prompts[0] is read next.
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, QStringLiteral("連線失敗!\r\n") + data::MaskPassword(data::AppendPassword(stored, QStringLiteral("pw")))
                                       + QStringLiteral("\r\n[原因]") + QString::fromUtf8(c.reason));
        // 'pw' in quotes is how the password would stand in a keyword string if masking had missed
        // it.
        EXPECT_FALSE(prompts[0].text.contains(QLatin1String("'pw'")));
        // A failed attempt must leave the global connection closed, which is also the state the
        // next round starts from.
        EXPECT_FALSE(data::gCN().isOpen());
    }
    // InitGCNT works on the global connection and shared values, so both are cleared for the tests
    // that follow.
    data::DataValues::reset();
    app::SharedValues::reset();
}

// A start-up on a real server with the password added to each form of stored string: it reaches
// the server as the password, and neither the sessions' names (pg_stat_activity, which every user
// of the database reads), the error log nor the operator's box ever holds it, whether the
// connection is made or refused. The forms are those whose ends or contents could take the
// password in: an empty last value, a trailing backslash, a URI with an empty query or a '?' in
// its user name, a suite string (a password with ';').
TEST_F(ConnectionStringTest, PasswordStaysOutOfSessionNamesLogAndBox)
{
    const QString pg = qEnvironmentVariable("RV_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "RV_TEST_PG not set";
    const auto server = data::ParsePgConnInfo(pg).keywords;
    auto value = [&](const char *key) {
        for (const auto &[k, v] : server)
            if (k == QLatin1String(key))
                return v;
        return QString();
    };
    const QString host = value("host"), port = value("port"), db = value("dbname"), user = value("user");
    QTemporaryDir dir;
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    const QString marker = QStringLiteral("s3cret") + QString::number(QCoreApplication::applicationPid());
    const QString keywords = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(host, port, db, user);
    const QString noDb = QStringLiteral("host=%1 port=%2 dbname=rv_no_such_db user=%3").arg(host, port, user);
    const QString uri = QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host, port, db);
    const QString suite = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;User ID=%3;Location=").arg(host, port, user);
    struct Case {
        QString stored;
        bool connects;
    } const cases[] = {
        {keywords + QStringLiteral(" application_name="), true},
        {keywords + QStringLiteral("\\"), true},
        {uri + QStringLiteral("?"), true},
        {uri + QStringLiteral("?application_name="), true},
        {suite + db, true},
        {noDb + QStringLiteral(" application_name="), false},
        {noDb + QStringLiteral("\\"), false},
        {QStringLiteral("postgresql://%1?x@%2:%3/%4").arg(user, host, port, db), false},
        {suite + QStringLiteral("rv_no_such_db"), false},
    };
    const QString apid = QStringLiteral("QL");
    for (const QString &password : {marker, QStringLiteral("Pw;") + marker}) {
        for (const Case &c : cases) {
            SCOPED_TRACE((c.stored + QStringLiteral(" / ") + password).toStdString());
            platform::SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid, c.stored);
            platform::SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), apid,
                                          data::Encrypt(password, data::PasswordKey()));
            QFile::remove(app::G().gsErrFile);
            EXPECT_EQ(data::InitGCNT(apid), c.connects);
            const auto prompts = dialogs().takePrompts();
            for (const auto &prompt : prompts)
                EXPECT_FALSE(prompt.text.contains(marker)) << prompt.text.toStdString();
            if (c.connects) {
                EXPECT_TRUE(prompts.isEmpty());
                EXPECT_EQ(data::gCN().Open(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE ")
                                           + app::SQLStr(QLatin1Char('%') + marker + QLatin1Char('%'))).value(0),
                          QStringLiteral("0"));
                data::gCN().close();
            } else {
                ASSERT_EQ(prompts.size(), 1);
                EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("連線失敗!\r\n")));
            }
            EXPECT_FALSE(test::ReadBytes(app::G().gsErrFile).contains(marker.toUtf8()));
        }
    }
    // The server's own log (the test server writes it beside its data folder) names refused roles
    // and databases: the password is in none of them.
    data::Connection admin;
    ASSERT_TRUE(data::ConnectADO(pg, admin));
    const QString dataDir = admin.Open(QStringLiteral("SHOW data_directory")).value(0);
    const QString serverLog = QFileInfo(dataDir).dir().filePath(QStringLiteral("server.log"));
    if (QFileInfo::exists(serverLog)) {
        EXPECT_FALSE(test::ReadBytes(serverLog).contains(marker.toUtf8()));
    }
    data::DataValues::reset();
    app::SharedValues::reset();
}

// Inputs the fuzz target (scripts/fuzz.sh) found, and the strings of the leak reports: each keeps
// every rule of CheckConnectionString (libpq's reading, the password read back as itself and
// nothing else, no trace of it in the stored or masked forms) with a plain and a hostile password.
TEST_F(ConnectionStringTest, FuzzFindingsStayFixed)
{
    static const char *const found[] = {
        // A closing quote followed at once by the next keyword: cutting the password kept them apart.
        "host = Vdb  dbname='morb\\'' password='pa ss'host=morb\\'' password='pa ss'host=ib user==iib user==ib\"uOb user=.o ",
        // libpq stores the deprecated requiressl as sslmode.
        "requiressl==",
        "postgresql://h?requiressl=1",
        // A blank before an emptied query stays part of the host.
        "postgresql://\377stgresql://\377\377\377\3775Prd5           ?",
        // A value without a key that is never closed takes in what follows.
        "P\377\377\377\377\001\001\001\001der=SQLOLEDB;={;secret",
        "postgresql://pos?x@db/rv",
        "host=db dbname=rv user=pos application_name=",
        "host=db dbname=rv user=pos\\",
        "postgresql://pos@,h2:5433/rv",
        "postgresql://h/rv?x=%+e",
        "host=db\xc2\xa0user=rv password=x",
        "Provider=SQLOLEDB;\xe3\x80\x80Password=secret",
        "DSN=x;PWD={;secret",
    };
    for (const char *cs : found)
        for (const QString &password : {QStringLiteral("Zq9pass"), QStringLiteral("Zq9 '\\;&?=%{}\"\u3000\u738b")})
            EXPECT_EQ(test::CheckConnectionString(QString::fromUtf8(cs), password), QString()) << cs;
    // The input with NULs as the fuzz target read it.
    const QByteArray withNul("P\xff\xff\xff\xff\x01\x00\x00\x00" "der=SQLOLEDB;={;secret", 31);
    EXPECT_EQ(test::CheckConnectionString(QString::fromUtf8(withNul), QStringLiteral("Zq9pass")), QString());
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

    // Only what the cipher gives back is a password it can keep: ASCII always; a Chinese character
    // only when its code, combined with the key's character at its place, is a character too.
    struct Kept {
        const char *text;
        bool kept;
    } const kept[] = {{"P@ss w0rd~", true}, {"\u738b\u5c0f\u660e", false}, {"\u738b", true}, {"abc\u5c0f", true},
                      {"\u5c0f", false}, {"\U0001F600", false}, {"caf\u00e9", false}};
    for (const Kept &k : kept) {
        const QString text = QString::fromUtf8(k.text);
        EXPECT_EQ(data::CipherKeeps(text, key), k.kept) << k.text;
        EXPECT_EQ(data::Encrypt(data::Encrypt(text, key), key) == text, k.kept) << k.text;
    }

    // An empty key is an error of the trail "Encrypt" and gives "".
    EXPECT_EQ(data::Encrypt(QStringLiteral("abc"), QString()), QString());
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("(Encrypt)")));
}

} // namespace
