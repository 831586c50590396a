/*
 * Reads and writes whole files as raw bytes, without newline or text conversion; writing replaces
 * the earlier content.
 */
#include "support/test_util.h"

#include <QFile>

namespace rv::test {

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace rv::test
