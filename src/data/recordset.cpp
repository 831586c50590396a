#include "data/recordset.h"

namespace rv::data {

int Recordset::fieldIndex(const QString &name) const
{
    if (m_index.isEmpty() && !m_fields.isEmpty()) {
        // The first field of a name wins, as a lookup by name on the driver's record does.
        for (int i = static_cast<int>(m_fields.size()) - 1; i >= 0; --i)
            m_index.insert(m_fields.at(i).toLower(), i);
    }
    return m_index.value(name.toLower(), -1);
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
