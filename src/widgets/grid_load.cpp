/*
 * Fills a FlexGrid from a Recordset, one tab-separated line per record. One loader takes a set its
 * caller opened, rewrites the head row and leaves the set open at its end; the other runs a query,
 * keeps the head rows and closes the set itself. Both hold redrawing off while rows are added and
 * return true only once the last record is in.
 */
#include "widgets/grid_load.h"

#include "app/error_trail.h"
#include "data/connection.h"

namespace rv::data {

namespace {

// One grid row from the record at the cursor: every field followed by a tab.
QString RowText(const Recordset &rs)
{
    QString line;
    for (int i = 0; i < rs.fieldCount(); ++i)
        line += rs.value(i) + QLatin1Char('\t');
    return line;
}

} // namespace

bool FGLoadRST(FlexGrid &grid, Recordset &rs, long *count)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("FGLoadRST"), [&] {
        if (!rs.isOpen() || rs.eof()) {
            // count is not written on this path, so a caller that reads it must give it a value
            // first.
            grid.setRedraw(true);
            return;
        }
        grid.setRedraw(false);
        grid.setRows(1);
        grid.setCols(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) {
            // Record sets deliver text; the grid keeps it as text.
            grid.setColDataType(i, FlexGrid::DataType::String);
            grid.setColFormat(i, QString());
            grid.setTextMatrix(0, i, rs.fieldName(i));
        }
        long loaded = 0;
        for (; !rs.eof(); rs.moveNext()) {
            grid.AddItem(RowText(rs));
            ++loaded;
        }
        if (count)
            *count = loaded;
        grid.setRedraw(true);
        ok = true;
    });
    return ok;
}

bool FGLoad(FlexGrid &grid, const QString &sql, long *count)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("FGLoad\r\npvSQL:") + sql, [&] {
        Recordset rs = gCN().Open(sql);
        {
            // Bound to this inner block, so the set is closed and redraw is on again before the
            // row is selected below.
            app::Finally closing([&] {
                rs.close();
                grid.setRedraw(true);
            });
            grid.setRedraw(false);
            // The old records go before the eof test, so a query without rows still empties the
            // grid.
            grid.setRows(grid.FixedRows());
            if (!rs.eof()) {
                grid.setCols(rs.fieldCount());
                long loaded = 0;
                for (; !rs.eof(); rs.moveNext()) {
                    grid.AddItem(RowText(rs));
                    ++loaded;
                }
                // Three records give 4 here, where FGLoadRST gives 3.
                if (count)
                    *count = loaded + 1;
                ok = true;
            }
        }
        if (grid.Rows() >= 2)
            grid.setRow(1);
    });
    return ok;
}

} // namespace rv::data
