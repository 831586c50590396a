#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// libpq's own reading of a connection string, for the PostgreSQL forms RV takes. RV keeps its
// own tokenizer for what libpq does not report (the order written, where each value stands, the
// operator's words for a refusal), and takes every value from here.
namespace rv::data::libpq {

struct Parsed {
    bool ok = false;
    QString error;                               // libpq's English text; it may repeat the input
    QList<QPair<QString, QString>> values;       // every keyword given, in libpq's order, last one wins
};
Parsed Parse(const QString &conninfo);

// The keywords of the linked libpq, and those it shows masked (passwords).
const QStringList &Keywords();
bool IsSecret(const QString &keyword);
// The linked libpq's major version ("15").
QString Version();

// A value as libpq's keyword syntax reads it back whatever it holds: bare when it has no blank,
// quote or backslash and is not empty, else single-quoted with \ and ' escaped.
QString Quoted(const QString &value);

} // namespace rv::data::libpq
