#include "schema/search.h"

#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "schema/search_engines.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace rv::schema {

namespace {

// The triggers on TblBook that note which rows the search's index must read again. They are core
// SQL writing one plain table, so a program whose SQLite lacks FTS5 (or that was built before the
// trigram tokenizer) writes TblBook as before; RV brings its full-text table up to date from the
// noted rows before each search.
struct NoteTrigger {
    const char *name;
    const char *sql;
};
const NoteTrigger kNoteTriggers[] = {
    {"rv_searchq_ins", "CREATE TRIGGER rv_searchq_ins AFTER INSERT ON TblBook BEGIN "
                       "INSERT INTO rv_searchq (RNo) VALUES (new.RNo); END"},
    {"rv_searchq_del", "CREATE TRIGGER rv_searchq_del AFTER DELETE ON TblBook BEGIN "
                       "INSERT INTO rv_searchq (RNo) VALUES (old.RNo); END"},
    {"rv_searchq_upd", "CREATE TRIGGER rv_searchq_upd AFTER UPDATE OF RNo, CustName, Tel, BookNo ON TblBook BEGIN "
                       "INSERT INTO rv_searchq (RNo) VALUES (old.RNo); "
                       "INSERT INTO rv_searchq (RNo) SELECT new.RNo WHERE new.RNo IS NOT old.RNo; END"},
};
// Triggers of earlier versions that wrote the full-text table themselves: every other program's
// write of TblBook then needed FTS5.
const char *const kOldTriggers[] = {"rv_booksearch_ins", "rv_booksearch_del", "rv_booksearch_upd"};

// How far each full-text table is filled: rv_booksearch while it is filled afresh (its row goes
// once it is whole), rv_histsearch for good (the history row number read up to).
const QString kBuildTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS rv_searchbuild (Name varchar(40) NOT NULL PRIMARY KEY, Upto INTEGER NOT NULL)");
// Rows read per transaction while a table fills: short enough that another program's write waits
// well under a second for it.
constexpr long long kBuildStep = 20000;
constexpr int kBuildGapMs = 110;
// The history is read by ranges of its row numbers, of which only the removed rows are written.
constexpr long long kHistoryStep = 200000;

QStringList sqliteObjects(data::Connection &cn, const QString &type)
{
    QStringList names;
    auto rs = cn.Open(
        QStringLiteral("Select name From sqlite_master Where type = ") + app::SQLStr(type)
        + QStringLiteral(" And (name Like 'rv\\_search%' Escape '\\' Or name Like 'rv\\_booksearch%' Escape '\\'"
                         " Or name Like 'rv\\_histsearch%' Escape '\\')"));
    for (; !rs.eof(); rs.moveNext())
        names << rs.value(0);
    return names;
}

} // namespace

bool CanUseFts5(data::Connection &cn)
{
    // A matter of the library this program runs on, asked once.
    static std::atomic<int> known = -1;
    if (known < 0) {
        try {
            auto rs = cn.Open(QStringLiteral("Select sqlite_compileoption_used('ENABLE_FTS5'), sqlite_version()"));
            const QStringList v = rs.value(1).split(QLatin1Char('.'));
            const int version = v.value(0).toInt() * 1000000 + v.value(1).toInt() * 1000 + v.value(2).toInt();
            known = rs.value(0) == QLatin1String("1") && version >= 3034000 ? 1 : 0;
        } catch (...) {
            return false;
        }
    }
    return known == 1;
}

bool HasSearchTable(data::Connection &cn)
{
    if (!cn.dialect().isSQLite())
        return false;
    try {
        // The index answers only while every trigger that feeds it is in place: a program that
        // rebuilt TblBook has dropped them, and the index no longer sees new rows.
        const QStringList tables = sqliteObjects(cn, QStringLiteral("table"));
        if (!tables.contains(QStringLiteral("rv_booksearch")) || !tables.contains(QStringLiteral("rv_searchq")))
            return false;
        const QStringList triggers = sqliteObjects(cn, QStringLiteral("trigger"));
        for (const NoteTrigger &t : kNoteTriggers)
            if (!triggers.contains(QLatin1String(t.name)))
                return false;
        // Not while it is being filled afresh.
        return !tables.contains(QStringLiteral("rv_searchbuild"))
               || cn.Open(QStringLiteral("Select Upto From rv_searchbuild Where Name = 'rv_booksearch'")).eof();
    } catch (...) {
        RethrowIfCancelled();
        return false;
    }
}

// A trigram full-text table beside TblBook (its rowid is the row's RNo), filled from TblBook and
// kept up to date from the rows the triggers note. Only what is missing is made; when any feeding
// trigger was missing, rows may have changed unnoticed and the table is filled afresh.
bool detail::AddSQLiteSearch(data::Connection &cn)
{
    QStringList tables, triggers;
    try {
        tables = sqliteObjects(cn, QStringLiteral("table"));
        triggers = sqliteObjects(cn, QStringLiteral("trigger"));
    } catch (...) {
        return false;
    }
    QStringList statements, added;
    for (const char *old : kOldTriggers)
        if (triggers.contains(QLatin1String(old)))
            statements << QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(old);
    const bool hasIndex = tables.contains(QStringLiteral("rv_booksearch"));
    if (!hasIndex) {
        statements << QStringLiteral(
            "CREATE VIRTUAL TABLE rv_booksearch USING fts5(name, tel, bookno, tokenize='trigram')");
        added << QStringLiteral("rv_booksearch");
    }
    if (!tables.contains(QStringLiteral("rv_searchq"))) {
        statements << QStringLiteral("CREATE TABLE rv_searchq (RNo INTEGER NULL)");
        added << QStringLiteral("rv_searchq");
    }
    bool refill = !hasIndex;
    for (const NoteTrigger &t : kNoteTriggers) {
        if (triggers.contains(QLatin1String(t.name)))
            continue;
        statements << QString::fromLatin1(t.sql);
        added << QLatin1String(t.name);
        refill = true;
    }
    if (statements.isEmpty())
        return !tables.contains(QStringLiteral("rv_searchbuild")) || FinishSearchBuild(cn);
    if (!CanUseFts5(cn)) {
        // This process cannot make or write the full-text table: the search scans TblBook, and a
        // workstation that can will make what is missing. An earlier version's triggers go all
        // the same, as they make every write of TblBook here fail.
        try {
            for (const char *old : kOldTriggers)
                if (triggers.contains(QLatin1String(old)))
                    cn.Execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(old));
        } catch (...) {}
        LogSearchObject(QStringLiteral("rv_booksearch"), false);
        return false;
    }
    if (refill) {
        // Emptied by dropping it: a delete of every row of a large full-text table is one long
        // write. The rows are read back in short transactions (fillInSteps) under a build mark,
        // which keeps every board's search on plain scans until the table is whole again.
        if (hasIndex) {
            statements.prepend(
                QStringLiteral("CREATE VIRTUAL TABLE rv_booksearch USING fts5(name, tel, bookno, tokenize='trigram')"));
            statements.prepend(QStringLiteral("DROP TABLE rv_booksearch"));
        }
        statements << kBuildTable << QStringLiteral("Delete From rv_searchq")
                   << QStringLiteral("Insert Or Replace Into rv_searchbuild (Name, Upto) Values ('rv_booksearch', 0)");
    }
    try {
        data::Transaction tx(cn);
        for (const QString &s : statements)
            cn.Execute(s);
        tx.commit();
        for (const QString &name : added)
            LogSearchObject(name, true);
        if (added.isEmpty())
            LogSearchObject(QStringLiteral("rv_booksearch"), true);
    } catch (...) {
        // A SQLite without FTS5 or its trigram tokenizer: the search scans TblBook instead.
        LogSearchObject(QStringLiteral("rv_booksearch"), false);
        return false;
    }
    return FinishSearchBuild(cn);
}

bool detail::AddSQLiteRemovedSearch(data::Connection &cn)
{
    if (!CanUseFts5(cn))
        return true;
    try {
        const QStringList tables = sqliteObjects(cn, QStringLiteral("table"));
        // Present: the searches read the new removed rows into it as they come.
        if (tables.contains(QStringLiteral("rv_histsearch")) && tables.contains(QStringLiteral("rv_histsearchday"))
            && tables.contains(QStringLiteral("rv_searchbuild")))
            return true;
        {
            data::Transaction tx(cn);
            cn.Execute(QStringLiteral("DROP TABLE IF EXISTS rv_histsearch"));
            cn.Execute(
                QStringLiteral("CREATE VIRTUAL TABLE rv_histsearch USING fts5(name, tel, bookno, tokenize='trigram')"));
            // The removed rows' dates, for text too short for the full-text table: made empty
            // with its index, so that filling it takes only short transactions.
            cn.Execute(QStringLiteral("DROP TABLE IF EXISTS rv_histsearchday"));
            cn.Execute(QStringLiteral("CREATE TABLE rv_histsearchday (HNo INTEGER PRIMARY KEY, OPDate datetime NULL)"));
            cn.Execute(QStringLiteral("CREATE INDEX rv_histsearchday_date ON rv_histsearchday (OPDate)"));
            cn.Execute(kBuildTable);
            cn.Execute(
                QStringLiteral("Insert Or Replace Into rv_searchbuild (Name, Upto) Values ('rv_histsearch', 0)"));
            tx.commit();
        }
        LogSearchObject(QStringLiteral("rv_histsearch"), true);
        return CatchUpRemovedSearch(cn, true);
    } catch (...) {
        LogSearchObject(QStringLiteral("rv_histsearch"), false);
        return false;
    }
}

bool FinishSearchBuild(data::Connection &cn)
{
    if (!cn.dialect().isSQLite())
        return true;
    try {
        auto mark = cn.Open(QStringLiteral("Select Upto From rv_searchbuild Where Name = 'rv_booksearch'"));
        if (mark.eof())
            return true;
        long long upto = mark.value(0).toLongLong();
        const long long top =
            cn.Open(QStringLiteral("Select coalesce(max(RNo), 0) From TblBook")).value(0).toLongLong();
        while (upto < top) {
            const long long next = upto + kBuildStep;
            data::Transaction tx(cn);
            cn.Execute(QStringLiteral("Insert Into rv_booksearch (rowid, name, tel, bookno) Select RNo, ")
                       + SearchIndexedValues(QString())
                       + QStringLiteral(" From TblBook Where RNo > %1 And RNo <= %2").arg(upto).arg(next));
            cn.Execute(QStringLiteral("Update rv_searchbuild Set Upto = %1 Where Name = 'rv_booksearch'").arg(next));
            tx.commit();
            upto = next;
            // Room for another program's write between two steps: a writer waiting on SQLite's
            // busy handler tries again at most 100 ms apart, and would miss a shorter gap.
            if (upto < top)
                std::this_thread::sleep_for(std::chrono::milliseconds(kBuildGapMs));
        }
        // Rows written above the top while it filled were noted by the triggers, and are read
        // by the search's catch-up like any other change.
        cn.Execute(QStringLiteral("Delete From rv_searchbuild Where Name = 'rv_booksearch'"));
        return true;
    } catch (...) {
        // The mark stays: the next start goes on from where this one stopped.
        return false;
    }
}

bool CatchUpRemovedSearch(data::Connection &cn, bool whole)
{
    if (!cn.dialect().isSQLite() || !CanUseFts5(cn))
        return false;
    try {
        auto mark = cn.Open(
            QStringLiteral("Select Upto, (Select coalesce(max(HNo), 0) From rv_bookhist) From rv_searchbuild "
                           "Where Name = 'rv_histsearch'"));
        if (mark.eof())
            return false;
        long long upto = mark.value(0).toLongLong();
        const long long top = mark.value(1).toLongLong();
        // History rows are only ever added, with rising numbers: the rows past the mark are all
        // that is new. A search reads a few; a long way behind is the start-up's to fill.
        if (!whole && top - upto > kHistoryStep)
            return false;
        while (upto < top) {
            const long long next = std::min(top, upto + kHistoryStep);
            data::Transaction tx(cn);
            cn.Execute(
                QStringLiteral(
                    "Insert Into rv_histsearch (rowid, name, tel, bookno) Select HNo, coalesce(O_CustName,''), ")
                + TelDigitsSql(QStringLiteral("O_Tel"))
                + QStringLiteral(", coalesce(BookNo,'') From rv_bookhist Where HNo > %1 And HNo <= %2 And Op = 'D'")
                      .arg(upto)
                      .arg(next));
            cn.Execute(QStringLiteral("Insert Into rv_histsearchday (HNo, OPDate) Select HNo, OPDate From rv_bookhist "
                                      "Where HNo > %1 And HNo <= %2 And Op = 'D'")
                           .arg(upto)
                           .arg(next));
            cn.Execute(QStringLiteral("Update rv_searchbuild Set Upto = %1 Where Name = 'rv_histsearch'").arg(next));
            tx.commit();
            upto = next;
            if (upto < top)
                std::this_thread::sleep_for(std::chrono::milliseconds(kBuildGapMs));
        }
        return true;
    } catch (...) {
        RethrowIfCancelled();
        return false;
    }
}

} // namespace rv::schema
