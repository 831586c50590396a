#pragma once
#include "rvsuite/backup.h"

#include <QList>
#include <QString>

namespace rv::suite {

// One finding of the workstation check: ok, wrong (what is wrong and what to do), or not checked
// (an earlier finding made the check impossible or it does not apply).
struct Finding {
    enum class State { Ok, Wrong, NotChecked };
    State state = State::Ok;
    QString check;   // what was checked, e.g. "database writable"
    QString text;    // the detail; for Wrong what is wrong and what to do
};

// Checks a workstation root and its database: the root's file modes, the database reachable and
// writable (no read-only standby), RV's own objects beside the suite's tables, SQLite's WAL mode
// and a -wal left beside a closed file, the report faces and Qt's Traditional Chinese catalogue,
// the clock against the server's, free disk space, and the age of the newest backup in
// backupFolder. Only reads: a database with a stray -wal is opened read-only, so the -wal stays
// for whoever looks next.
// RV_DOCTOR_FACE names the report face to look for instead of the AR PL UKai family.
QList<Finding> CheckWorkstation(const Workstation &ws, const QString &backupFolder);

// "ok    check: text", "WRONG check: text" or "--    check: text".
QString FindingLine(const Finding &f);

} // namespace rv::suite
