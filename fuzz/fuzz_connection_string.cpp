// libFuzzer target over RV's connection-string readers (the suite's, libpq keywords, URIs): each
// input is a stored string, checked with two passwords, a plain one and one made of every
// character the forms treat specially. Built and run by scripts/fuzz.sh.
#include "support/connection_string_checks.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString cs = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &password : {QStringLiteral("Zq9pass"), QStringLiteral("Zq9 '\\;&?=%{}\"\u3000\u738b")}) {
        const QString failure = rv::test::CheckConnectionString(cs, password);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "connection string check failed: %s\n", failure.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
