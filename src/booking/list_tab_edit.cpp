// The booking list's cells edited by a tap or in place, and written back.
#include "booking/list_tab.h"
#include "booking/list_tab_detail.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/date_picker.h"
#include "booking/shown_tables.h"
#include "booking/table_lock.h"
#include "booking/history_window.h"
#include "data/connection.h"
#include "data/retry.h"
#include "data/dev_mode.h"
#include "data/dialect_sql.h"
#include "widgets/grid.h"
#include "data/params.h"
#include "widgets/status_panel.h"
#include "data/suite_connection.h"
#include "dialogs/keypad.h"
#include "dialogs/picker.h"
#include "platform/codepage.h"
#include "ticket/ctk.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace rv::booking {

using app::QuotDate;
using app::SQLStr;

using namespace list_detail;

// ---- tap editing ----------------------------------------------------------------------------

void ListTab::fgList_Click() { tapCell(m_grid->MouseRow(), m_grid->MouseCol()); }

// Each column follows the same path: a dialog supplies the value, the value is checked,
// writeChecked or writeStatusChecked puts it in the database, and the grid cell changes last.
// Every early return sits inside the lambda, so cancelling a dialog or having a value refused
// leaves both row and cell as they were.
void ListTab::tapCell(int row, int col)
{
    // Taken before the row number is used and held until the last cell is set, because the dialogs
    // below can stay open for a long time while row must keep meaning the same booking. It is a
    // counter, so an action nested in another does not release the outer one's hold.
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_fgList_Click"), [&] {
        // Row 0 is no booking row. With Rows() at 5, rows 1 to 4 are accepted; a click outside the
        // cells ends here too.
        if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= ColCount)
            return;
        say(QString());
        // Customer name, contact and sales rep are absent because they are only typed in place;
        // the booking number and the columns from ColRNo on are refused by beforeEdit as well.
        static const int kTapColumns[] = {ColOPDate, ColBookTerm, ColTblName, ColTel, ColBookCust,
                                          ColCustTotal, ColBookTime, ColCFlag, ColCustMark, ColStatus};
        if (std::find(std::begin(kTapColumns), std::end(kTapColumns), col) == std::end(kTapColumns))
            return;
        // Asked before a dialog opens, so the operator is not made to choose a value that could
        // not be stored.
        if (!mayUpdate()) {
            say(kNoUpdateRight);
            return;
        }
        // The statements address the booking by this number, not by its position in the grid.
        const long long rno = rnoOf(row);
        // Writes first and touches the cell only on success, so the grid does not show a value the
        // database refused. A changed date or period must be passed along besides being in the
        // SQL: the check that no other booking holds the row's table has to look at the day and
        // period the row is moving to.
        const auto setText = [&](const QString &sql, const QString &cell, const std::optional<QString> &newDate = {},
                                 const std::optional<QString> &newTerm = {}) {
            if (writeChecked(rno, sql, std::nullopt, newDate, newTerm)) {
                m_grid->setTextMatrix(row, col, cell);
                fitColumn(col);
            }
        };
        QString entry;
        switch (col) {
        case ColOPDate: {
            IFrmFgDate &calendar = frmFgDate();
            if (!calendar.PickDate())
                return;
            const QDate picked = calendar.DATEPICKED();
            const QString date = picked.toString(QStringLiteral("yyyy/MM/dd"));
            // The same day goes in three forms: the picked date for the statement, the display
            // form for the cell, and yyyy/MM/dd for the table check.
            setText(SetOPDate(picked), app::DBDateDisp(picked), date);
            return;
        }
        case ColBookTerm: {
            data::Recordset rs = data::gCN().Open(kPeriodsSql + QStringLiteral(" Order by code "));
            dialogs::IFrmPickF2 &picker = dialogs::frmPickF2();
            // An empty code counts as a cancel, so this picker cannot leave a booking without a
            // period.
            if (!picker.PickRST(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"), m_grid->TextMatrix(row, col))
                || picker.PickCode().isEmpty())
                return;
            const QString code = picker.PickCode();
            setText(SetText(QStringLiteral("BookTerm"), code), code, std::nullopt, code);
            return;
        }
        case ColTblName: {
            QString name = m_grid->TextMatrix(row, col);
            // Only the tables the board shows on the row's date, with their seats that day and
            // whether another booking holds them in the row's period.
            const QString date = storageDate(row);
            // The date and period come from the row's own cells, so the occupancy shown is that of
            // the booking being edited, not of the list's filter.
            const QList<ShownTable> offered = ShownTables(
                data::gCN(), holidayOf(date), Occupancy{date, m_grid->TextMatrix(row, ColBookTerm), rno});
            // Taken tables are listed too, only marked as such; it is writeChecked that refuses
            // one when it is chosen.
            QList<QStringList> items;
            items.reserve(offered.size());
            for (const ShownTable &t : offered)
                items.append({t.table.tblName, QString::number(t.seats) + QStringLiteral("人  ")
                                                   + (t.taken ? QStringLiteral("已有訂位") : QStringLiteral("空桌"))});
            data::Recordset choices({QStringLiteral("TblName"), QStringLiteral("State")}, items);
            // name goes in as the table now in the cell and is read afterwards as the choice.
            if (!dialogs::frmCombo().PickRST(choices, name, nullptr, QStringLiteral("桌別"), QStringLiteral("座位 / 狀態"))
                || name.trimmed().isEmpty())
                return;
            // The dialog hands back only a name, so it is matched to the offered entry to recover
            // the area and table numbers without another query.
            const auto pick = std::find_if(offered.begin(), offered.end(),
                                           [&](const ShownTable &t) { return t.table.tblName == name; });
            if (pick != offered.end()) {
                const TableRef &table = pick->table;
                const QString sql = SetTable(table.tblName, table.areaNo, table.areaName, table.tblNo);
                if (!writeChecked(rno, sql, table, std::nullopt, std::nullopt))
                    return;
                // Name, area number, table number and area name describe one table and were
                // written in one statement, so all four cells must change together; later code
                // reading the row would otherwise see a mix of two tables.
                m_grid->setTextMatrix(row, ColTblName, table.tblName);
                fitColumn(ColTblName);
                m_grid->setTextMatrix(row, ColAreaNo, table.areaNo);
                m_grid->setTextMatrix(row, ColTblNo, table.tblNo);
                m_grid->setTextMatrix(row, ColAreaName, table.areaName);
                return;
            }
            // A name the list did not offer (the tables changed meanwhile): looked up as typed.
            const data::Recordset info = data::gCN().Open(QStringLiteral("Select AreaNo , TblNo From tblinfo ")
                                                          + QStringLiteral(" Where tblname = ") + SQLStr(name));
            if (info.eof()) {
                say(QStringLiteral("桌名錯誤"));
                return;
            }
            // The area number is placed unquoted in the next statement, so it has to be the SqlNum
            // form and not the raw field text.
            const QString areaNo = SqlNum(info.value(0)), tblNo = SqlNum(info.value(1));
            const data::Recordset area = data::gCN().Open(QStringLiteral("Select AreaName From tblarea ")
                                                          + QStringLiteral(" Where areano = ") + areaNo);
            // A table whose area has no row is not assigned, since the booking stores the area
            // name beside the number.
            if (area.eof()) {
                say(QStringLiteral("無此區別-") + areaNo);
                return;
            }
            const QString areaName = area.value(0);
            const TableRef table{areaNo, tblNo, name, areaName};
            const QString sql = SetTable(name, areaNo, areaName, tblNo);
            if (!writeChecked(rno, sql, table, std::nullopt, std::nullopt))
                return;
            m_grid->setTextMatrix(row, ColTblName, name);
            fitColumn(ColTblName);
            m_grid->setTextMatrix(row, ColAreaNo, areaNo);
            m_grid->setTextMatrix(row, ColTblNo, tblNo);
            m_grid->setTextMatrix(row, ColAreaName, areaName);
            return;
        }
        case ColTel: {
            // A blank entry is treated like a cancel: a tap can replace the phone number but not
            // clear it.
            if (!dialogs::frmNumKey().ShowInput(entry) || entry.trimmed().isEmpty())
                return;
            entry = entry.trimmed();
            // The phone limit is 30 bytes in the code page, not 30 characters, so wide characters
            // use it up sooner.
            if (const QString err = lengthError(col, entry); !err.isEmpty()) {
                say(err);
                return;
            }
            setText(SetText(QStringLiteral("tel"), entry), entry);
            return;
        }
        case ColBookCust:
        case ColCustTotal: {
            if (!dialogs::frmNumKey().ShowInput(entry) || entry.trimmed().isEmpty())
                return;
            // Only a number the program read itself reaches the statement.
            const std::optional<int> n = guestCount(entry);
            // guestCount takes at most four characters, so 12345 is refused here even though it is
            // a number.
            if (!n) {
                say(col == ColBookCust ? QStringLiteral("成人人數輸入錯誤") : QStringLiteral("兒童人數輸入錯誤"));
                return;
            }
            const QString column = col == ColBookCust ? QStringLiteral("BookCust") : QStringLiteral("CustTotal");
            setText(SetNumber(column, *n),
                    QString::number(*n));
            return;
        }
        case ColBookTime: {
            if (!dialogs::frmNumKey().ShowInput(entry) || entry.trimmed().isEmpty())
                return;
            QString time = entry.trimmed();
            // bookTimeError rewrites time in place when it accepts it: 1830 becomes 18:30, and
            // that form goes to both the statement and the cell.
            if (const QString err = bookTimeError(time); !err.isEmpty()) {
                say(err);
                return;
            }
            setText(SetText(QStringLiteral("BookTime"), time), time);
            return;
        }
        case ColCFlag: {
            if (!dialogs::frmANumKey().ShowInput(entry) || entry.trimmed().isEmpty())
                return;
            entry = entry.trimmed();
            if (const QString err = lengthError(col, entry); !err.isEmpty()) {
                say(err);
                return;
            }
            setText(SetText(QStringLiteral("CFlag"), entry), entry);
            return;
        }
        case ColCustMark:
        case ColStatus: {
            const bool mark = col == ColCustMark;
            dialogs::IFrmCombo &list = dialogs::frmCombo();
            list.SetList(mark ? QStringLiteral("訂位種類") : QStringLiteral("目前狀態"),
                         mark ? QStringList{QStringLiteral("一般訂位"), QStringLiteral("VIP"), QStringLiteral("指定"),
                                            QStringLiteral("其他")}
                              : QStringList{QStringLiteral("預定"), QStringLiteral("異動"), QStringLiteral("取消")});
            // The cell's present text is handed to the list as the starting entry and is
            // overwritten by the choice.
            entry = m_grid->TextMatrix(row, col);
            if (!list.SelectItem(entry) || entry.trimmed().isEmpty())
                return;
            // A status belongs to the whole booking, which may cover several rows, and is refused
            // when the party is seated. It therefore bypasses setText, which would change this one
            // row only; writeStatusChecked updates the affected grid rows itself.
            if (!mark) {
                writeStatusChecked(row, entry.trimmed());
                return;
            }
            setText(SetText(mark ? QStringLiteral("CustMark") : QStringLiteral("Status"), entry),
                    entry);
            return;
        }
        default:
            return;
        }
    });
}

// ---- in-cell editing ------------------------------------------------------------------------

bool ListTab::gridKey(const QKeyEvent *key)
{
    // While a cell editor is open its keys are left alone. Returning false passes a key on to the
    // grid, true means it has been dealt with here.
    if (m_grid->isEditing())
        return false;
    // Other modifier bits, such as the one Qt sets for keypad keys, are dropped so that the plain
    // !mods test for Space is not upset by them.
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Qt may report Shift+Tab as Key_Backtab or as Key_Tab with Shift held, so both count as going
    // back.
    const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier));
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // The keys leave the grid: Ctrl+Tab from any cell, Tab from the last cell, Shift+Tab from the
    // first; within, Tab walks the cells as it always has.
    if (tab) {
        const int row = m_grid->Row(), col = m_grid->Col();
        // ColStatus ends the Tab walk; the columns after it hold row and table numbers. With
        // Rows() at 5, the last cell is row 4, column 13.
        const bool last = row >= m_grid->Rows() - 1 && col >= ColStatus;
        const bool first = row <= 1 && col <= 0;
        // A grid with no booking rows has no cells to walk, so Tab leaves it at once in either
        // direction.
        if ((mods & Qt::ControlModifier) || (!back && last) || (back && first) || m_grid->Rows() <= 1) {
            focusNextPrevChild(!back);
            return true;
        }
        return false;
    }
    // Space on 目前狀態 offers its states, as a tap does.
    if (key->key() == Qt::Key_Space && !mods && m_grid->Col() == ColStatus && m_grid->Row() >= 1) {
        tapCell(m_grid->Row(), ColStatus);
        return true;
    }
    // A character typed on 目前狀態 does not open it: a stray digit would change the booking's
    // state. F2, Space or a tap opens it.
    if (m_grid->Col() == ColStatus && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !key->text().isEmpty()
        && key->text().at(0).isPrint())
        return true;
    return false;
}

// From row 2, column 13 the step gives column 14, which is past ColStatus, so the cell becomes row
// 3, column 0. On the last row there is no next row and the current cell returns to column 0 of
// that same row.
void ListTab::onKeyDown(int &key, Qt::KeyboardModifiers)
{
    // With an editor open, Enter is left untouched for the editor.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || m_grid->isEditing())
        return;
    // Enter moves on like Tab: the next shown column, then the next row.
    key = 0;
    // key is already zero at this point, so Enter is swallowed even when there is no current
    // booking row.
    int row = m_grid->Row(), col = m_grid->Col();
    if (row < 1)
        return;
    if (++col > ColStatus) {
        col = 0;
        if (row + 1 < m_grid->Rows())
            ++row;
    }
    m_grid->setRow(row);
    m_grid->setCol(col);
}

// First of the three steps of an in-cell edit. It decides whether the editor may open,
// validateEdit checks the text while it is open, and afterEdit writes once it has closed. Setting
// cancel keeps the editor shut.
void ListTab::beforeEdit(int row, int col, bool &cancel)
{
    say(QString());
    // Kept as the text to put back if the edit fails and the database cannot be read for the
    // stored value.
    m_textBeforeEdit = m_grid->TextMatrix(row, col);
    // The area and table cells after ColRNo change only as part of choosing a table name, so they
    // cannot drift apart from it.
    if (col == ColBookNo || col >= ColRNo) {
        say(QStringLiteral("此欄位不可修改"));
        cancel = true;
        return;
    }
    if (!mayUpdate()) {
        say(kNoUpdateRight);
        cancel = true;
    }
}

// Does not use cancel: the outcome travels in m_pending, and afterEdit acts on it. Lookups made
// here, such as the area of a table, are stored there too so that afterEdit need not repeat them.
void ListTab::validateEdit(int /*row*/, int col, bool & /*cancel*/)
{
    // Starts from a blank record so that area numbers or a refusal from the previous edit cannot
    // leak into this one.
    m_pending = PendingEdit();
    const QString v = m_grid->EditText().trimmed();
    m_pending.value = v;
    // An empty text is not refused with a message; afterEdit sees the empty value and puts the
    // stored one back.
    if (v.isEmpty())
        return;
    // Only checks here, with status-line messages. A refused text is not kept: the editor closes
    // and the cell shows again what is stored, so the next keys start afresh instead of adding to
    // the refused text. The write and anything that asks the operator run once the editor has closed.
    const auto refuse = [&](const QString &msg) {
        say(msg);
        m_pending.refused = true;
    };
    try {
        switch (col) {
        case ColOPDate:
            // Only tests the text; m_pending keeps it as typed and afterEdit converts it again.
            if (toStorage(v).isEmpty())
                refuse(QStringLiteral("日期格式錯誤"));
            break;
        case ColBookTerm:
            // A typed period must exist among the period codes, the same set the tap picker
            // offers.
            if (data::gCN().Open(kPeriodsSql + QStringLiteral("   and Code = ") + SQLStr(v)
                                 + QStringLiteral(" Order by code ")).eof())
                refuse(QStringLiteral("時段別錯誤"));
            break;
        case ColTblName: {
            const data::Recordset info = data::gCN().Open(QStringLiteral("Select AreaNo , TblNo From tblinfo ")
                                                          + QStringLiteral(" Where tblname = ") + SQLStr(v));
            if (info.eof()) {
                refuse(QStringLiteral("桌名錯誤"));
                break;
            }
            // Both numbers are kept for the write, and the area number is also needed unquoted in
            // the query that follows.
            m_pending.areaNo = SqlNum(info.value(0));
            m_pending.tblNo = SqlNum(info.value(1));
            const data::Recordset area = data::gCN().Open(QStringLiteral("Select AreaName From tblarea ")
                                                          + QStringLiteral(" Where areano = ") + m_pending.areaNo);
            if (area.eof()) {
                refuse(QStringLiteral("無此區別-") + m_pending.areaNo);
                break;
            }
            m_pending.areaName = area.value(0);
            break;
        }
        case ColBookTime: {
            QString time = v;
            // On success the normalized time replaces the typed text, so afterEdit writes and
            // shows 18:30 for a typed 1830.
            if (const QString err = bookTimeError(time); !err.isEmpty())
                refuse(err);
            else
                m_pending.value = time;
            break;
        }
        case ColBookCust:
            if (!guestCount(v))
                refuse(QStringLiteral("成人人數輸入錯誤"));
            break;
        case ColCustTotal:
            if (!guestCount(v))
                refuse(QStringLiteral("兒童人數輸入錯誤"));
            break;
        default:
            // lengthError returns an empty text for a column that has no entry in kLimits, so such
            // a column passes.
            if (const QString err = lengthError(col, v); !err.isEmpty())
                refuse(err);
            break;
        }
    } catch (...) {
        // Reported once the editor has closed, where a box cannot pull the focus out of it.
        m_pending.failed = true;
        const app::ErrorInfo err = app::ErrorFrom(std::current_exception());
        // Number and description share one string, split at the first line break by afterEdit. A
        // description with line breaks of its own survives, because everything after the first one
        // is taken as the description.
        m_pending.failure = QString::number(err.number) + QLatin1Char('\n') + err.description;
    }
}

// Finishes what validateEdit left in m_pending. Each case sets written only from the result of its
// write, and the common end either shows the new text or restores the stored one, so a case that
// stops early needs no cleanup of its own.
void ListTab::afterEdit(int row, int col)
{
    const Busy busy(m_busy);
    // Copied and cleared before any box can open, so the rest of the method works on its own copy
    // and the outcome is used once.
    const PendingEdit edit = m_pending;
    m_pending = PendingEdit();
    // Must come before the value is looked at: validateEdit stores the value before checking it,
    // so after a failed lookup it is present but unchecked.
    if (edit.failed) {
        app::ShowErr(QStringLiteral("fmRV_fgList_ValidateEdit"),
                     {edit.failure.section(QLatin1Char('\n'), 0, 0).toLong(), edit.failure.section(QLatin1Char('\n'), 1)});
        restoreCell(row, col, m_textBeforeEdit);
        return;
    }
    const QString v = edit.value;
    if (v.isEmpty() || edit.refused) {
        restoreCell(row, col, m_textBeforeEdit);
        return;
    }
    bool written = false;
    bool statusDone = false;   // a status edit shows its rows and its words itself
    QString shown = v;
    app::RunTrail(QStringLiteral("fmRV_fgList_AfterEdit"), [&] {
        const long long rno = rnoOf(row);
        const auto text = [&](const char *column) {
            return SetText(QLatin1String(column), v);
        };
        switch (col) {
        case ColOPDate: {
            // A typed 1220 with a business date in 2026 is stored as 2026/12/20, and the cell gets
            // the display form of that full date instead of the four digits.
            const QString date = toStorage(v);
            shown = app::DBDateDisp(date);
            written = writeChecked(rno, SetOPDate(date), std::nullopt,
                                   date, std::nullopt);
            break;
        }
        case ColBookTerm:
            written = writeChecked(rno, text("bookterm"), std::nullopt, std::nullopt, v);
            break;
        case ColTblName: {
            // The fields go in the order area number, table number, name, area name; all are
            // texts, so swapping two would still compile.
            const TableRef table{edit.areaNo, edit.tblNo, v, edit.areaName};
            written = writeChecked(rno,
                                   SetTable(v, edit.areaNo, edit.areaName, edit.tblNo),
                                   table, std::nullopt, std::nullopt);
            // Only the three companion cells are set here; the name cell itself is set by the
            // common end of the method.
            if (written) {
                m_grid->setTextMatrix(row, ColAreaNo, edit.areaNo);
                m_grid->setTextMatrix(row, ColTblNo, edit.tblNo);
                m_grid->setTextMatrix(row, ColAreaName, edit.areaName);
            }
            break;
        }
        case ColTel:
            // In this edition the number must first pass a ticket query. When that fails the case
            // breaks off with written still false, so the old number returns to the cell; a notice
            // appears only if the query gave an error text.
            if (siteEdition()) {
                ticket::CTKRec ctk;
                ctk.ServiceCode = QStringLiteral("MOHT");
                ctk.Action = QStringLiteral("QUERY");
                ctk.InData = v;
                if (!ticket::ProcCTK(ctk)) {
                    if (!ctk.ErrText.isEmpty())
                        showNotice(ctk.ErrText + kCrLf + QStringLiteral("無法繼續訂位作業"));
                    break;
                }
            }
            written = writeChecked(rno, text("tel"), std::nullopt, std::nullopt, std::nullopt);
            break;
        case ColBookCust:
        case ColCustTotal: {
            // validateEdit has already refused texts that are not a count, so the 0 is only a
            // formal fallback. The cell shows the number as read, not the typed characters.
            const int n = guestCount(v).value_or(0);
            shown = QString::number(n);
            written = writeChecked(rno, SetNumber(col == ColBookCust ? QStringLiteral("bookcust") : QStringLiteral("custtotal"), n),
                                   std::nullopt, std::nullopt, std::nullopt);
            break;
        }
        case ColCustName: written = writeChecked(rno, text("custname"), {}, {}, {}); break;
        case ColBookTime: written = writeChecked(rno, text("booktime"), {}, {}, {}); break;
        case ColContact: written = writeChecked(rno, text("contact"), {}, {}, {}); break;
        case ColSalesRep: written = writeChecked(rno, text("salesrep"), {}, {}, {}); break;
        case ColCFlag: written = writeChecked(rno, text("Cflag"), {}, {}, {}); break;
        case ColCustMark: written = writeChecked(rno, text("custmark"), {}, {}, {}); break;
        case ColStatus:
            // If this returns false, written is false as well, and the cell is restored at the end
            // like any other refused edit.
            statusDone = writeStatusChecked(row, v);
            break;
        default: break;
        }
    });
    // A written status leaves written at false, so going on would restore the cell and could
    // report a lost write that in fact succeeded.
    if (statusDone)
        return;
    // An edit cut off from the database has no box of its own (the outage is the board's state),
    // yet the operator must know it was not kept.
    if (!written && data::gCN().isCutOff())
        app::frmMsg().SHOWMSG(data::gCN().isLost() ? QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入")
                                                    : QStringLiteral("資料庫為唯讀(備援伺服器)，本次作業未完成，資料沒有寫入"));
    // Uses shown, which differs from the typed text for dates and head counts, so the cell looks
    // as it would after a reload.
    if (written) {
        say(QString());
        m_grid->setTextMatrix(row, col, shown);
        fitColumn(col);
    } else {
        // Covers refusals, a failed ticket query and errors alike: the cell goes back to what the
        // database holds, or to the text from before the edit if that cannot be read.
        restoreCell(row, col, m_textBeforeEdit);
    }
}

} // namespace rv::booking
