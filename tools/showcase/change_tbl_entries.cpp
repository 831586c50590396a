// Showcase entry of the table-change dialog of the board.
#include "showcase.h"

#include "board/change_tbl_form.h"

#include <QLineEdit>

namespace {

using namespace rv;
using rv::showcase::Registrar;

Registrar changeTbl("fmChangeTbl", "table change: a booking of two tables, two new names typed", [] {
    auto *f = new board::FmChangeTbl;
    // The table list holds two entries, "A12 " and "A13 ", each padded to four characters; the
    // name boxes 0 and 1 filled below are the new names for that pair.
    f->prepare(QStringLiteral("A12 ,A13 "), QStringLiteral("20260214-007"), QStringLiteral("8"),
               QStringLiteral("2026/02/14"), QStringLiteral("2"));
    f->txtNewTbl(0).setText(QStringLiteral("B21"));
    f->txtNewTbl(1).setText(QStringLiteral("B22"));
    f->show();
});

} // namespace
