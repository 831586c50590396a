#pragma once
#include "data/connection.h"

#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace rv::test {

// The database kinds every data test runs on: "sqlite" always, "pg" when RV_TEST_PG names a
// PostgreSQL server (libpq keywords: host=... port=... dbname=... user=...).
std::vector<std::string> DatabaseKinds();

// A fresh, empty database of one kind for one test: a temporary SQLite file, or a new
// PostgreSQL database on the RV_TEST_PG server that is dropped again at destruction.
class ScratchDatabase final {
public:
    explicit ScratchDatabase(const std::string &kind);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    // Opens a connection on the database (the dialect values are left to the caller).
    void open(data::Connection &cn) const;
    const std::string &kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == "pg"; }
    // SQLite file path, or the PostgreSQL database name.
    QString database() const { return m_database; }
    QString pgHost() const { return m_host; }
    int pgPort() const { return m_port; }
    QString pgUser() const { return m_user; }

private:
    std::string m_kind;
    QTemporaryDir m_dir;
    QString m_database, m_host, m_user;
    int m_port = -1;
};

} // namespace rv::test
