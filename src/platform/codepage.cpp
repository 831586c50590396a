#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace rv::platform {
namespace {
QString g_override;
QString g_configured;

QString configuredName()
{
    // The per-user settings store may name another code page for this workstation. Read once:
    // every log line and every padded field asks for it.
    if (g_configured.isEmpty()) {
        const QString n = SettingsStore::get(settings::CodePage).trimmed();
        // Qt's "CP950" is another table than the workstations' Big5: the Windows names map to Big5.
        const bool windowsName = n.compare(QLatin1String("CP950"), Qt::CaseInsensitive) == 0
                                 || n == QLatin1String("950");
        g_configured = n.isEmpty() || windowsName ? settings::Default(settings::CodePage) : n;
    }
    return g_configured;
}

QByteArray iconvConvert(const QByteArray &in, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                // Unmappable input: write '?' and skip one byte, as the Windows conversion does.
                if (dstLeft == 0)
                    break;
                *dst++ = '?';
                --dstLeft;
                ++src;
                --srcLeft;
                continue;
            }
            break;
        }
    }
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
    return out;
}
} // namespace

QString CodePage::name() { return g_override.isEmpty() ? configuredName() : g_override; }
void CodePage::setName(const QString &n)
{
    g_override = n;
    g_configured.clear();
}

QByteArray CodePage::fromUnicode(const QString &text)
{
    const QString cp = name();
    QStringEncoder enc(cp.toLatin1().constData());
    if (enc.isValid())
        return enc.encode(text);
    return iconvConvert(text.toUtf8(), cp.toLatin1().constData(), "UTF-8");
}

QString CodePage::toUnicode(const QByteArray &bytes)
{
    const QString cp = name();
    QStringDecoder dec(cp.toLatin1().constData());
    if (dec.isValid())
        return dec.decode(bytes);
    return QString::fromUtf8(iconvConvert(bytes, "UTF-8", cp.toLatin1().constData()));
}

} // namespace rv::platform
