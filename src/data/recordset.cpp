#include "data/recordset.h"

namespace rv::data {

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Recordset::value(int i) const
{
    if (eof() || i < 0 || i >= m_fields.size())
        return {};
    const QStringList &row = m_rows.at(m_pos);
    return i < row.size() ? row.at(i) : QString();
}

QString Recordset::value(const QString &name) const { return value(fieldIndex(name)); }

} // namespace rv::data
