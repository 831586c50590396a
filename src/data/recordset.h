#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::data {

// A forward-only query result, read whole when opened: field names and every row's values as
// text (NULL reads as ""). Cheap to copy; nothing stays open on the connection.
class Recordset final {
public:
    Recordset() = default;
    Recordset(QStringList fields, QList<QStringList> rows)
        : m_open(true), m_fields(std::move(fields)), m_rows(std::move(rows)) {}

    bool isOpen() const { return m_open; }
    void close() { m_open = false; }

    // Cursor.
    bool eof() const { return !m_open || m_pos >= m_rows.size(); }
    void moveNext() { ++m_pos; }
    void moveFirst() { m_pos = 0; }
    int recordCount() const { return m_open ? static_cast<int>(m_rows.size()) : 0; }

    // Fields of the current row (by case-insensitive name or index); "" past the end or unknown.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const QString &fieldName(int i) const { return m_fields.at(i); }
    int fieldIndex(const QString &name) const;
    QString value(int i) const;
    QString value(const QString &name) const;
    QString operator[](const QString &name) const { return value(name); }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    const QStringList &fields() const { return m_fields; }
    const QList<QStringList> &rows() const { return m_rows; }

private:
    bool m_open = false;
    QStringList m_fields;
    QList<QStringList> m_rows;
    qsizetype m_pos = 0;
    mutable QHash<QString, int> m_index;   // lower-cased field name -> index, built on first use
};

} // namespace rv::data
