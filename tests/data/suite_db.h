#pragma once
// A scratch suite database opened as gCN through the real connection path, with the suite's
// schema (the rvsuite DDL files) loaded. Shared by the data-layer tests.
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/suite_connection.h"
#include "support/scratch_db.h"
#include "support/suite_schema.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace rv::test {

// The suite connection string the menu program would store for a scratch database.
inline QString SuiteConnString(const ScratchDatabase &sdb)
{
    if (sdb.isPostgres())
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
            .arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser());
    return QStringLiteral("Provider=SQLite3;Data Source=") + sdb.database();
}

// Opens gCN on a fresh scratch database of one kind, with the dialect set and the schema loaded;
// the error log and the per-user settings store live in temporary folders of their own, so the
// cases of one test program may run side by side.
class SuiteDb {
public:
    explicit SuiteDb(const std::string &kind) : m_sdb(kind), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        app::SharedValues::reset();
        data::DataValues::reset();
        app::G().gsErrFile = m_dir.filePath(QStringLiteral("RV.ERR"));
        app::G().gsLogFile = m_dir.filePath(QStringLiteral("RV.LOG"));
        app::G().gsUserID = QStringLiteral("U01");
        app::G().gsLoginWS = QStringLiteral("WS-A");
        if (!m_sdb.isPostgres())
            WriteBytes(m_sdb.database(), QByteArray());   // the suite creates its database files
        m_cs = data::AppendPassword(SuiteConnString(m_sdb), QString());
        if (!data::ConnectADO(m_cs, data::gCN()))
            throw std::runtime_error("cannot open " + m_cs.toStdString() + ": " + ReadBytes(errFile()).toStdString());
        data::SetDBType(&data::gCN(), m_cs);
        try {
            CreateSuiteSchema(data::gCN(), m_sdb.kind());
        } catch (...) {
            data::gCN().close();
            throw;
        }
        data::gCN().clearTrace();
    }
    ~SuiteDb()
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        data::gCN().close();
        app::SharedValues::reset();
        data::DataValues::reset();
    }
    const ScratchDatabase &scratch() const { return m_sdb; }
    const QString &connString() const { return m_cs; }
    QString errFile() const { return m_dir.filePath(QStringLiteral("RV.ERR")); }
    QString folder() const { return m_dir.path(); }

private:
    ScratchDatabase m_sdb;
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
    QString m_cs;
};

} // namespace rv::test
