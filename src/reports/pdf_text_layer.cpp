/*
 * Completes the text layer of a PDF, so that characters above U+FFFF can be extracted from it as
 * text. The given texts are laid out again to learn which glyphs each face drew, and the file's
 * tables, fonts and page contents are then read to see which codes each embedded font showed. A
 * face's character map is extended only when both sequences agree code for code; otherwise the
 * face is reported as skipped. The pages must be walked in order and the texts given in the order
 * they were drawn, because a code is matched to a glyph purely by its place in that order. The
 * file is rewritten whole at the end, and only when at least one map gained entries.
 */
#include "reports/pdf_text_layer.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace rv::reports {
namespace {

// ---- What the texts became: the glyphs each face drew, in the order first drawn --------------

quint16 be16(const QByteArray &b, qsizetype at)
{
    // Bytes at and at + 1 must both exist; the callers check the size first. The casts to quint8
    // keep a byte such as 0x80 from being sign-extended where char is signed.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

// The face's PostScript name from its name table, as the PDF writer names the font.
QByteArray postscriptName(const QRawFont &raw)
{
    const QByteArray t = raw.fontTable("name");
    QByteArray latin;
    // The table starts with a 6-byte header, the record count at 2 and the start of the strings at
    // 4, followed by 12-byte records, so record 2 starts at 6 + 12 * 2 = 30.
    if (t.size() >= 6) {
        const int count = be16(t, 2), strings = be16(t, 4);
        // The second condition stops at the first record that does not fit whole, whatever the
        // count claims.
        for (int i = 0; i < count && 6 + 12 * (i + 1) <= t.size(); ++i) {
            const qsizetype r = 6 + 12 * i;
            const int platform = be16(t, r), nameId = be16(t, r + 6), len = be16(t, r + 8), off = be16(t, r + 10);
            if (nameId != 6 || strings + off + len > t.size())
                continue;
            const QByteArray s = t.mid(strings + off, len);
            // Platforms 0 and 3 store two-byte characters and settle the name at once. A platform
            // 1 name is only remembered, since a better record may still follow.
            if (platform == 3 || platform == 0) {
                QString u;
                for (qsizetype k = 0; k + 1 < s.size(); k += 2)
                    u.append(QChar(be16(s, k)));
                return u.toLatin1().replace(' ', '_');
            }
            if (platform == 1 && latin.isEmpty())
                latin = s;
        }
    }
    if (!latin.isEmpty())
        return latin.replace(' ', '_');
    // Reached when the table holds no usable name; here spaces are dropped, not turned into
    // underscores.
    return raw.familyName().toLatin1().replace(" ", "");
}

// What one face drew over all the texts. CompleteTextLayer compares order and drawn with the codes
// in the file, so both must grow exactly as the painter drew.
struct FaceUse {
    QRawFont raw;                       // one of the face's fonts, for its character map
    // The place in this list gives the expected code: the glyph at index 0 should be code 1 in the
    // file.
    QList<quint32> order;               // distinct glyphs in the order first drawn, .notdef aside
    QSet<quint32> seen;
    // Repeats are kept, so the list can be compared one for one with the codes the pages show.
    QList<quint32> drawn;               // every glyph drawn, .notdef aside
    std::map<quint32, char32_t> above;  // glyph -> the character above U+FFFF it was drawn for
};

// The lookup goes through a string because a character above U+FFFF takes two QChars. 0 means that
// the face has no glyph for it.
quint32 glyphOf(const QRawFont &raw, char32_t c)
{
    const QList<quint32> g = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return g.isEmpty() ? 0 : g.first();
}

// Characters that draw nothing of their own: no face is expected to have a glyph for them.
bool drawsNothing(char32_t c)
{
    // These count as nonspacing marks, so the category switch below would let them through.
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))   // variation selectors
        return true;
    // Other_Format covers the zero-width joiner U+200D, so a joined sequence does not report its
    // joiner as undrawable.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The outcome of layOut: glyph use by PostScript name, characters that no drawn glyph accounts
// for, and messages for characters that more than one face may have drawn.
struct Drawn {
    // A std::map keeps its elements in place as others are added, which the FaceUse pointers held
    // in layOut depend on.
    std::map<QByteArray, FaceUse> faces;
    QList<char32_t> undrawable;
    QStringList unsure;
};

// Repeats the painter's layout to recover the glyph sequence of each face, then works out which
// glyph stands for each character above U+FFFF. The order of texts matters, since it fixes the
// order of glyphs.
Drawn layOut(const QList<DrawnText> &texts)
{
    Drawn out;
    // Only for the quick repeat check; out.undrawable keeps the order in which the characters were
    // met.
    QSet<char32_t> undrawable;
    QHash<QString, QByteArray> names;
    for (const DrawnText &t : texts) {
        // As the painter draws a text: a carriage return shows as a space, each line on its own.
        QString all = t.text;
        all.replace(QLatin1Char('\r'), QLatin1Char(' '));
        for (const QString &para : all.split(QLatin1Char('\n'))) {
            if (para.isEmpty())
                continue;
            QTextLayout layout(para, t.font);
            layout.beginLayout();
            // The huge width keeps a paragraph from wrapping, so its glyphs come in the order of
            // one long line.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(1e7);
            layout.endLayout();
            struct Run { FaceUse *face; QRawFont raw; QSet<quint32> glyphs; };
            // Collected anew for each paragraph, so a character is matched only with glyphs drawn
            // in its own paragraph.
            QList<Run> runs;
            bool notdef = false;
            for (const QGlyphRun &gr : layout.glyphRuns()) {
                const QRawFont raw = gr.rawFont();
                // Read once per face and weight; two files under one name would only make the
                // face fail its check against the file, never give a wrong text.
                const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n')
                                    + QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(int(raw.style()));
                auto known = names.find(key);
                if (known == names.end())
                    known = names.insert(key, postscriptName(raw));
                // Fonts that differ only in size share a PostScript name and so share one entry,
                // whose first valid raw font stands for them all.
                FaceUse &face = out.faces[*known];
                if (!face.raw.isValid())
                    face.raw = raw;
                Run run{&face, raw, {}};
                for (quint32 g : gr.glyphIndexes()) {
                    run.glyphs.insert(g);
                    // Glyph 0 is left out of drawn and order, just as code 0 is left out when the
                    // pages are read. Counting it on one side only would shift the comparison.
                    if (g == 0) {
                        notdef = true;
                        continue;
                    }
                    face.drawn.append(g);
                    if (!face.seen.contains(g)) {
                        face.seen.insert(g);
                        face.order.append(g);
                    }
                }
                runs.append(run);
            }
            const QList<uint> chars = para.toUcs4();
            const bool above = std::any_of(chars.begin(), chars.end(), [](uint c) { return c > 0xFFFF; });
            // Without a character above U+FFFF or a missing glyph there is nothing to find out,
            // which spares ordinary text the lookups below.
            if (!above && !notdef)
                continue;
            // Which face drew each character: the one whose glyph for it was drawn in this text.
            for (uint u : chars) {
                const char32_t c = u;
                // Characters up to U+FFFF are looked at only when a glyph was missing, to name the
                // one that could not be drawn; they are not recorded in above.
                if ((c <= 0xFFFF && !notdef) || drawsNothing(c))
                    continue;
                QList<std::pair<FaceUse *, quint32>> found;
                for (const Run &r : runs) {
                    const quint32 g = glyphOf(r.raw, c);
                    // A face often has several runs in a paragraph. Counting it once keeps two
                    // runs of one face from looking like two candidates.
                    const bool again = std::any_of(found.begin(), found.end(), [&](const auto &f) { return f.first == r.face; });
                    // Having a glyph for the character is not enough: the run must have drawn it,
                    // since several faces may support the same character.
                    if (g != 0 && r.glyphs.contains(g) && !again)
                        found.append({r.face, g});
                }
                if (found.isEmpty()) {
                    if (!undrawable.contains(c)) {
                        undrawable.insert(c);
                        out.undrawable.append(c);
                    }
                } else if (c > 0xFFFF) {
                    const QString doubt = CodePointNames({c}) + QStringLiteral(": more than one face may have drawn it");
                    // emplace keeps the first character when one glyph serves two, so a later one
                    // does not change the entry.
                    if (found.size() == 1)
                        found.first().first->above.emplace(found.first().second, c);
                    else if (!out.unsure.contains(doubt))
                        out.unsure.append(doubt);
                }
            }
        }
    }
    return out;
}

// ---- The file ---------------------------------------------------------------------------------

struct XrefEntry {
    // For an object in use, its byte position. For a free entry it is the number read from the
    // table, which rewrite puts back unchanged.
    qint64 offset = 0;
    int generation = 0;
    bool used = false;
};

// A PDF held in memory with its single cross-reference table. Objects are cut out of data on
// request and not parsed in advance.
struct PdfFile {
    QByteArray data;
    std::vector<XrefEntry> xref;
    // Also the end of the last object, as the table follows the objects.
    qint64 xrefAt = 0;
    QByteArray trailer;   // "trailer ... " up to startxref

    // The bytes of an object in use, from "n g obj" up to the next object or the table.
    QByteArray object(int n) const
    {
        // A number that is 0, out of range or free gives empty bytes. Callers can follow a
        // doubtful reference without a check, because no pattern then matches.
        if (n <= 0 || n >= int(xref.size()) || !xref[n].used)
            return {};
        const qint64 start = xref[n].offset;
        qint64 end = xrefAt;
        // The table holds no lengths, so the nearest higher offset marks the end. With objects at
        // 15, 90 and 300 and the table at 500, the object at 90 is 210 bytes long.
        for (const XrefEntry &e : xref)
            if (e.used && e.offset > start && e.offset < end)
                end = e.offset;
        return data.mid(start, end - start);
    }
};

// Accepts only a file with one plain table whose entries point at their objects; anything else
// gives nullopt, and the caller leaves the file alone.
std::optional<PdfFile> readPdf(const QByteArray &data)
{
    PdfFile pdf;
    pdf.data = data;
    const qsizetype sx = data.lastIndexOf("startxref");
    if (sx < 0)
        return std::nullopt;
    bool ok = false;
    // The first line after the keyword holds the offset: "startxref\n12345\n%%EOF" gives 12345.
    pdf.xrefAt = data.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || pdf.xrefAt <= 0 || pdf.xrefAt >= sx || !data.mid(pdf.xrefAt).startsWith("xref"))
        return std::nullopt;   // a cross-reference stream or a broken file: not what the painter writes
    const qsizetype tr = data.indexOf("trailer", pdf.xrefAt);
    if (tr < 0 || tr > sx)
        return std::nullopt;
    pdf.trailer = data.mid(tr, sx - tr);
    if (pdf.trailer.contains("/Prev"))
        return std::nullopt;   // updated in place since: more than one table
    // The table is read as a flat list of words: a section is its first number and count, then
    // three words per entry. "0 3" is therefore followed by nine words.
    const QList<QByteArray> tokens = data.mid(pdf.xrefAt + 4, tr - pdf.xrefAt - 4).simplified().split(' ');
    for (qsizetype i = 0; i + 1 < tokens.size();) {
        const int first = tokens[i].toInt(), count = tokens[i + 1].toInt();
        i += 2;
        if (first < 0 || count < 0 || i + 3 * count > tokens.size())
            return std::nullopt;
        // Sections may leave gaps between them; the numbers in a gap stay unused entries.
        if (int(pdf.xref.size()) < first + count)
            pdf.xref.resize(first + count);
        for (int k = 0; k < count; ++k, i += 3)
            pdf.xref[first + k] = {tokens[i].toLongLong(), tokens[i + 1].toInt(), tokens[i + 2] == "n"};
    }
    // Entry 7 must point at bytes starting with "7 ". One wrong offset would make object() cut at
    // the wrong places, so the whole file is refused.
    for (size_t n = 1; n < pdf.xref.size(); ++n)
        if (pdf.xref[n].used && !data.mid(pdf.xref[n].offset, 24).startsWith(QByteArray::number(qulonglong(n)) + ' '))
            return std::nullopt;
    return pdf;
}

// Cutting before the stream data keeps the patterns from matching inside binary content.
QByteArray dictOf(const QByteArray &obj)
{
    const qsizetype s = obj.indexOf("stream");
    return s < 0 ? obj : obj.left(s);
}

QString latin(const QByteArray &b) { return QString::fromLatin1(b); }

// Finds "key n g R" and returns n. "/Length 12 0 R" gives 12, while the direct "/Length 345" gives
// nothing. The key goes into the pattern as it is, so it must hold no special characters.
std::optional<int> refAfter(const QByteArray &dict, const char *key)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QLatin1String(key) + QStringLiteral("\\s+(\\d+)\\s+\\d+\\s+R")).match(latin(dict));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// Unpacks zlib data in pieces of 16 KB. The result is empty on failure, so callers cannot tell
// that from data that unpacks to nothing.
QByteArray inflate(const QByteArray &in)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out;
    char buf[16384];
    // zlib's input pointer may not be const, but the input is only read.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        // This is zlib's own function, not a recursion: the type of &z brings it into the lookup
        // beside the overload above.
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    // Input that ends too early leaves the loop with another code, and the partial output is
    // dropped.
    return rc == Z_STREAM_END ? out : QByteArray();
}

// The decoded data of a stream object; nullopt when it cannot be read.
std::optional<QByteArray> streamOf(const PdfFile &pdf, const QByteArray &obj)
{
    const QByteArray dict = dictOf(obj);
    qint64 length = -1;
    // The length may stand in an object of its own, such as "8 0 obj 345 endobj", so the reference
    // is tried before the direct number.
    if (const auto ref = refAfter(dict, "/Length")) {
        const QByteArray lenObj = pdf.object(*ref);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("obj\\s+(\\d+)")).match(latin(lenObj));
        if (m.hasMatch())
            length = m.captured(1).toLongLong();
    } else {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/Length\\s+(\\d+)")).match(latin(dict));
        if (m.hasMatch())
            length = m.captured(1).toLongLong();
    }
    qsizetype s = obj.indexOf("stream");
    if (length < 0 || s < 0)
        return std::nullopt;
    // Steps over the keyword and the line end after it, which is not part of the data; the length
    // counts from there.
    s += 6;
    if (obj.mid(s, 2) == "\r\n")
        s += 2;
    else if (obj.mid(s, 1) == "\n")
        s += 1;
    if (s + length > obj.size())
        return std::nullopt;
    const QByteArray raw = obj.mid(s, length);
    if (!dict.contains("/Filter"))
        return raw;
    // Only a single FlateDecode written directly is handled. A filter array or another filter
    // gives nullopt, not undecoded bytes.
    if (!QRegularExpression(QStringLiteral("/Filter\\s*/FlateDecode\\b")).match(latin(dict)).hasMatch())
        return std::nullopt;
    QByteArray out = inflate(raw);
    if (out.isEmpty() && !raw.isEmpty())
        return std::nullopt;
    return out;
}

// The pages in order, as the page tree lists them.
QList<int> pageObjects(const PdfFile &pdf, int node, int depth = 0)
{
    QList<int> pages;
    const QByteArray dict = dictOf(pdf.object(node));
    // Limits the recursion, so a tree whose kids point back to a parent still ends.
    if (depth > 32)
        return pages;
    // The \b keeps "/Type /Pages" from matching, so only a leaf returns itself and inner nodes go
    // on to their kids.
    if (QRegularExpression(QStringLiteral("/Type\\s*/Page\\b")).match(latin(dict)).hasMatch())
        return {node};
    const QRegularExpressionMatch kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(latin(dict));
    if (!kids.hasMatch())
        return pages;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("(\\d+)\\s+\\d+\\s+R")).globalMatch(kids.captured(1));
    while (it.hasNext())
        pages += pageObjects(pdf, it.next().captured(1).toInt(), depth + 1);
    return pages;
}

// Font resource name -> font object, from a page's resources.
QMap<QString, int> pageFonts(const PdfFile &pdf, const QByteArray &pageDict)
{
    QMap<QString, int> fonts;
    QByteArray res = pageDict;
    // Without a reference the resources are taken to be inline, and the page's own dictionary is
    // searched.
    if (const auto ref = refAfter(pageDict, "/Resources"))
        res = dictOf(pdf.object(*ref));
    const QString r = latin(res);
    // The index is found in the text but also used on the bytes of res. Latin-1 gives one
    // character per byte, so it fits both.
    const qsizetype f = r.indexOf(QStringLiteral("/Font"));
    if (f < 0)
        return fonts;
    const QString after = r.mid(f + 5).trimmed();
    QString body;
    if (after.startsWith(QStringLiteral("<<")))
        body = after.left(after.indexOf(QStringLiteral(">>")));
    else if (const auto ref = refAfter(res.mid(f), "/Font"))
        body = latin(dictOf(pdf.object(*ref)));
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("/([^\\s/<>\\[\\]()]+)\\s+(\\d+)\\s+\\d+\\s+R")).globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        fonts.insert(m.captured(1), m.captured(2).toInt());
    }
    return fonts;
}

// Walks a content stream: for every string shown, the font resource it was shown in.
void shownCodes(const QByteArray &content, const std::function<void(const QString &, const QByteArray &)> &shown)
{
    // Stays in force over the strings that follow until another Tf selects a font.
    QString font;
    // Operands come before their operator, so they are gathered here and cleared once an operator
    // has been handled.
    QList<QByteArray> operands;
    const qsizetype n = content.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    auto isDelim = [](char c) { return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '{' || c == '}' || c == '%'; };
    for (qsizetype i = 0; i < n;) {
        const char c = content.at(i);
        if (isSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < n && content.at(i) != '\n' && content.at(i) != '\r')
                ++i;
        } else if (c == '<' && i + 1 < n && content.at(i + 1) == '<') {
            // The doubled bracket has to be tested before the single one, or a dictionary would be
            // read as a hex string.
            operands.append("<<");
            i += 2;
        } else if (c == '>' && i + 1 < n && content.at(i + 1) == '>') {
            operands.append(">>");
            i += 2;
        } else if (c == '<') {
            const qsizetype e = content.indexOf('>', i);
            if (e < 0)
                return;
            QByteArray hex = content.mid(i + 1, e - i - 1);
            hex.replace(' ', "").replace('\n', "").replace('\r', "");
            // The leading "<" marks a hex string for the operators below, which strip it again:
            // <00030004> is kept as "<" and the bytes 00 03 00 04.
            operands.append("<" + QByteArray::fromHex(hex));
            i = e + 1;
        } else if (c == '(') {
            // A literal string: kept as a marker only, the painter shows glyphs in hex.
            int depth = 0;
            // Inner parentheses are counted and the character after a backslash is skipped, so
            // "(a\)b(c))" ends at its last parenthesis.
            for (; i < n; ++i) {
                if (content.at(i) == '\\') {
                    ++i;
                    continue;
                }
                if (content.at(i) == '(')
                    ++depth;
                else if (content.at(i) == ')' && --depth == 0)
                    break;
            }
            ++i;
            operands.append("(");
        } else if (c == '[' || c == ']') {
            operands.append(QByteArray(1, c));
            ++i;
        } else {
            qsizetype e = i + 1;
            while (e < n && !isSpace(content.at(e)) && !isDelim(content.at(e)))
                ++e;
            const QByteArray tok = content.mid(i, e - i);
            i = e;
            // Names and numbers are operands; any other word is treated as an operator.
            if (c == '/' || c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
                operands.append(tok);
                continue;
            }
            if (tok == "Tf" && operands.size() >= 2 && operands[operands.size() - 2].startsWith('/')) {
                font = QString::fromLatin1(operands[operands.size() - 2].mid(1));
            } else if (tok == "Tj" || tok == "'" || tok == "\"" || tok == "TJ") {
                // TJ takes an array that mixes strings with spacing numbers. Only the strings are
                // passed on, in the order written.
                for (const QByteArray &o : operands)
                    if (o.startsWith('<') && o != "<<")
                        shown(font, o.mid(1));
                    else if (o == "(")
                        shown(font, QByteArray());   // not two-byte codes: makes the font's check fail
            } else if (tok == "BI") {
                const qsizetype ei = content.indexOf("EI", i);   // inline image data is skipped whole
                i = ei < 0 ? n : ei + 2;
            }
            operands.clear();
        }
    }
}

// The character map of a font as the CMap stream gives it: code -> text.
std::map<quint32, QString> readCMap(const QByteArray &cmap)
{
    std::map<quint32, QString> out;
    // The hex holds UTF-16 units, so D83DDE00 becomes the two QChars of U+1F600.
    auto text = [](const QString &hex) {
        const QByteArray b = QByteArray::fromHex(hex.toLatin1());
        QString s;
        for (qsizetype k = 0; k + 1 < b.size(); k += 2)
            s.append(QChar(be16(b, k)));
        return s == QChar(0) ? QString() : s;   // <0000>: no text
    };
    const QString c = latin(cmap);
    // The back reference pairs each block with its own end word, and the dot must match line
    // breaks because a block spans lines.
    QRegularExpressionMatchIterator blocks =
        QRegularExpression(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"), QRegularExpression::DotMatchesEverythingOption).globalMatch(c);
    while (blocks.hasNext()) {
        const QRegularExpressionMatch b = blocks.next();
        if (b.captured(1) == QLatin1String("bfchar")) {
            QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>")).globalMatch(b.captured(2));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                out[m.captured(1).toUInt(nullptr, 16)] = text(m.captured(2));
            }
            continue;
        }
        // A range has either one starting text or an array with a text for each code; the fourth
        // group is set only for the array.
        QRegularExpressionMatchIterator it = QRegularExpression(
            QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]*)>|\\[([^\\]]*)\\])")).globalMatch(b.captured(2));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const quint32 lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
            if (hi < lo || hi - lo > 0xFFFF)
                continue;
            if (!m.captured(4).isNull()) {
                QRegularExpressionMatchIterator e = QRegularExpression(QStringLiteral("<([0-9A-Fa-f]*)>")).globalMatch(m.captured(4));
                // An array shorter than its range leaves the remaining codes unmapped.
                for (quint32 code = lo; code <= hi && e.hasNext(); ++code)
                    out[code] = text(e.next().captured(1));
            } else {
                // The last unit rises by one per code: <0003> <0005> <0041> maps 3, 4 and 5 to A,
                // B and C. An empty text stays empty for the whole range.
                QString first = text(m.captured(3));
                for (quint32 code = lo; code <= hi; ++code) {
                    out[code] = first;
                    if (!first.isEmpty())
                        first.back() = QChar(first.back().unicode() + 1);
                }
            }
        }
    }
    return out;
}

QByteArray utf16Hex(char32_t c)
{
    // Gives one group of four digits per UTF-16 unit: U+0041 is 0041 and U+1F600 is D83DDE00.
    QByteArray out;
    for (QChar q : QString::fromUcs4(&c, 1))
        out += QByteArray::number(q.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// The data is written unpacked with a direct length and no filter, so it must already be decoded.
// The line break before endstream is not counted in the length.
QByteArray streamObject(int n, int generation, const QByteArray &data)
{
    return QByteArray::number(n) + ' ' + QByteArray::number(generation) + " obj\n<< /Length "
           + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
}

// The file again with some objects replaced, every offset and the table written anew.
QByteArray rewrite(const PdfFile &pdf, const QMap<int, QByteArray> &replaced)
{
    std::vector<int> order;
    for (size_t n = 1; n < pdf.xref.size(); ++n)
        if (pdf.xref[n].used)
            order.push_back(int(n));
    // Sorting by old offset keeps the objects in their order in the file; only their positions
    // move when a replacement differs in length.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return pdf.xref[a].offset < pdf.xref[b].offset; });
    const qint64 firstAt = order.empty() ? pdf.xrefAt : pdf.xref[order.front()].offset;
    // Everything before the first object, the header included, is carried over unchanged.
    QByteArray out = pdf.data.left(firstAt);
    std::vector<qint64> offsets(pdf.xref.size(), 0);
    for (int n : order) {
        offsets[n] = out.size();
        out += replaced.contains(n) ? replaced.value(n) : pdf.object(n);
    }
    const qint64 xrefAt = out.size();
    // One section from 0 covers all numbers, even where the table read had several.
    out += "xref\n0 " + QByteArray::number(qulonglong(pdf.xref.size())) + '\n';
    for (size_t n = 0; n < pdf.xref.size(); ++n) {
        const XrefEntry &e = pdf.xref[n];
        const qint64 off = e.used ? offsets[n] : e.offset;
        // Each entry must be exactly 20 bytes: 10 digits, a space, 5 digits, and 4 more with the
        // type and line end. Readers find entries by multiplying.
        out += QByteArray::number(off).rightJustified(10, '0') + ' '
               + QByteArray::number(e.generation).rightJustified(5, '0') + (e.used ? " n \n" : " f \n");
    }
    // Object numbers do not change, so the references in the old trailer still hold.
    out += pdf.trailer.trimmed() + "\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace

// Pads to at least four digits: U+0041 and U+1F600 give "U+0041 U+1F600". An empty list gives an
// empty string.
QString CodePointNames(const QList<char32_t> &chars)
{
    QStringList names;
    for (char32_t c : chars)
        names.append(QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return names.join(QLatin1Char(' '));
}

// Any early return before ok is set means the file could not be read or written. A face that is
// merely skipped leaves ok true and is listed in skipped.
TextLayerResult CompleteTextLayer(const QString &pdfPath, const QList<DrawnText> &texts)
{
    TextLayerResult result;
    Drawn drawn = layOut(texts);
    result.undrawable = drawn.undrawable;
    result.skipped = drawn.unsure;

    // With no character above U+FFFF recorded the file is not even opened, but undrawable and
    // skipped are already filled in.
    const bool anyAbove = std::any_of(drawn.faces.begin(), drawn.faces.end(), [](const auto &f) { return !f.second.above.empty(); });
    if (!anyAbove) {
        result.ok = true;
        return result;
    }
    QFile in(pdfPath);
    if (!in.open(QIODevice::ReadOnly))
        return result;
    const std::optional<PdfFile> read = readPdf(in.readAll());
    in.close();
    if (!read)
        return result;
    const PdfFile &pdf = *read;

    // The embedded fonts by name, and the codes each showed in the order first shown.
    struct Font { int object; int toUnicode; QList<quint32> firstUse; QSet<quint32> seen; QList<quint32> shown; bool readable = true; };
    // A list for each name, so that two embedded fonts with one name are noticed and not mixed up.
    std::map<QByteArray, QList<int>> byName;
    std::map<int, Font> fonts;
    for (size_t n = 1; n < pdf.xref.size(); ++n) {
        const QByteArray dict = dictOf(pdf.object(int(n)));
        if (!QRegularExpression(QStringLiteral("/Subtype\\s*/Type0\\b")).match(latin(dict)).hasMatch())
            continue;
        const QRegularExpressionMatch base = QRegularExpression(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)")).match(latin(dict));
        const auto tu = refAfter(dict, "/ToUnicode");
        if (!base.hasMatch())
            continue;
        QByteArray name = base.captured(1).toLatin1();
        if (name.size() > 7 && name.at(6) == '+')
            name = name.mid(7);   // a subset's tag
        byName[name].append(int(n));
        // A font without a ToUnicode map has nothing to extend, so it starts as unreadable and its
        // face ends up skipped.
        fonts[int(n)] = Font{int(n), tu.value_or(0), {}, {}, {}, tu.has_value()};
    }
    const std::optional<int> root = refAfter(pdf.trailer, "/Root");
    const std::optional<int> pagesRoot = root ? refAfter(dictOf(pdf.object(*root)), "/Pages") : std::nullopt;
    if (!pagesRoot)
        return result;
    for (int page : pageObjects(pdf, *pagesRoot)) {
        const QByteArray dict = dictOf(pdf.object(page));
        const QMap<QString, int> resources = pageFonts(pdf, dict);
        QList<int> contents;
        if (const auto ref = refAfter(dict, "/Contents")) {
            contents.append(*ref);
        } else {
            const QRegularExpressionMatch arr = QRegularExpression(QStringLiteral("/Contents\\s*\\[([^\\]]*)\\]")).match(latin(dict));
            QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("(\\d+)\\s+\\d+\\s+R")).globalMatch(arr.captured(1));
            while (it.hasNext())
                contents.append(it.next().captured(1).toInt());
        }
        for (int c : contents) {
            const std::optional<QByteArray> content = streamOf(pdf, pdf.object(c));
            // Missing codes would spoil the order of every font used on that page, so one
            // unreadable content stream ends the whole attempt.
            if (!content)
                return result;
            shownCodes(*content, [&](const QString &res, const QByteArray &codes) {
                // An unknown resource name becomes 0, which is not a key of fonts because objects
                // are gathered from 1.
                const auto it = fonts.find(resources.value(res, 0));
                if (it == fonts.end())
                    return;
                Font &f = it->second;
                if (codes.isEmpty() || codes.size() % 2 != 0) {
                    f.readable = false;
                    return;
                }
                for (qsizetype k = 0; k < codes.size(); k += 2) {
                    const quint32 code = be16(codes, k);
                    // Matches the skipping of glyph 0 in layOut, so shown and drawn can be
                    // compared by position.
                    if (code != 0)
                        f.shown.append(code);
                    if (code != 0 && !f.seen.contains(code)) {
                        f.seen.insert(code);
                        f.firstUse.append(code);
                    }
                }
            });
        }
    }

    // Object number to the complete new object text, which rewrite puts in place of the old bytes.
    QMap<int, QByteArray> replaced;
    for (auto &[name, face] : drawn.faces) {
        if (face.above.empty())
            continue;
        const QString faceName = QString::fromLatin1(name);
        const auto named = byName.find(name);
        if (named == byName.end())
            continue;   // drawn as outlines, nothing to extract
        if (named->second.size() != 1) {
            result.skipped.append(faceName + QStringLiteral(": more than one embedded font has its name"));
            continue;
        }
        const Font &font = fonts[named->second.first()];
        // The writer numbers a font's glyphs in the order first drawn, from 1.
        bool follows = font.readable && font.toUnicode > 0 && font.firstUse.size() == face.order.size();
        for (qsizetype k = 0; follows && k < font.firstUse.size(); ++k)
            follows = font.firstUse[k] == quint32(k + 1);
        // And the glyphs it shows, one by one, are those the texts were drawn with.
        if (follows) {
            // With order holding glyphs 36 and 72, their codes are 1 and 2, so texts that drew 36,
            // 72, 36 must appear in the file as 1, 2, 1.
            QHash<quint32, quint32> codeOf;
            for (qsizetype k = 0; k < face.order.size(); ++k)
                codeOf.insert(face.order[k], quint32(k + 1));
            follows = font.shown.size() == face.drawn.size();
            for (qsizetype k = 0; follows && k < font.shown.size(); ++k)
                follows = font.shown[k] == codeOf.value(face.drawn[k]);
        }
        const QByteArray cmapObj = follows ? pdf.object(font.toUnicode) : QByteArray();
        const std::optional<QByteArray> cmap = follows ? streamOf(pdf, cmapObj) : std::nullopt;
        std::map<quint32, QString> known;
        // The word endcmap is needed later as the place to insert, so a map without it cannot be
        // extended.
        if (cmap && cmap->contains("endcmap"))
            known = readCMap(*cmap);
        else
            follows = false;
        // Every character the map names already must be the glyph drawn under its code.
        for (const auto &[code, text] : known) {
            // Entries without text are passed over here; they are among the gaps to be filled
            // below.
            if (!follows || code == 0 || text.isEmpty())
                continue;
            const QList<uint> u = text.toUcs4();
            // This range check has to come before the lookup, which indexes order with code - 1.
            follows = code <= quint32(face.order.size());
            // A ligature's several characters cannot be looked up one by one; the others can.
            if (follows && u.size() == 1)
                follows = glyphOf(face.raw, u.first()) == face.order[code - 1];
        }
        if (!follows) {
            result.skipped.append(faceName + QStringLiteral(": its glyphs in the file do not follow the drawn texts"));
            continue;
        }
        QList<QByteArray> entries;
        for (const auto &[glyph, c] : face.above) {
            const quint32 code = quint32(face.order.indexOf(glyph) + 1);
            // A glyph not found in order gives code 0 and is passed over. A code that already has
            // text keeps it.
            if (code == 0 || (known.count(code) && !known.at(code).isEmpty()))
                continue;
            // Code 10 drawn for U+1F600 becomes "<000A> <D83DDE00>".
            entries.append('<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <" + utf16Hex(c) + '>');
        }
        if (entries.isEmpty())
            continue;
        QByteArray added;
        for (qsizetype k = 0; k < entries.size(); k += 100) {   // a CMap block holds at most 100 entries
            const QList<QByteArray> block = entries.mid(k, 100);
            added += QByteArray::number(block.size()) + " beginbfchar\n";
            for (const QByteArray &e : block)
                added += e + '\n';
            added += "endbfchar\n";
        }
        QByteArray data = *cmap;
        data.insert(data.lastIndexOf("endcmap"), added);
        // Keeping the number and generation lets the font's ToUnicode reference stand as it is.
        replaced.insert(font.toUnicode, streamObject(font.toUnicode, pdf.xref[font.toUnicode].generation, data));
        result.added += int(entries.size());
    }
    // The file stays untouched when no map gained an entry, and this still counts as success.
    if (replaced.isEmpty()) {
        result.ok = true;
        return result;
    }
    // The new bytes go to a temporary file that takes the place of the old one on commit, so a
    // failed write leaves the PDF as it was.
    QSaveFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly))
        return result;
    out.write(rewrite(pdf, replaced));
    result.ok = out.commit();
    // Nothing reached the file, so the entries counted above must not be reported.
    if (!result.ok)
        result.added = 0;
    return result;
}

} // namespace rv::reports
