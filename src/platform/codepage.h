#pragma once
#include <QByteArray>
#include <QString>

namespace rv::platform {

// The workstation's ANSI code page: every file the system writes (logs, exchange files, CSV)
// and every byte-width computation goes through it. Big5 unless configured otherwise.
class CodePage final {
public:
    static QByteArray fromUnicode(const QString &text);
    static QString toUnicode(const QByteArray &bytes);
    // Name of the code page in use ("Big5" by default). setName() overrides the configured one
    // for this process; an empty name goes back to the configured one (read again).
    static QString name();
    static void setName(const QString &name);
};

} // namespace rv::platform
