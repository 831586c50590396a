#pragma once
// What RV does on the libpq connection that Qt's PostgreSQL driver holds: reading results as the
// driver would, and awaiting an answer on the socket so that a long wait can be told.
#include "data/recordset.h"

#include <QSqlError>

#include <functional>

class QSqlDatabase;
class QSqlDriver;
typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace rv::data::pg {

// The driver's libpq connection; null when the database is no PostgreSQL one or is closed.
PGconn *handle(const QSqlDatabase &db);
// Whether a statement of RV's own may go out on it now: connected, and Qt's driver not in the
// middle of a result of its own.
bool idle(PGconn *c);

// A setting the server reported as the session began (standard_conforming_strings,
// in_hot_standby ...); null when it reported none of that name.
QString reported(const QSqlDatabase &db, const char *name);

// The rows of a result as Qt's driver reads them (values as text, NULL as "").
Recordset rows(const PGresult *r);
// rows followed by those of r: a result read a row at a time comes as several results.
Recordset append(const Recordset &rows, const PGresult *r);
// A failed result (or connection, r null) as the driver reports it.
QSqlError error(PGconn *c, const PGresult *r);

// Waits until libpq holds the next answer, on the socket, with no event processed. notice (when
// set) is told true once the wait has lasted noticeMs and about once a second after that; told
// is then true. False when the socket failed (PQgetResult then says how).
bool await(PGconn *c, const std::function<void(bool)> &notice, int noticeMs, bool &told);

// Qt's driver hands notifications on when its socket turns readable; what RV read from the socket
// itself is handed on from the event loop, as the driver does after its own statements.
void handOnNotifications(QSqlDriver *driver);

} // namespace rv::data::pg
