#pragma once
// Which characters the faces installed on this machine draw: a report test of a rare character
// runs where a face has it and says why it skipped where none has.
#include "reports/document.h"

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>

namespace rv::test {

// True when some installed face draws every character of the text in the report's face (Qt's
// font fallback included).
inline bool Drawable(const QString &text)
{
    QTextLayout layout(text, QFont(reports::ReportFontFamily()));
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine())
        l.setLineWidth(1e6);
    layout.endLayout();
    for (const QGlyphRun &r : layout.glyphRuns())
        if (r.glyphIndexes().contains(0))
            return false;
    return true;
}

} // namespace rv::test
