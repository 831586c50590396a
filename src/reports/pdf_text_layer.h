#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::reports {

// A text as a page drew it and the font it was drawn in.
struct DrawnText {
    QString text;
    QFont font;
};

struct TextLayerResult {
    bool ok = false;             // the file was read and, where anything was added, written again
    int added = 0;               // characters given their text
    QList<char32_t> undrawable;  // characters no installed face has, in the order first met
    QStringList skipped;         // faces or characters left as they were, with the reason
};

// Qt's PDF writer gives each embedded font a character map for U+0000 to U+FFFF only: a
// character above U+FFFF (an emoji, a rare Han character) is drawn but a reader can neither
// extract nor search it. Given a PDF the painter wrote and the texts in the order they were
// drawn, works out which glyph of which embedded font each such character became and adds it to
// that font's map. A font whose glyphs do not follow the texts as expected is left untouched and
// named in skipped. The texts are also checked for characters that no installed face could draw.
TextLayerResult CompleteTextLayer(const QString &pdfPath, const QList<DrawnText> &texts);

// "U+1F600 U+10FFFD": characters named so that any log, whatever its code page, keeps them.
QString CodePointNames(const QList<char32_t> &chars);

} // namespace rv::reports
