/*
 * Builds the suite's database from the bundled DDL scripts and hands out rights on it in
 * PostgreSQL. A connection's driver picks the dialect, the dialect picks the script, and the
 * script is cut into statements that run in order; the same split also yields the table names that
 * the grants need. No state is kept between calls. The functions that take or list roles send
 * PostgreSQL catalog queries without testing the dialect, so the caller must hand them a
 * PostgreSQL connection. Failed grants come back as text, while errors in the lookups before them
 * are thrown.
 */
#include "rvsuite/schema.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "schema/change_triggers.h"

#include <QFile>
#include <QRegularExpression>

namespace rv::suite {

// The driver names are compared exactly, and whatever is neither of the two, an empty name
// included, counts as SQLite.
SqlDialect DialectOf(const data::Connection &cn)
{
    const QString driver = cn.dialect().driver;
    if (driver == QLatin1String("QPSQL"))
        return SqlDialect::PostgreSQL;
    if (driver == QLatin1String("QODBC"))
        return SqlDialect::SqlServer;
    return SqlDialect::SQLite;
}

QString SchemaText(SqlDialect dialect)
{
    QString name;
    switch (dialect) {
    case SqlDialect::SQLite: name = QStringLiteral("sqlite.sql"); break;
    case SqlDialect::PostgreSQL: name = QStringLiteral("postgresql.sql"); break;
    case SqlDialect::SqlServer: name = QStringLiteral("sqlserver.sql"); break;
    }
    // The ":/" prefix reads from the Qt resources built into the program, so a script has to be
    // registered there under this path and not merely lie on disk.
    QFile f(QStringLiteral(":/rvsuite/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw app::RvError(-1, QStringLiteral("DDL file missing: ") + name);
    return QString::fromUtf8(f.readAll());
}

namespace {

// SQL Server: a batch ends at a line holding only GO.
QStringList SplitBatches(const QString &script)
{
    // The line must hold nothing else: "  go  " ends a batch, "GO 5" stays in the text. The
    // trailing \s* also takes the carriage return that splitting a CRLF script at '\n' leaves
    // behind.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString batch;
    const QStringList lines = script.split(QLatin1Char('\n'));
    auto flush = [&] {
        // Leading comment lines belong to no statement; a batch of comments only is dropped.
        QStringList body = batch.split(QLatin1Char('\n'));
        // Stops at the first line with real content, so comments further down stay in the batch.
        // Only "--" lines count as comments here.
        while (!body.isEmpty()
               && (body.first().trimmed().isEmpty() || body.first().trimmed().startsWith(QLatin1String("--"))))
            body.removeFirst();
        const QString text = body.join(QLatin1Char('\n')).trimmed();
        if (!text.isEmpty())
            out << text;
        batch.clear();
    };
    for (const QString &line : lines) {
        if (go.match(line).hasMatch())
            flush();
        else
            batch += line + QLatin1Char('\n');
    }
    // The last batch needs no GO after it; if there was one, the text is empty and nothing is
    // added.
    flush();
    return out;
}

} // namespace

// Walks the script once with the cursor i. Each branch consumes a whole comment, quoted text or
// dollar-quoted body, so a ';' reaches the flush branch only when it stands outside them: "a;
// 'b;c' -- d;" gives "a" and "'b;c'". Every branch must move i forward, or the loop never ends.
QStringList SplitStatements(const QString &script, SqlDialect dialect)
{
    if (dialect == SqlDialect::SqlServer)
        return SplitBatches(script);

    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    auto flush = [&] {
        const QString s = cur.trimmed();
        if (!s.isEmpty())
            out << s;
        cur.clear();
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = script.at(i);
        // At the last character this is a null QChar, which matches none of the two-character
        // openers.
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text runs to the matching quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    // In 'it''s' the quote at offset 3 is followed by another, so j jumps to 5 and
                    // the text ends at offset 6.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote. In unclosed text j is already n, and qMin keeps it
            // from running beyond the script.
            j = qMin(j + 1, n);
            cur += script.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('$') && dialect == SqlDialect::PostgreSQL) {
            static const QRegularExpression tag(QStringLiteral("\\$([A-Za-z_][A-Za-z_0-9]*)?\\$"));
            // Anchored at i, so that a tag further on is not taken for one here. "$$" and "$body$"
            // match; a parameter such as "$1" does not and is copied as plain text.
            const auto m = tag.match(script, i, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const QString t = m.captured(0);
                // Only the identical tag closes the body, so a $body$ block may hold "$$" and
                // semicolons.
                const qsizetype end = script.indexOf(t, i + t.size());
                const qsizetype stop = end < 0 ? n : end + t.size();
                cur += script.mid(i, stop - i);
                i = stop;
            } else {
                cur += c;
                ++i;
            }
        } else if (c == QLatin1Char(';')) {
            flush();
            ++i;
        } else {
            cur += c;
            ++i;
        }
    }
    // The last statement may lack its ';'.
    flush();
    return out;
}

void ApplySchema(data::Connection &cn, SqlDialect dialect)
{
    // Reading and splitting come first: a missing script throws before the database is touched.
    const QStringList statements = SplitStatements(SchemaText(dialect), dialect);
    if (dialect == SqlDialect::SqlServer) {
        // CREATE PROCEDURE must open its own batch; run the batches one by one.
        for (const QString &s : statements)
            cn.Execute(s);
        // No transaction spans this path: when a batch throws, those before it have already run.
        return;
    }
    // SQLite: write-ahead logging, kept in the file, lets boards read while one writes.
    if (dialect == SqlDialect::SQLite)
        cn.Open(QStringLiteral("PRAGMA journal_mode = WAL"));
    data::Transaction tx(cn);
    for (const QString &s : statements)
        cn.Execute(s);
    // The order matters: PostgreSQL creates a trigger only when its table and its function exist
    // already.
    if (dialect == SqlDialect::PostgreSQL) {
        cn.Execute(schema::ChangeSignalFunction());
        for (const schema::ChangeSignalTrigger &t : schema::ChangeSignalTriggers())
            cn.Execute(t.create);
    }
    tx.commit();
}

void ApplySchema(data::Connection &cn) { ApplySchema(cn, DialectOf(cn)); }

namespace {
// Doubles inner quotes, so a"b becomes "a""b". PostgreSQL compares quoted names case by case, so a
// role must be given exactly as the server stores it.
QString Identifier(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }
QString quotedRoles(const QStringList &roles)
{
    QStringList out;
    for (const QString &r : roles)
        out << Identifier(r);
    return out.join(QStringLiteral(", "));
}
} // namespace

QString RestrictConnect(data::Connection &cn, const QStringList &roles)
{
    const QString db = cn.Open(QStringLiteral("SELECT current_database()")).value(0);
    // Every role is looked up before anything changes, so one misspelt name leaves all rights as
    // they were.
    for (const QString &role : roles)
        if (cn.Open(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ") + app::SQLStr(role)).value(0).toInt() == 0)
            return QStringLiteral("there is no role %1 on the server; nothing was granted or revoked").arg(role);
    const QString revoke = QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(Identifier(db));
    try {
        // The revoke and the grants take effect together at commit; otherwise the named roles
        // could find themselves shut out in between.
        data::Transaction tx(cn);
        cn.Execute(revoke);
        for (const QString &role : roles)
            cn.Execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(Identifier(db), Identifier(role)));
        tx.commit();
    } catch (const app::RvError &) {
        // One arg() call with three values fills the places in a single pass, so a "%1" inside a
        // database name is not replaced again.
        return QStringLiteral("the suite tables are ready, but only the owner of database %1 may say who connects to it; "
                              "as the owner run: %2%3")
            .arg(db, revoke, roles.isEmpty() ? QString()
                                             : QStringLiteral("; GRANT CONNECT ON DATABASE %1 TO %2")
                                                   .arg(Identifier(db), quotedRoles(roles)));
    }
    return QString();
}

QStringList RolesThatMayConnect(data::Connection &cn)
{
    QStringList out;
    // The join has no link between roles and databases; the datname condition leaves one database
    // row, so each login role appears once.
    auto rs = cn.Open(QStringLiteral("SELECT r.rolname, r.rolsuper, r.oid = d.datdba FROM pg_roles r, pg_database d "
                                     "WHERE d.datname = current_database() AND r.rolcanlogin "
                                     "AND (r.rolsuper OR has_database_privilege(r.oid, d.oid, 'CONNECT')) ORDER BY r.rolname"));
    for (; !rs.eof(); rs.moveNext()) {
        QStringList why;
        if (rs.value(2) == QLatin1String("true"))
            why << QStringLiteral("owner");
        if (rs.value(1) == QLatin1String("true"))
            why << QStringLiteral("superuser");
        // A role that is both reads "name (owner, superuser)"; one with an ordinary grant is the
        // bare name.
        out << rs.value(0) + (why.isEmpty() ? QString() : QStringLiteral(" (") + why.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return out;
}

// Probes each table with a query that returns no rows but must still resolve the name. Any RvError
// means false, not just a missing table. In PostgreSQL a failed query spoils an open transaction,
// so call this outside one.
bool HasSuiteTables(data::Connection &cn)
{
    for (const char *table : {"TblBook", "xxParam"}) {
        try {
            cn.Open(QStringLiteral("Select * From ") + QLatin1String(table) + QStringLiteral(" Where 1 <> 1"));
        } catch (const app::RvError &) {
            return false;
        }
    }
    return true;
}

QStringList SuiteTables(SqlDialect dialect)
{
    // Expects the name right after CREATE TABLE, with an optional dbo prefix and brackets: "CREATE
    // TABLE [dbo].[TblBook]" gives "tblbook". It looks only at the start of a statement, so an SQL
    // Server batch yields one table at most.
    static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z_0-9]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &statement : SplitStatements(SchemaText(dialect), dialect)) {
        const auto m = create.match(statement);
        if (m.hasMatch() && !out.contains(m.captured(1).toLower()))
            out << m.captured(1).toLower();
    }
    return out;
}

QString GrantWorkstation(data::Connection &cn, const QStringList &roles)
{
    // GRANT needs at least one role; with none there is nothing to do, which counts as success.
    if (roles.isEmpty())
        return QString();
    QStringList tables;
    // The script's names are unquoted, or SuiteTables would not match them, and PostgreSQL folds
    // those to lower case. The lower-case names therefore stay right when quoted here.
    for (const QString &t : SuiteTables(SqlDialect::PostgreSQL))
        tables << Identifier(t);
    QStringList sequences;
    // Finds the sequences through pg_depend, which links each to the table it belongs to. Both
    // classid tests are needed because an object id is unique only within its own catalog.
    // quote_ident has quoted the names already, so they are not passed through Identifier.
    auto rs = cn.Open(QStringLiteral("Select quote_ident(s.relname) From pg_class s Join pg_depend d On d.objid = s.oid "
                                     "And d.classid = 'pg_class'::regclass And d.refclassid = 'pg_class'::regclass "
                                     "Join pg_class t On t.oid = d.refobjid Where s.relkind = 'S' "
                                     "And s.relnamespace = current_schema()::regnamespace And t.relname In (")
                      + [&] {
                            QStringList names;
                            for (const QString &t : SuiteTables(SqlDialect::PostgreSQL))
                                names << app::SQLStr(t);
                            return names.join(QStringLiteral(", "));
                        }()
                      + QStringLiteral(")"));
    for (; !rs.eof(); rs.moveNext())
        sequences << rs.value(0);
    // GRANT fails on a missing table and would undo the others in the transaction, so tables
    // outside the DDL list are looked up first.
    const bool history = !cn.Open(QStringLiteral("Select 1 From pg_tables Where tablename = 'rv_bookhist' "
                                                 "And schemaname = current_schema()")).eof();
    // The full list is built before any of it runs, so that a failure can show the owner every
    // statement, not just the one that failed.
    QStringList statements;
    const QString to = quotedRoles(roles);
    statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1 TO %2").arg(tables.join(QStringLiteral(", ")), to);
    if (!sequences.isEmpty())
        statements << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE %1 TO %2").arg(sequences.join(QStringLiteral(", ")), to);
    if (history)
        statements << QStringLiteral("GRANT SELECT, INSERT ON TABLE rv_bookhist TO %1").arg(to);
    // The host stand's tables: every workstation recomputes the turn times and edits the combinations.
    for (const char *own : {"rv_turn_times", "rv_table_combos"})
        if (!cn.Open(QStringLiteral("Select 1 From pg_tables Where tablename = '%1' And schemaname = current_schema()")
                         .arg(QLatin1String(own))).eof())
            statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1 TO %2").arg(QLatin1String(own), to);
    // The waitlist and the guests' notes likewise (the waitlist's numbers come from an identity
    // column, which needs no right on its sequence).
    if (cn.Open(QStringLiteral("Select count(*) From pg_tables Where tablename In ('rv_waitlist', 'rv_guest') "
                               "And schemaname = current_schema()")).value(0) == QLatin1String("2"))
        statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE rv_waitlist, rv_guest TO %1").arg(to);
    // A workstation reads the versions of RV's objects, so that its start skips the upgrade steps
    // that already ran; only the installer's start writes them.
    if (!cn.Open(QStringLiteral("Select 1 From pg_tables Where tablename = 'rv_schema' And schemaname = current_schema()")).eof())
        statements << QStringLiteral("GRANT SELECT ON TABLE rv_schema TO %1").arg(to);
    // All or nothing. Granting a right that a role already has is no error in PostgreSQL, which
    // lets this run again for a role added later.
    try {
        data::Transaction tx(cn);
        for (const QString &s : statements)
            cn.Execute(s);
        tx.commit();
    } catch (const app::RvError &) {
        return QStringLiteral("only the owner of the suite tables may give rights on them; as the owner run: %1")
            .arg(statements.join(QStringLiteral("; ")));
    }
    return QString();
}

} // namespace rv::suite
