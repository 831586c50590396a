// Another program of the suite writing the shared SQLite file through its own SQLite library, as
// the POS does: plain statements, no knowledge of RV. With --no-fts5 its connection has no
// virtual-table module at all, as a SQLite built without FTS5 (or older than its trigram
// tokenizer) would have.
//
//   sqlite_writer [--no-fts5] <database file> <statement>...
//
// Each statement runs on its own (autocommit). The first failing one prints "error: <message>"
// on standard error and ends the program with exit code 1.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    int arg = 1;
    bool noFts5 = false;
    if (arg < argc && std::strcmp(argv[arg], "--no-fts5") == 0) {
        noFts5 = true;
        ++arg;
    }
    if (argc - arg < 1) {
        std::fprintf(stderr, "usage: sqlite_writer [--no-fts5] <file> <statement>...\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[arg], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "error: %s\n", db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    if (noFts5 && sqlite3_drop_modules(db, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "error: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    for (++arg; arg < argc; ++arg) {
        char *message = nullptr;
        if (sqlite3_exec(db, argv[arg], nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "error: %s\n", message ? message : sqlite3_errmsg(db));
            sqlite3_free(message);
            sqlite3_close(db);
            return 1;
        }
    }
    sqlite3_close(db);
    return 0;
}
