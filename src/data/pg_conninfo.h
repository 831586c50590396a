#pragma once
#include "data/connection_string.h"

// The PostgreSQL forms' share of the connection-string functions: libpq keywords and URIs, read
// by libpq (libpq_conninfo.h) and by RV's own tokenizer for order, places and the operator's words.
namespace rv::data::pg {

QString MaskPasswords(const QString &cs);
QString AppendPassword(const QString &cs, ConnForm form, const QString &password);
// The port (or port list) among QPSQL's options, "" when they set none.
QString OptionsPort(const QString &options);

} // namespace rv::data::pg
