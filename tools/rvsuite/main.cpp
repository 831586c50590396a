// rvsuite: what the rest of the suite provides for RV on a fresh machine (schema, demo
// workstation, the menu program's login hand-over).
#include "data/suite_connection.h"
#include "rvsuite/backup.h"
#include "rvsuite/demo.h"
#include "rvsuite/demo_site.h"
#include "rvsuite/doctor.h"
#include "rvsuite/finder_verbs.h"
#include "rvsuite/guest_verbs.h"
#include "rvsuite/login.h"
#include "rvsuite/schema.h"
#include "rvsuite/free_tables_cmd.h"
#include "rvsuite/search.h"
#include "rvsuite/target.h"
#include "rvsuite/ticket.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "platform/system.h"
#include "schema/history.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <iostream>
#include <string>
#include <vector>

namespace {

// One option of a subcommand: "--name value" (or "--name=value") when it takes a value,
// "--name" alone otherwise.
struct Option {
    // Spelled without the leading dashes: Parse strips them before it compares, and the runners
    // ask Args for the same bare name, so a renamed option has to change in the table and in its
    // runner together.
    const char *name;
    // Decides whether Parse takes the following argument as the option's value. With false, a word
    // after the option counts as a positional argument instead and can push the command over its
    // maximum.
    bool takesValue;
};

// A subcommand's arguments after parsing: positional arguments in order, options by name
// (a flag maps to "").
struct Args {
    // Parse has checked their number against the command's bounds before a runner sees them, which
    // is why the runners index with at(0), at(1) or at(2) without a test of their own.
    QStringList positional;
    // Holds names the command declares and no others, since Parse refuses the rest, and each of
    // them once.
    QHash<QString, QString> options;
    // Tells an option that was left out from one given with an empty value; value() returns an
    // empty string for both.
    bool has(const char *name) const { return options.contains(QLatin1String(name)); }
    // Gives an empty string when the option is absent. A caller whose default is something else
    // has to ask has() first, as Login does for the user, group and application ID.
    QString value(const char *name) const { return options.value(QLatin1String(name)); }
};

using Runner = int (*)(const Args &);

// The subcommands. Adding one is one entry here: its usage lines, its options, how many
// positional arguments it takes, and the function that runs it.
struct Command {
    // Compared exactly, case included, with the first word of the command line. The same word goes
    // into the database session name, for example "rvsuite backup".
    const char *name;
    // Must end with a newline: Usage() joins these texts in table order and puts nothing between
    // them, and the help of a single command prints its text directly before the line on
    // connection forms.
    const char *usage;
    std::vector<Option> options;
    // Both bounds are inclusive. A runner may index up to the minimum without checking; whatever
    // lies between minimum and maximum is optional and has to be fetched in a way that bears its
    // absence, as waitlist does with mid(1).
    int minPositional;
    int maxPositional;
    // Its return value becomes the exit code of the process. It may throw: main turns an exception
    // into a message and exit code 1.
    Runner run;
};

// Declared ahead because the table in Commands() takes their addresses, while their bodies stand
// further down, after the helpers they use.
int InitDb(const Args &args);
int Demo(const Args &args);
int Login(const Args &args);
int Ticket(const Args &args);
int BackupCmd(const Args &args);
int RestoreCmd(const Args &args);
int DoctorCmd(const Args &args);
int FreeTablesCmd(const Args &args);
int SearchCmd(const Args &args);
int SuggestCmd(const Args &args);
int TurnTimesCmd(const Args &args);

// The one table that dispatch, parsing and help all read. The lambdas in it convert to the plain
// function pointer Runner because they capture nothing; an entry that captured a variable would
// not compile.
const std::vector<Command> &Commands()
{
    // Built at the first call and kept until the process ends, so the pointer to an entry that
    // main holds stays valid while the command runs.
    static const std::vector<Command> commands = {
        {"init-db",
         "  rvsuite init-db <connection> [--password-stdin] [--grant ROLE[,ROLE...]]\n"
         "      creates the suite tables and the numbering function on an empty database, and\n"
         "      RV's own objects (booking search and history) beside them; on a database that has\n"
         "      the suite tables it adds only what is missing. On PostgreSQL it also takes the right\n"
         "      to connect to the database from PUBLIC and gives it to the roles of --grant (the\n"
         "      owner keeps it), so that no other role can reach the boards' change channel, and\n"
         "      gives those roles what an RV workstation needs on the suite tables and the booking\n"
         "      history. Run it again with another --grant to add a role.\n",
         {{"password-stdin", false}, {"grant", true}}, 1, 1, InitDb},
        {"demo",
         "  rvsuite demo <root> [--connection C] [--password-stdin] [--rv <RV program>] [--site]\n"
         "               [--workstation NAME]\n"
         "      builds a demo workstation root. Without --connection its database is an SQLite\n"
         "      file in the root; with one (SQLite or PostgreSQL) the suite tables are created and\n"
         "      filled with the demo day there, or, when they hold tables already, used as they are,\n"
         "      so several roots can share one server. The root then stands for that database.\n"
         "      --site makes it the site edition: CustApp ZAVQ, and <root>/CTK/CTK, the ticket\n"
         "      program RV starts, runs the stand-in \"rvsuite ticket\" on that database.\n"
         "      --password-stdin reads the database password from standard input.\n"
         "      --workstation names the workstation (RV's POS ID, up to 20 characters), as the\n"
         "      server's activity view, the booking history and restore's refusals show it;\n"
         "      without it the root gets a name of its own: this machine's name and four hex digits.\n",
         {{"connection", true}, {"rv", true}, {"site", false}, {"password-stdin", false}, {"workstation", true}}, 1, 1,
         Demo},
        {"login",
         "  rvsuite login <root> [--user U] [--group G] [--apid ID] [--connection C]\n"
         "                [--menu-connection C] [--password-stdin] [--workstation NAME]\n"
         "                [--no-start] [--keep]\n"
         "      stores the connection (default: the root's own) and the hand-over as the menu\n"
         "      program does, then starts <root>/bin/RV (not with --no-start). A password given\n"
         "      inside the connection or on standard input is stored only in the suite's\n"
         "      scrambled form (the menu program's fixed key: protected by the file's mode).\n"
         "      --connection becomes the root's connection (DAT/connection.txt), which backup,\n"
         "      restore and doctor read too; --workstation the root's workstation name\n"
         "      (DAT/workstation.txt), handed to RV as its POS ID. A user the database does not\n"
         "      know, or a group without the right to run RV, is refused before anything is stored.\n"
         "      --keep stores the user and group as the workstation's report user instead: every\n"
         "      later \"RV --report\" runs as that user, the hand-over of the board is left alone,\n"
         "      and nothing is started.\n",
         {{"user", true}, {"group", true}, {"apid", true}, {"connection", true}, {"menu-connection", true},
          {"password-stdin", false}, {"no-start", false}, {"keep", false}, {"workstation", true}},
         1, 1, Login},
        {"ticket", rv::suite::kTicketUsage,
         {{"delay", true}, {"never", false}, {"short", false}, {"gotk", true}, {"idle", true}, {"pieces", true},
          {"bare", false}, {"stale", false}, {"refuse-unknown", false}},
         2, 2, Ticket},
        {"backup",
         "  rvsuite backup <root | connection> [--to DIR] [--keep N] [--password-stdin]\n"
         "      copies the workstation's database while boards keep working: SQLite through VACUUM\n"
         "      INTO, checked with PRAGMA integrity_check; PostgreSQL through the server's pg_dump\n"
         "      (custom format), read back whole by pg_restore, from the server of the connection's\n"
         "      hosts that answers first (the primary with target_session_attrs=read-write), which it\n"
         "      names. The copy is DIR/rv-YYYYMMDD-HHMMSS.db, its SHA-256 beside it (.sha256)\n"
         "      (.dump for PostgreSQL), DIR being <root>/BACKUP unless --to names another (a\n"
         "      connection needs --to); the oldest backups beyond N (default 14) are removed.\n"
         "      A copy that fails its check is removed and the command ends with exit code 1.\n",
         {{"to", true}, {"keep", true}, {"password-stdin", false}}, 1, 1, BackupCmd},
        {"restore",
         "  rvsuite restore <backup> <root | connection> [--password-stdin] [--unchecked]\n"
         "      puts a backup back in place of the database. Refused when the backup's bytes differ\n"
         "      from the checksum written beside it (<backup>.sha256; --unchecked skips that, for a\n"
         "      backup made without one), while a board of the root runs,\n"
         "      or any other program has the database open (it says which). The replaced database\n"
         "      is kept: SQLite as <file>.before-restore-<stamp> beside it, PostgreSQL as the\n"
         "      database <db>_before_restore_<stamp>. Boards started afterwards show the restored day.\n",
         {{"password-stdin", false}, {"unchecked", false}}, 2, 2, RestoreCmd},
        {"doctor",
         "  rvsuite doctor <root> [--backups DIR] [--password-stdin]\n"
         "      checks a workstation, one line per check, \"ok\" or what is wrong and what to do: the\n"
         "      root's file modes, the database reachable and writable (no read-only standby), RV's\n"
         "      own objects, SQLite's WAL mode and a -wal left beside a closed file, the report\n"
         "      faces, Qt's zh_TW catalogue, the clock against the server's, free disk space, and\n"
         "      the newest backup (in <root>/BACKUP or DIR; older than 26 hours, or not matching its\n"
         "      checksum, is wrong). It names the server (host and port) the root's connection reached.\n"
         "      Exit code 1 when anything is wrong. It only reads.\n",
         {{"backups", true}, {"password-stdin", false}}, 1, 1, DoctorCmd},
        {"free-tables", rv::suite::kFreeTablesUsage, {{"password-stdin", false}}, 3, 3, FreeTablesCmd},
        {"search",
         "  rvsuite search <root> <text> [--cancelled] [--today YYYY/MM/DD] [--limit N] [--password-stdin]\n"
         "      prints the bookings the board's search lists for the text (a name, telephone digits,\n"
         "      a booking number), one a line: date, period, time, tables, name, telephone, guests,\n"
         "      state; upcoming first, then the past. --cancelled adds the cancelled ones (含已取消).\n"
         "      Exit code 1 when nothing matches. It only reads.\n",
         {{"cancelled", false}, {"today", true}, {"limit", true}, {"password-stdin", false}}, 2, 2, SearchCmd},
        {"suggest",
         "  rvsuite suggest <root> (--party N | --all) [--date D] [--period CODE] [--time HH:MM]\n"
         "                  [--area A[,A...]] [--holiday] [--password-stdin]\n"
         "      prints the table, or the tables joined by \"+\", that the board would propose for a\n"
         "      party: free for the party's whole expected sitting, fewest spare seats, single tables\n"
         "      before the combinations kept in the settings, fewest tables, the areas of --area first.\n"
         "      Defaults: today, the board's period for it, now. Exit code 1 and the reason when\n"
         "      nothing fits. --all proposes tables for every booking of the period that has none,\n"
         "      largest parties first, one line each (booking, name, guests, tables or the reason).\n",
         {{"party", true}, {"all", false}, {"date", true}, {"period", true}, {"time", true}, {"area", true}, {"holiday", false},
          {"password-stdin", false}},
         1, 1, SuggestCmd},
        {"turn-times",
         "  rvsuite turn-times <root> [--recompute] [--password-stdin]\n"
         "      prints the turn times learned from the parties that left (minutes by period, party\n"
         "      size and weekday: sittings, median, 25th to 75th percentile) and the defaults used\n"
         "      where there are too few sittings. --recompute reads the history again now.\n",
         {{"recompute", false}, {"password-stdin", false}}, 1, 1, TurnTimesCmd},
        {"waitlist", rv::suite::kWaitlistUsage,
         {{"all", false}, {"date", true}, {"term", true}, {"party", true}, {"name", true}, {"tel", true}, {"note", true},
          {"quote", true}, {"left", false}, {"table", true}, {"user", true}, {"workstation", true}},
         2, 4, [](const Args &a) { return rv::suite::RunWaitlist(a.positional.at(0), a.positional.mid(1), a.options); }},
        {"guest", rv::suite::kGuestUsage,
         {{"tel", true}, {"set", false}, {"vip", false}, {"allergy", true}, {"high-chair", false}, {"wheelchair", false},
          {"occasion", true}, {"seating", true}, {"note", true}, {"clear", false}, {"user", true}, {"workstation", true}},
         1, 1, [](const Args &a) { return rv::suite::RunGuest(a.positional.at(0), a.options); }},
        {"no-show", rv::suite::kNoShowUsage, {{"date", true}, {"term", true}, {"user", true}, {"workstation", true}}, 2, 2,
         [](const Args &a) { return rv::suite::RunNoShow(a.positional.at(0), a.positional.at(1), a.options); }},
    };
    return commands;
}

// Puts together the help for all commands in table order. main sends the same text to standard
// error with exit code 2 when no command was given, and to standard output with 0 when help was
// asked for.
std::string Usage()
{
    std::string text = "usage:\n";
    for (const Command &c : Commands())
        text += c.usage;
    text += "  rvsuite --help | rvsuite <command> --help | rvsuite --version\n"
            "<connection>, C: ";
    text += rv::suite::kConnectionForms;
    text += ".\n";
    return text;
}

// Ends a command that was well formed but did not succeed. The text goes to standard error, so
// standard output carries results alone for a script that reads it. It returns the code instead of
// exiting, so callers write "return Fail(...)" and their connections are closed by their
// destructors.
int Fail(const QString &text)
{
    std::cerr << "rvsuite: " << text.toStdString() << "\n";
    return 1;
}

// For a command line that cannot be carried out as written: exit code 2 lets a script tell it from
// a failure at work, which is 1.
int UsageError(const QString &text)
{
    std::cerr << "rvsuite: " << text.toStdString() << "\n(rvsuite --help shows the usage)\n";
    return 2;
}

// Options are recognised anywhere after the subcommand; "--" ends them, so a positional argument
// may begin with a dash. Returns an error text, or "" when the arguments fit the command.
QString Parse(const Command &cmd, const QStringList &in, Args &out)
{
    // Once set, everything that follows is positional, a second "--" included.
    bool optionsDone = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString &a = in.at(i);
        // A lone "-" counts as a positional argument. Any other word with a leading dash is read
        // as an option until "--" has been seen, so a search text such as "-5" has to be written
        // after "--".
        if (optionsDone || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            out.positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        // A word with a single dash gets an empty name, which matches no entry, so "-x" ends in
        // the unknown-option message below, which quotes it as it was typed.
        QString name = a.startsWith(QLatin1String("--")) ? a.mid(2) : QString();
        QString inlineValue;
        bool hasInline = false;
        // Splits at the first "=" and leaves later ones in the value: "--connection=host=db
        // port=5433" gives the name "connection" and the value "host=db port=5433". The flag
        // hasInline is kept apart from the value because "--grant=" is a value too, an empty one.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
            hasInline = true;
        }
        // The whole name must match; a shortened form such as "--pass" is unknown.
        const Option *opt = nullptr;
        for (const Option &o : cmd.options)
            if (name == QLatin1String(o.name))
                opt = &o;
        if (!opt)
            return QStringLiteral("unknown option ") + a + QStringLiteral(" for ") + QLatin1String(cmd.name);
        // Refused because the insert below would silently replace the first value, and the
        // operator could not tell which of the two was used.
        if (out.options.contains(name))
            return QStringLiteral("option --") + name + QStringLiteral(" given twice");
        if (!opt->takesValue) {
            if (hasInline)
                return QStringLiteral("option --") + name + QStringLiteral(" takes no value");
            // The null string is a mere marker that the flag was present; runners ask has() for
            // it.
            out.options.insert(name, QString());
        } else if (hasInline) {
            out.options.insert(name, inlineValue);
        } else {
            // The next argument is taken whatever it looks like, so a value may begin with a dash
            // without the "=" form. The increment steps over it, otherwise the loop would read it
            // again as an argument of its own.
            if (i + 1 >= in.size())
                return QStringLiteral("option --") + name + QStringLiteral(" needs a value");
            out.options.insert(name, in.at(++i));
        }
    }
    // Counted after the whole line has been read, since options may stand between or after
    // positional arguments. For waitlist, with bounds 2 and 4, a single argument gives "waitlist:
    // expected 2 to 4 argument(s), got 1".
    const int n = int(out.positional.size());
    if (n < cmd.minPositional || n > cmd.maxPositional)
        return QLatin1String(cmd.name) + QStringLiteral(": expected ")
               + (cmd.minPositional == cmd.maxPositional ? QString::number(cmd.minPositional)
                                                         : QStringLiteral("%1 to %2").arg(cmd.minPositional).arg(cmd.maxPositional))
               + QStringLiteral(" argument(s), got %1").arg(n);
    return QString();
}

// The password from standard input, never from the command line where others can see it.
QString PasswordFromStdin()
{
    // Reads one line; further input stays unread. At end of input the line is empty, and so is the
    // password.
    std::string line;
    std::getline(std::cin, line);
    // getline removes the "\n" but leaves the "\r" of a Windows line ending, which would otherwise
    // become the last character of the password and make the server turn it down.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The bytes are read as UTF-8, so a password with characters outside ASCII has to be piped in
    // that encoding.
    return QString::fromStdString(line);
}

// A password inside a connection given on the command line is in the process list for every
// user of the machine to read while the command runs.
void WarnPasswordOnCommandLine(bool hasPassword)
{
    // Only a warning: the command goes on, and the text itself does not repeat the password.
    if (!hasPassword)
        return;
    std::cerr << "rvsuite: warning: the password inside the connection can be read by other users of this "
                 "machine (ps); give it with --password-stdin instead\n";
}

// The target of a command line: its connection, and the password from standard input when asked.
rv::suite::DbTarget TargetOf(const QString &connection, const Args &args)
{
    // The warning comes before the password is replaced, because it concerns the one typed in the
    // connection. That one has been exposed even when standard input supplies another.
    rv::suite::DbTarget target = rv::suite::ParseTarget(connection);
    WarnPasswordOnCommandLine(!target.password.isEmpty());
    // Standard input wins over a password inside the connection, even if the line read is empty.
    if (args.has("password-stdin"))
        target.password = PasswordFromStdin();
    return target;
}

// Works in steps that each look at what is there first: the suite's tables, then RV's own objects,
// then on PostgreSQL the rights. A repeated run therefore passes over existing tables and still
// reaches the grants.
int InitDb(const Args &args)
{
    const rv::suite::DbTarget target = TargetOf(args.positional.at(0), args);
    // Splits the list at commas and trims each name, so "floor, bar" gives the roles "floor" and
    // "bar". Without --grant the list is empty, and the later steps still run with it.
    QStringList roles;
    for (const QString &r : args.value("grant").split(QLatin1Char(','), Qt::SkipEmptyParts))
        roles << r.trimmed();
    // Tested before the database is opened, so a misplaced --grant changes nothing there.
    if (!roles.isEmpty() && target.dialect() != rv::suite::SqlDialect::PostgreSQL)
        return UsageError(QStringLiteral("--grant is for PostgreSQL databases"));
    rv::data::Connection cn;
    rv::suite::OpenTarget(target, cn);
    // On a database that has the suite's tables the command only adds what is missing and gives
    // rights, so a role can be added later.
    if (rv::suite::HasSuiteTables(cn)) {
        std::cout << "suite tables present in " << target.database.toStdString() << "; left as they are\n";
    } else {
        rv::suite::ApplySchema(cn, target.dialect());
        std::cout << "suite tables created in " << target.database.toStdString() << "\n";
    }
    // RV's own objects beside the suite's, made by the very steps RV's start-up runs, so a
    // database prepared here searches fast and keeps the booking history from its first booking.
    rv::schema::Ensure(cn);
    // Asked of the database after Ensure has run, so the line is printed for what is really found
    // there and left out when the history log is absent.
    if (rv::schema::HasHistoryLog(cn))
        std::cout << "booking search and history objects in place\n";
    // Both calls return an empty string for success and a reason otherwise. Grants are tried once
    // the connect right has been settled; a refusal from either ends the command with exit code 1,
    // after the table steps above have already been run.
    if (target.dialect() == rv::suite::SqlDialect::PostgreSQL) {
        QString refused = rv::suite::RestrictConnect(cn, roles);
        if (refused.isEmpty())
            refused = rv::suite::GrantWorkstation(cn, roles);
        if (!refused.isEmpty()) {
            std::cerr << "rvsuite: " << refused.toStdString() << "\n";
            return 1;
        }
        // Said as the server decides it: earlier grants, PUBLIC given back by someone, or
        // membership in a granted role let others in beside the roles named here.
        std::cout << "roles that may connect to " << target.database.toStdString() << ": "
                  << rv::suite::RolesThatMayConnect(cn).join(QStringLiteral(", ")).toStdString() << "\n";
        if (!roles.isEmpty())
            std::cout << roles.join(QStringLiteral(", ")).toStdString()
                      << " may read and write the suite's tables and the booking history\n";
    }
    return 0;
}

// The order matters: CreateDemoRoot makes the root and its database, then RV's objects are added
// to that database, and the site edition is laid over the finished root last.
int Demo(const Args &args)
{
    const QString root = args.positional.at(0);
    // Without --rv, the RV beside this program is used if it can be executed. If there is none,
    // the path stays empty and CreateDemoRoot is called with that.
    QString rv = args.value("rv");
    if (rv.isEmpty()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RV"));
        if (QFileInfo(beside).isExecutable())
            rv = beside;
    }
    QString connection = args.value("connection");
    if (!connection.isEmpty()) {
        // Called for every given connection, even without --password-stdin, because TargetOf also
        // prints the warning about a password typed on the command line.
        const rv::suite::DbTarget target = TargetOf(connection, args);
        // The steps below receive the connection as text and nothing else, so a password read from
        // standard input has to be written back into that text. Without this they would try to
        // reach the server with no password or with the typed one.
        if (args.has("password-stdin"))
            connection = rv::suite::TargetSpec(target);
    } else if (args.has("password-stdin")) {
        // Without --connection the demo uses an SQLite file in the root, which has no use for a
        // password. Refusing here also leaves standard input unread.
        return UsageError(QStringLiteral("--password-stdin needs --connection"));
    }
    const rv::suite::DemoDatabase db = rv::suite::CreateDemoRoot(root, rv, connection, args.value("workstation"));
    {
        // RV's own objects (booking search and history) as a board's start makes them, so the
        // root passes its check and keeps history from its first booking, before a board started.
        rv::data::Connection cn;
        // With no connection given, the string is read back from the root. That works because
        // CreateDemoRoot has already run; moved above it, there would be no root to read from.
        rv::suite::OpenTarget(rv::suite::ParseTarget(connection.isEmpty() ? rv::suite::RootConnectionString(root) : connection),
                              cn);
        rv::schema::Ensure(cn);
        // Closed before the site step, so this command holds no session of its own on the database
        // while MakeSiteDemo works.
        cn.close();
    }
    // Passes the path of this very program, since the site's ticket program is to run "rvsuite
    // ticket".
    if (args.has("site"))
        rv::suite::MakeSiteDemo(root, QCoreApplication::applicationFilePath(), connection);
    const std::string where = QFileInfo(root).absoluteFilePath().toStdString();
    if (db == rv::suite::DemoDatabase::Reused)
        std::cout << "the database holds suite tables already and is used as it stands\n";
    std::cout << "demo workstation ready in " << where << "\n";
    return 0;
}

// Collects the request, runs every check, and only then calls WriteLogin, so a refused login
// leaves the root's files and any waiting hand-over as they were. A new check belongs above that
// call.
int Login(const Args &args)
{
    rv::suite::LoginRequest r;
    r.root = args.positional.at(0);
    // Asks has() and not whether the value is empty: "--user=" hands over an empty user to be
    // judged by the checks below, where leaving the option out takes the demo manager.
    r.user = args.has("user") ? args.value("user") : QString::fromLatin1(rv::suite::kDemoManager);
    r.group = args.has("group") ? args.value("group") : QString::fromLatin1(rv::suite::kDemoManagerGroup);
    r.apid = args.has("apid") ? args.value("apid") : QString::fromLatin1(rv::suite::kDemoApid);
    // When the option is absent, r.connection stays empty, which stands for the root's own
    // connection; the steps below each look that one up where they need the text.
    if (args.has("connection")) {
        const rv::suite::StoredConnection c = rv::suite::ResolveStoredConnection(args.value("connection"));
        r.connection = c.connection;
        r.password = c.password;
        // Read by the login's own rules: a suite string for SQL Server is no target of the tool's.
        WarnPasswordOnCommandLine(c.hasPassword);
    }
    // Kept outside the request, which has no field for it. It serves the comparison further down
    // and is then dropped.
    QString menuPassword;
    if (args.has("menu-connection")) {
        const rv::suite::StoredConnection m = rv::suite::ResolveStoredConnection(args.value("menu-connection"));
        r.menuConnection = m.connection;
        menuPassword = m.password;
    }
    // Replaces a password that came inside --connection. It has to be read before the menu
    // password is compared, since that comparison is with the password that will really be stored.
    if (args.has("password-stdin"))
        r.password = PasswordFromStdin();
    if (args.has("workstation")) {
        r.workstation = args.value("workstation");
        // Checked before it can reach the root's workstation file or RV's POS ID. The empty string
        // means the name is acceptable.
        if (const QString problem = rv::suite::WorkstationNameProblem(r.workstation); !problem.isEmpty())
            return UsageError(problem);
    }
    // The hand-over has no place for a password of the menu connection's own; RV gives it the
    // workstation's password when both reach the same database as the same user. Anything else
    // would be dropped, and the board refused at its start for no reason it could tell.
    if (!menuPassword.isEmpty()) {
        const QString main = r.connection.isEmpty() ? rv::suite::RootConnectionString(r.root) : r.connection;
        // Both conditions must hold for the login to go on. A menu connection to the same database
        // and user with password "x" passes when --connection or standard input also gave "x". If
        // neither gave a password, r.password is empty, the two differ and the login is refused,
        // even if the root has "x" stored already.
        if (!rv::data::SameDatabaseAndUser(r.menuConnection, main) || menuPassword != r.password)
            return Fail(QStringLiteral("the menu connection cannot carry a password of its own: give --menu-connection "
                                       "without one; RV then uses the workstation's stored password when the menu "
                                       "connection reaches the same database as the same user, and none otherwise"));
    }
    // A connection the server turns down would fail RV at every start: refused here, before
    // anything is stored. One out of reach now is stored all the same, as the menu program does.
    const rv::suite::ConnectionCheck check = rv::suite::CheckConnection(
        r.connection.isEmpty() ? rv::suite::RootConnectionString(r.root) : r.connection, r.password);
    // A refusal stops the login; a warning is printed to standard error and the login goes on to
    // be stored.
    if (!check.refusal.isEmpty())
        return Fail(check.refusal);
    if (!check.warning.isEmpty())
        std::cerr << "rvsuite: 警告: " << check.warning.toStdString() << "; 連線仍照原樣保存\n";
    // Must be set before LoginUserProblem is asked: the right to run RV is demanded of the group
    // for a board's hand-over, and keep tells that check which of the two cases it has.
    r.keep = args.has("keep");
    if (const QString problem = rv::suite::LoginUserProblem(r); !problem.isEmpty())
        return Fail(problem);
    // With --keep nothing is started, whether or not --no-start is given, because no hand-over is
    // written for a board to pick up.
    const bool start = !args.has("no-start") && !r.keep;
    // A hand-over that no RV reads would be taken by the next start instead.
    if (start && !QFileInfo(rv::suite::RvProgramPath(r.root)).isExecutable())
        return Fail(QStringLiteral("RV is not installed: ") + rv::suite::RvProgramPath(r.root));
    rv::suite::WriteLogin(r);
    // Done before the start, so that the RV started below is already the refreshed copy. It also
    // runs with --no-start and --keep. If the copy cannot be replaced it throws, and main reports
    // that with exit code 1, at a point where the login has been stored.
    const QString refreshed = rv::suite::RefreshRootProgram(
        r.root, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RV")));
    if (!refreshed.isEmpty())
        std::cerr << "rvsuite: " << refreshed.toStdString() << "\n";
    if (!start)
        return 0;
    // Reached with a reason for failure: StartRv comes back only if RV could not be started, so
    // there is no success to return here.
    return Fail(rv::suite::StartRv(r.root));
}

// The stand-in reads its own arguments; they reach it as they were given, already checked here.
int Ticket(const Args &args)
{
    // Rebuilds an argument list from the parsed form: the positional arguments first, then each
    // option with two dashes and, where it has one, its value as a separate word.
    QStringList raw = args.positional;
    // A QHash has no fixed order, so the options may arrive in another order than they were typed.
    // Each value still directly follows its own option.
    for (auto it = args.options.cbegin(); it != args.options.cend(); ++it) {
        raw << QStringLiteral("--") + it.key();
        // Has to name the same options that the table entry for "ticket" declares without a value.
        // A new flag missing here would be passed on with an empty word behind it, which the
        // reader could take for an argument.
        static const QStringList flags = {QStringLiteral("never"), QStringLiteral("short"), QStringLiteral("bare"),
                                          QStringLiteral("stale"), QStringLiteral("refuse-unknown")};
        if (!flags.contains(it.key()))
            raw << it.value();
    }
    return rv::suite::RunTicket(raw);
}

// The root or connection of a backup command, with the password from standard input when asked.
rv::suite::Workstation WorkstationOf(const QString &rootOrConnection, const Args &args)
{
    // Tells a root from a connection by ws.root, which is empty for a connection; the callers rely
    // on the same test.
    rv::suite::Workstation ws = rv::suite::ResolveWorkstation(rootOrConnection);
    // Limited to connections because the password of a root was not typed on this command line, so
    // there is nothing exposed to warn about.
    if (ws.root.isEmpty())
        WarnPasswordOnCommandLine(!ws.target.password.isEmpty());
    // Overrides the password found for a root as well as one typed inside a connection.
    if (args.has("password-stdin"))
        ws.target.password = PasswordFromStdin();
    return ws;
}

int BackupCmd(const Args &args)
{
    // The options are checked before the workstation is resolved, so a mistyped number is reported
    // without waiting for a password on standard input.
    int keep = rv::suite::kDefaultKeep;
    if (args.has("keep")) {
        bool ok = false;
        keep = args.value("keep").toInt(&ok);
        // ok is false for text, an empty value and a number too large for an int. Zero and
        // negative numbers parse well and need the second test: a count of 0 would not even cover
        // the backup just made.
        if (!ok || keep < 1)
            return UsageError(QStringLiteral("--keep takes a number of backups, 1 or more"));
    }
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    // A bare connection has no folder of its own from which a default place for the backup could
    // be derived.
    if (ws.root.isEmpty() && !args.has("to"))
        return UsageError(QStringLiteral("a backup of a connection needs --to DIR"));
    const QString folder = args.has("to") ? args.value("to") : rv::suite::DefaultBackupFolder(ws.root);
    // The lines below take the result as a finished copy. An exception from Backup skips them and
    // ends in main with exit code 1, so "backup written" is not printed for a failed one.
    const rv::suite::BackupResult r = rv::suite::Backup(ws, folder, keep);
    std::cout << "backup written: " << r.file.toStdString() << "\n";
    std::cout << "read from " << r.source.toStdString()
              << (r.standby ? " (a standby: the copy holds what it had replayed, which may lag the primary)" : "") << "\n";
    std::cout << "checksum: " << rv::suite::ChecksumFile(r.file).toStdString() << "\n";
    for (const QString &f : r.removed)
        std::cout << "older backup removed: " << f.toStdString() << "\n";
    return 0;
}

// The backup comes first and the target second, as in a copy command; unlike in the other
// commands, the root or connection is therefore at index 1.
int RestoreCmd(const Args &args)
{
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(1), args);
    const rv::suite::RestoreResult r = rv::suite::Restore(args.positional.at(0), ws, args.has("unchecked"));
    // Names the server's description when the result carries one, and the target's database name
    // otherwise.
    std::cout << "restored " << QFileInfo(args.positional.at(0)).fileName().toStdString() << " into "
              << (r.server.isEmpty() ? ws.target.database : r.server).toStdString() << "\n";
    if (!r.kept.isEmpty())
        std::cout << "the replaced database is kept as " << r.kept.toStdString() << "\n";
    return 0;
}

int SearchCmd(const Args &args)
{
    // A text in another form, such as "2024-05-01", or a day that does not exist, such as
    // "2024/02/30", gives an invalid date and is refused below before the database is touched.
    const QDate today = args.has("today") ? QDate::fromString(args.value("today"), QStringLiteral("yyyy/MM/dd")) : QDate::currentDate();
    if (!today.isValid())
        return UsageError(QStringLiteral("--today takes a date as YYYY/MM/DD"));
    // toInt returns 0 for text that is no number, so the one test below catches "abc" as well as
    // "0" and "-3".
    const int limit = args.has("limit") ? args.value("limit").toInt() : 50;
    if (limit < 1)
        return UsageError(QStringLiteral("--limit takes a number of bookings, 1 or more"));
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    // PrintSearch returns how many bookings it printed. That count becomes the exit code in the
    // manner of grep: 0 when there was a match, 1 when there was none.
    return rv::suite::PrintSearch(ws, args.positional.at(1), today, args.has("cancelled"), limit, std::cout) > 0 ? 0 : 1;
}

int DoctorCmd(const Args &args)
{
    // Tested ahead of the folder check, because a missing path is no folder either and would get
    // the less helpful message. A missing path ends with exit code 1, an existing file with 2.
    if (!QFileInfo::exists(args.positional.at(0)))
        return Fail(QStringLiteral("%1 does not exist: it is no workstation root; check the path")
                        .arg(QFileInfo(args.positional.at(0)).absoluteFilePath()));
    if (!QFileInfo(args.positional.at(0)).isDir())
        return UsageError(QStringLiteral("doctor checks a workstation root (a folder)"));
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    const QString folder = args.has("backups") ? args.value("backups") : rv::suite::DefaultBackupFolder(ws.root);
    // Findings are printed one by one without stopping at the first wrong one, so the operator
    // sees the full list in a single run. States other than Wrong are shown but leave the exit
    // code at 0.
    bool allWell = true;
    for (const rv::suite::Finding &f : rv::suite::CheckWorkstation(ws, folder)) {
        std::cout << rv::suite::FindingLine(f).toStdString() << "\n";
        allWell = allWell && f.state != rv::suite::Finding::State::Wrong;
    }
    return allWell ? 0 : 1;
}

int FreeTablesCmd(const Args &args)
{
    // The two arguments after the root go to PrintFreeTables as they were typed; nothing here
    // checks their form.
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    rv::data::Connection cn;
    rv::suite::OpenTarget(ws.target, cn);
    // The dialect the board's statements are rendered for, as RV takes it from its connection.
    rv::data::SetDBType(&cn, rv::suite::TargetSpec(ws.target));
    rv::suite::PrintFreeTables(cn, args.positional.at(1), args.positional.at(2), std::cout);
    cn.close();
    return 0;
}

// Shared end of the verbs that return their output as data. The lines are printed before the code
// is looked at, so output collected ahead of a failure is still shown. Code 2 becomes a usage
// error, any other code except 0 ends as exit code 1, and the error text is used in those two
// cases alone.
int PrintVerb(const rv::suite::VerbResult &v)
{
    for (const QString &line : v.out)
        std::cout << line.toStdString() << "\n";
    if (v.code == 2)
        return UsageError(v.error);
    if (v.code != 0)
        return Fail(v.error);
    return 0;
}

int SuggestCmd(const Args &args)
{
    rv::suite::SuggestArgs a;
    long long party = 0;
    a.all = args.has("all");
    // One comparison catches both mistakes: with both options the two sides are true and true,
    // with neither they are false and false. Equal sides mean the choice between one party and all
    // is not clear.
    if (a.all == args.has("party"))
        return UsageError(QStringLiteral("suggest needs either --party N or --all"));
    // Accepts 1 to 999 and is skipped with --all, where the party size stays 0. The upper limit
    // also makes the narrowing to int below lossless.
    if (!a.all && (!rv::app::ReadCount(args.value("party"), party) || party <= 0 || party > 999))
        return UsageError(QStringLiteral("--party needs a number of guests"));
    a.party = static_cast<int>(party);
    // Options left out arrive as empty strings; the defaults named in the usage text are not
    // filled in here but left to SuggestVerb.
    a.date = args.value("date");
    a.period = args.value("period");
    a.time = args.value("time");
    // The order of the list is kept, since the areas named in --area are to be preferred. Without
    // the option the list is empty.
    a.areas = args.value("area").split(QLatin1Char(','), Qt::SkipEmptyParts);
    a.holiday = args.has("holiday");
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    rv::data::Connection cn;
    rv::suite::OpenTarget(ws.target, cn);
    return PrintVerb(rv::suite::SuggestVerb(cn, a));
}

// Without --recompute this asks for the turn times as already learned; the flag is handed on, and
// PrintVerb turns the result into output and exit code.
int TurnTimesCmd(const Args &args)
{
    const rv::suite::Workstation ws = WorkstationOf(args.positional.at(0), args);
    rv::data::Connection cn;
    rv::suite::OpenTarget(ws.target, cn);
    return PrintVerb(rv::suite::TurnTimesVerb(cn, args.has("recompute")));
}

} // namespace

int main(int argc, char **argv)
{
    // The root, its database and the settings are the workstation user's (and their group's).
    rv::platform::RestrictNewFiles();
    // Has to exist before arguments() is called, and before the runners ask for the program's own
    // folder or path.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::cerr << Usage();
        return 2;
    }
    // Taken off the list, so what remains is the subcommand's own arguments and the name does not
    // count as a positional one. Options such as --version are recognised here solely as the first
    // word.
    const QString name = args.takeFirst();
    if (name == QLatin1String("--version")) {
        std::cout << "rvsuite " << RV_VERSION << "\n";
        return 0;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        std::cout << Usage();
        return 0;
    }
    const Command *cmd = nullptr;
    for (const Command &c : Commands())
        if (name == QLatin1String(c.name))
            cmd = &c;
    if (!cmd)
        return UsageError((name.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option ")
                                                             : QStringLiteral("unknown command "))
                          + name);
    // The server's activity view names the command holding a session.
    rv::data::SetSessionName(QStringLiteral("rvsuite ") + name);
    // Help wins over everything else on the line, so "demo --help" never builds a root.
    const qsizetype end = args.indexOf(QStringLiteral("--"));
    const QStringList beforeEnd = end < 0 ? args : args.mid(0, end);
    if (beforeEnd.contains(QStringLiteral("--help")) || beforeEnd.contains(QStringLiteral("-h"))) {
        std::cout << "usage:\n" << cmd->usage << "<connection>, C: " << rv::suite::kConnectionForms << ".\n";
        return 0;
    }
    // A parse error returns before the runner is called, so a faulty command line ends with exit
    // code 2 and nothing done.
    Args parsed;
    if (const QString error = Parse(*cmd, args, parsed); !error.isEmpty())
        return UsageError(error);
    // The single place where errors from the database and file work become a message and exit code
    // 1. Runners therefore let exceptions pass and rely on destructors to release what they hold.
    try {
        return cmd->run(parsed);
    } catch (const rv::app::RvError &e) {
        return Fail(e.description());
    } catch (const std::exception &e) {
        // what() holds plain bytes, read here in the machine's local encoding so that messages
        // from the system keep their characters.
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}
