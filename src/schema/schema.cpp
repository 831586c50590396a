#include "schema/schema.h"
#include "schema/change_triggers.h"
#include "schema/finder_tables.h"
#include "schema/guest_tables.h"
#include "schema/history.h"
#include "schema/search.h"
#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"

#include <QHash>

namespace rv::schema {

namespace {

// One step of Ensure. Its version goes up when what it makes changes in a way that an existing
// database must be brought to (a column the history table lacked, say); `upgrade` is then true
// once, and false at every later start.
struct Step {
    const char *name;
    int version;
    bool (*run)(data::Connection &cn, bool upgrade);
};
const Step kSteps[] = {
    {"tblbook_columns", 1, [](data::Connection &cn, bool) { return AddTblBookColumns(cn); }},
    {"change_signal", 2, [](data::Connection &cn, bool upgrade) { return AddChangeSignal(cn, upgrade); }},
    {"booking_search", 1, [](data::Connection &cn, bool) { return AddSearchIndex(cn); }},
    {"booking_history", 4, [](data::Connection &cn, bool upgrade) { return AddHistoryLog(cn, upgrade); }},
    {"removed_search", 1, [](data::Connection &cn, bool) { return AddRemovedSearch(cn); }},
    // Plain tables no other program drops: made once, looked for only by Check.
    {"finder_tables", 1, [](data::Connection &cn, bool upgrade) { return !upgrade || AddFinderTables(cn); }},
    // The host stand's tables likewise (a board whose login could not make them runs without them).
    {"guest_tables", 1, [](data::Connection &cn, bool upgrade) { return !upgrade || AddGuestTables(cn); }},
};

void logTable(bool done)
{
    app::WriteLog((done ? QStringLiteral("更新資料庫:新增資料表(") : QStringLiteral("更新資料庫:無法新增資料表(")) + kVersionTable
                  + QStringLiteral(")"));
}

// The recorded versions, and whether the table could be read at all.
struct Versions {
    QHash<QString, int> of;
    bool readable = false;
};
Versions readVersions(data::Connection &cn)
{
    Versions v;
    try {
        for (auto rs = cn.Open(QStringLiteral("Select Name, Version From ") + kVersionTable); !rs.eof(); rs.moveNext())
            v.of.insert(rs.value(0), rs.value(1).toInt());
        v.readable = true;
    } catch (...) {
    }
    return v;
}

// Whether the version table exists, for a database where it could not be read: a login that
// was not granted it must not try to make it anew at every start.
bool versionTableExists(data::Connection &cn)
{
    try {
        if (cn.dialect().isSQLite())
            return !cn.Open(QStringLiteral("Select name From sqlite_master Where name = ") + app::SQLStr(kVersionTable)).eof();
        return !cn.Open(QStringLiteral("Select tablename From pg_tables Where tablename = ") + app::SQLStr(kVersionTable)
                        + QStringLiteral(" And schemaname = current_schema()")).eof();
    } catch (...) {
        return true;   // unknown: leave it
    }
}

// Notes the steps that ran through at their version. A failure (a login that may not write the
// table, another workstation that wrote the same row first) only means the step's upgrade runs
// again at the next start.
void recordVersions(data::Connection &cn, Versions &v, const QList<const Step *> &done)
{
    if (done.isEmpty())
        return;
    if (!v.readable) {
        if (versionTableExists(cn))
            return;
        try {
            cn.Execute(QStringLiteral("CREATE TABLE ") + kVersionTable
                       + QStringLiteral(" (Name varchar(40) NOT NULL PRIMARY KEY, Version integer NOT NULL)"));
            logTable(true);
        } catch (...) {
            logTable(false);
            return;
        }
    }
    for (const Step *s : done) {
        const QString name = QString::fromLatin1(s->name);
        try {
            if (v.of.contains(name))
                cn.Execute(QStringLiteral("Update ") + kVersionTable + QStringLiteral(" Set Version = ")
                           + QString::number(s->version) + QStringLiteral(" Where Name = ") + app::SQLStr(name));
            else
                cn.Execute(QStringLiteral("Insert Into ") + kVersionTable + QStringLiteral(" (Name, Version) Values (")
                           + app::SQLStr(name) + QStringLiteral(", ") + QString::number(s->version) + QStringLiteral(")"));
        } catch (...) {
        }
    }
}

QStringList lowerNames(data::Connection &cn, const QString &sql)
{
    QStringList out;
    for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext())
        out << rs.value(0).toLower();
    return out;
}

// The objects Check looks for, as Ensure makes them.
struct Object {
    const char *kind;   // trigger, table, function
    const char *name;
};
const Object kSqliteObjects[] = {
    {"trigger", "rv_bookhist_ins"}, {"trigger", "rv_bookhist_upd"}, {"trigger", "rv_bookhist_del"},
    {"trigger", "rv_searchq_ins"},  {"trigger", "rv_searchq_upd"},  {"trigger", "rv_searchq_del"},
    {"table", "rv_bookhist"},       {"table", "rv_histctx"},        {"table", "rv_searchq"},
    {"table", "rv_turn_times"},     {"table", "rv_table_combos"},
    {"table", "rv_waitlist"},       {"table", "rv_guest"},
};
const Object kPgObjects[] = {
    {"function", "rv_bookhist_log"}, {"trigger", "rv_bookhist_log"}, {"table", "rv_bookhist"}, {"function", "rv_board_notify"},
    {"table", "rv_turn_times"},      {"table", "rv_table_combos"},
    {"table", "rv_waitlist"},        {"table", "rv_guest"},        {"trigger", "rv_waitlist_changed"},
};

} // namespace

void Ensure(data::Connection &cn)
{
    // Other dialects get TblBook's columns only, as they always did; RV keeps no objects there.
    const bool versioned = cn.dialect().isSQLite() || cn.dialect().isPostgres();
    Versions v = versioned ? readVersions(cn) : Versions{};
    QList<const Step *> done;
    for (const Step &s : kSteps) {
        const bool upgrade = v.of.value(QString::fromLatin1(s.name), 0) < s.version;
        if (s.run(cn, upgrade) && upgrade)
            done << &s;
    }
    if (versioned)
        recordVersions(cn, v, done);
}

QStringList Check(data::Connection &cn)
{
    QStringList missing;
    if (cn.dialect().isPostgres()) {
        const QStringList triggers = lowerNames(cn, QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                                                   "WHERE c.relnamespace = current_schema()::regnamespace AND NOT t.tgisinternal"));
        const QStringList tables = lowerNames(cn, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"));
        const QStringList functions = lowerNames(cn, QStringLiteral("SELECT proname FROM pg_proc WHERE pronamespace = current_schema()::regnamespace"));
        for (const Object &o : kPgObjects) {
            const QString kind = QString::fromLatin1(o.kind), name = QString::fromLatin1(o.name);
            const QStringList &have = kind == QLatin1String("trigger") ? triggers : kind == QLatin1String("table") ? tables : functions;
            if (!have.contains(name))
                missing << kind + QLatin1Char(' ') + name + (kind == QLatin1String("function") ? QStringLiteral("()") : QString());
        }
        for (const ChangeSignalTrigger &t : ChangeSignalTriggers())
            if (!triggers.contains(t.name))
                missing << QStringLiteral("trigger ") + t.name;
    } else if (cn.dialect().isSQLite()) {
        const QStringList triggers = lowerNames(cn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = 'tblbook'"));
        const QStringList tables = lowerNames(cn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const Object &o : kSqliteObjects) {
            const QString kind = QString::fromLatin1(o.kind), name = QString::fromLatin1(o.name);
            if (!(kind == QLatin1String("trigger") ? triggers : tables).contains(name))
                missing << kind + QLatin1Char(' ') + name + (kind == QLatin1String("trigger") ? QStringLiteral(" on TblBook") : QString());
        }
    }
    return missing;
}

} // namespace rv::schema
