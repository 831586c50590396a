#include "booking/list_tab.h"
#include "booking/assign_all_form.h"
#include "booking/list_tab_detail.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "widgets/touch.h"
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
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace rv::booking {

using app::QuotDate;
using app::SQLStr;

using namespace list_detail;

ListTab::ListTab(data::ElasticPanel *statusLine, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabBookingList"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    v->addLayout(bar);

    const auto box = [&](const char *caption, const char *name) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        // Narrower on a small terminal, so the bar's buttons keep their room.
        edit->setFixedWidth(widgets::TargetPx() < widgets::kTouchTarget ? 112 : 130);
        widgets::TouchTarget(edit);
        app::UseEntryKeys(edit);
        edit->installEventFilter(this);
        bar->addWidget(label);
        bar->addWidget(edit);
        return edit;
    };
    m_txtOPDate = box("日期", "txtOPDate");
    m_txtBookTerm = box("時段", "txtBookTerm");
    const auto button = [&](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(widgets::TargetPx() < widgets::kTouchTarget ? 72 : 90, 36);
        widgets::TouchTarget(b);
        bar->addWidget(b);
        return b;
    };
    m_cmdQuery = button("查詢", "cmdQuery");
    m_cmdAddNew = button("新增", "cmdAddNew");
    m_cmdDelete = button("刪除", "cmdDelete");
    m_cmdHistory = button("歷程", "cmdHistory");
    // The finder's proposal for the period's bookings without a table (assign_all_form.h).
    connect(button("全部排桌", "cmdAssignAll"), &QPushButton::clicked, this, [this] {
        if (m_shownDate.isEmpty())
            return;
        AssignAllForm form(m_shownDate, m_shownTerm, holidayOf(m_shownDate), this);
        if (form.load())
            form.exec();
        else
            say(form.lblMsg().text());
        if (form.placedCount() > 0) {
            reloadKeepingPlace();
            emit rowsChanged();
        }
    });
    bar->addStretch(1);
    connect(m_cmdQuery, &QPushButton::clicked, this, &ListTab::cmdQuery_Click);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &ListTab::cmdAddNew_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &ListTab::cmdDelete_Click);
    connect(m_cmdHistory, &QPushButton::clicked, this, &ListTab::cmdHistory_Click);
    // A host who walked the focus to a button with the keys presses it with Enter too.
    app::EnterPressesButtons(this);

    m_grid = new data::FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("fgList"));
    m_grid->setFixedCols(0);
    m_grid->setFixedRows(1);
    m_grid->setFormatString(QString::fromUtf8(kFormat));
    for (int c = 0; c < ColCount; ++c)
        m_grid->setFixedAlignment(c, data::FlexGrid::Align::Centre);
    for (int c = ColRNo; c <= ColTblNo; ++c)
        m_grid->setColHidden(c, true);
    m_grid->setSelectionMode(data::FlexGrid::Selection::Free);
    m_grid->setEditable(true);
    m_grid->setRows(1);
    widgets::TouchRows(m_grid);
    m_grid->installEventFilter(this);
    v->addWidget(m_grid, 1);
    connect(m_grid, &data::FlexGrid::Click, this, &ListTab::fgList_Click);
    connect(m_grid, &data::FlexGrid::BeforeEdit, this, &ListTab::beforeEdit);
    connect(m_grid, &data::FlexGrid::ValidateEdit, this, &ListTab::validateEdit);
    connect(m_grid, &data::FlexGrid::AfterEdit, this, &ListTab::afterEdit);
    connect(m_grid, &data::FlexGrid::KeyDown, this, &ListTab::onKeyDown);

    if (statusLine) {
        m_status = statusLine;
    } else {
        m_ownStatus = new data::ElasticPanel(this);
        m_ownStatus->setObjectName(QStringLiteral("elaListMsg"));
        v->addWidget(m_ownStatus);
        m_status = m_ownStatus;
    }
    m_sayTimer = new QTimer(this);
    m_sayTimer->setSingleShot(true);
    m_sayTimer->setInterval(8000);
    connect(m_sayTimer, &QTimer::timeout, this, [this] {
        // Only this tab's own words go; whatever the board wrote since stays.
        if (m_status->Caption() == m_said)
            m_status->setCaption(QString());
        m_said.clear();
    });
    m_liveTimer = new QTimer(this);
    m_liveTimer->setObjectName(QStringLiteral("liveListTimer"));
    m_liveTimer->setSingleShot(true);
    connect(m_liveTimer, &QTimer::timeout, this, &ListTab::runLiveRefresh);
}

ListTab::~ListTab() = default;

void ListTab::setStatusLine(data::ElasticPanel *statusLine)
{
    // A null pointer is ignored, which keeps the line in use and m_status non-null.
    if (!statusLine)
        return;
    m_status = statusLine;
    // The tab's own panel is just hidden; it remains a child of the tab and is deleted with it.
    if (m_ownStatus)
        m_ownStatus->hide();
}

// A message on show at this moment is timed afresh, since QTimer restarts a running timer when its
// interval changes.
void ListTab::setMessageTime(int ms) { m_sayTimer->setInterval(ms); }

// Writes a message that goes away by itself. The text is kept in m_said so that the timer can tell
// whether the line still shows it. An empty text clears the line at once, whoever wrote it, and
// stops the timer.
void ListTab::say(const QString &text)
{
    m_said = text;
    if (text.isEmpty()) {
        m_sayTimer->stop();
        m_status->setCaption(QString());
        return;
    }
    data::DispElaMsg(*m_status, text);
    m_sayTimer->start();
}

// For refusals the operator must see in a box; say() serves the lighter ones on the status line.
void ListTab::showNotice(const QString &text)
{
    app::G().gvMsg = text;
    app::frmSure().SHOWMSG(text, kTitle, QStringLiteral("N"));
}

// Both ways of editing ask this before a dialog or the cell editor opens, so nobody types a value
// that would then be turned down for lack of the right.
bool ListTab::mayUpdate() const
{
    return data::ChkIDE() || data::DV().gsUFlag == QLatin1String("Y");
}

// The key is read from the row's hidden cell, not from its position, because added and removed
// rows shift positions.
long long ListTab::rnoOf(int row) const { return LeadingNumber(m_grid->TextMatrix(row, ColRNo)); }

// Empty when the cell holds no date.
QString ListTab::storageDate(int row) const { return toStorage(m_grid->TextMatrix(row, ColOPDate)); }

// ---- loading -------------------------------------------------------------------------------

void ListTab::InitList(const QString &date, const QString &termCode)
{
    app::RunTrail(QStringLiteral("fmRV_InitList"), [&] {
        m_txtOPDate->setText(date);
        // The given period narrows this first load alone. The period box and m_termCode stay
        // empty, so the next press of the query button lists the whole day.
        m_txtBookTerm->clear();
        m_termCode.clear();
        query(date, termCode);
    });
}

void ListTab::cmdQuery_Click()
{
    // Takes the filter as it stands in the boxes. Changing a filter does not reload by itself;
    // this button does.
    app::RunTrail(QStringLiteral("fmRV_cmdQuery_Click"), [&] { query(m_txtOPDate->text(), m_termCode); });
}

void ListTab::query(const QString &date, const QString &termCode, bool keep)
{
    m_shownDate = date;
    m_shownTerm = termCode;
    m_loaded = true;
    m_stale = false;
    const data::Dialect &d = data::gCN().dialect();
    const QString sql = ListRows(d, date, termCode);
    data::Recordset rs;
    try {
        rs = data::gCN().Open(sql);
    } catch (...) {
        if (!keep)
            m_grid->setRows(1);   // a failed load shows no rows rather than another date's
        throw;
    }
    m_grid->setRedraw(false);
    app::Finally redraw([this] { m_grid->setRedraw(true); });
    RowReader reader(rs);
    // All rows at once into the cells already there, then their texts as one change: creating
    // the cells and telling the views about each was most of a load.
    m_grid->reloadRows(1 + static_cast<int>(rs.recordCount()));
    {
        data::FlexGrid::CellBatch batch(*m_grid);
        for (int row = 1; !rs.eof(); rs.moveNext())
            m_grid->setRowTexts(row++, reader.cells(rs));
    }
    fitColumns();
}

void ListTab::appendRow(const QStringList &cells)
{
    // AddItem() takes the cells as one tab-separated text. A tab inside a value, say in a customer
    // name, would push the later cells one column to the right, among them the hidden RNo, so such
    // a row is filled cell by cell.
    bool plain = true;
    for (const QString &c : cells)
        plain = plain && !c.contains(QLatin1Char('\t'));
    if (plain) {
        m_grid->AddItem(cells.join(QLatin1Char('\t')));
        return;
    }
    m_grid->AddItem(QString());
    const int row = m_grid->Rows() - 1;
    // value() gives an empty text when the list is shorter than the grid.
    for (int c = 0; c < ColCount; ++c)
        m_grid->setTextMatrix(row, c, cells.value(c));
}

void ListTab::fitColumns() { m_grid->AutoSize(0, ColCount - 1); }

// After an edit only the edited column can need more room (or less).
void ListTab::fitColumn(int col) { m_grid->AutoSize(col, col); }

// ---- the filter boxes ------------------------------------------------------------------------

bool ListTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return gridKey(static_cast<QKeyEvent *>(event));
    // F2 opens the current cell here, before the board's window-wide F2 (訂位) takes it.
    if (watched == m_grid && event->type() == QEvent::ShortcutOverride && !m_grid->isEditing()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            event->accept();
            return true;
        }
    }
    // The two boxes are picked, never typed: a tap opens the calendar or the period list, as a
    // double-click does (whose first click the tap has answered already).
    const bool box = watched == m_txtOPDate || watched == m_txtBookTerm;
    if (box && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && static_cast<QWidget *>(watched)->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        m_tappedBox = watched;
        QTimer::singleShot(0, this, [this, watched] {
            if (watched == m_txtOPDate)
                txtOPDate_DblClick();
            else
                txtBookTerm_DblClick();
        });
        return false;
    }
    if (box && event->type() == QEvent::MouseButtonDblClick) {
        if (std::exchange(m_tappedBox, nullptr) == watched)
            return true;
        if (watched == m_txtOPDate)
            txtOPDate_DblClick();
        else
            txtBookTerm_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ListTab::txtOPDate_DblClick()
{
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_txtOPDate_DblClick"), [&] {
        IFrmFgDate &calendar = frmFgDate();
        if (calendar.PickDate())
            m_txtOPDate->setText(calendar.DATEPICKED().toString(QStringLiteral("yyyy/MM/dd")));
    });
}

void ListTab::txtBookTerm_DblClick()
{
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_txtBookTerm_DblClick"), [&] {
        data::Recordset rs = data::gCN().Open(kPeriodsSql + QStringLiteral(" Order by code "));
        dialogs::IFrmPickF2 &picker = dialogs::frmPickF2();
        if (picker.PickRST(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"), m_termCode)) {
            m_termCode = picker.PickCode();
            m_txtBookTerm->setText(picker.PickDscp());
        } else {
            m_termCode.clear();
            m_txtBookTerm->clear();
        }
    });
}

// ---- adding and deleting -------------------------------------------------------------------

bool ListTab::CheckTime(QString &pvTime, QString &pvErrMsg, bool pbAllowNull)
{
    app::TimeFault fault = app::TimeFault::None;
    if (const auto read = app::ReadTime(pvTime, &fault)) {
        pvTime = *read;
        return true;
    }
    switch (fault) {
    case app::TimeFault::Empty: return pbAllowNull;
    case app::TimeFault::Hour: pvErrMsg = QStringLiteral("小時要在0-23之間"); break;
    case app::TimeFault::Minute: pvErrMsg = QStringLiteral("分鐘要在0-59之間"); break;
    default: pvErrMsg = QStringLiteral("請輸入四碼數字"); break;
    }
    return false;
}

void ListTab::cmdAddNew_Click()
{
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_cmdAddNew_Click"), [&] {
        auto &g = app::G();
        const QString date = toStorage(m_txtOPDate->text());
        if (date.isEmpty()) {
            say(QStringLiteral("日期格式錯誤"));
            return;
        }
        TblBookRecord rec;
        rec.BookTerm = m_termCode;
        rec.BookTime = QStringLiteral("HH:mm");
        rec.CustName = QStringLiteral("訂位名稱");
        rec.Tel = QStringLiteral("TEL");
        if (siteEdition()) {
            QString tel;
            if (!dialogs::frmANumKey().ShowInput2(tel, QStringLiteral("請輸入客戶的電話")))
                tel.clear();
            tel = tel.trimmed();
            bool digits = true;
            for (const QChar c : tel)
                digits = digits && c.isDigit() && c.unicode() < 0x80;
            if (tel.isEmpty()) {
                showNotice(QStringLiteral("電話號碼一定要輸入?"));
                return;
            }
            if (tel.size() != 10) {
                showNotice(QStringLiteral("電話號碼一定是十碼"));
                return;
            }
            if (!digits) {
                showNotice(QStringLiteral("電話號碼一定是數字"));
                return;
            }
            ticket::CTKRec ctk;
            ctk.ServiceCode = QStringLiteral("MOHT");
            ctk.Action = QStringLiteral("QUERY");
            ctk.InData = tel;
            if (!ticket::ProcCTK(ctk)) {
                // The exchange has told the operator about anything but a refusal already.
                if (!ctk.ErrText.isEmpty())
                    showNotice(ctk.ErrText + kCrLf + QStringLiteral("無法繼續訂位作業"));
                return;
            }
            // The operator sees the name the ticket program gave and may correct it before it is
            // stored; leaving the keypad stops the booking.
            QString name = ctk.RMsg.section(QLatin1Char(':'), 0, 0).trimmed().left(40);
            if (!dialogs::frmANumKey().ShowInput2(name, QStringLiteral("訂位名稱(可修改)"), name))
                return;
            name = name.trimmed();
            if (const QString err = lengthError(ColCustName, name); !err.isEmpty()) {
                showNotice(err);
                return;
            }
            rec.CustName = name;
            rec.Tel = tel;

            if (rec.BookTerm.isEmpty()) {
                data::Recordset rs = data::gCN().Open(kPeriodsSql + QStringLiteral(" Order by code "));
                if (rs.eof()) {
                    showNotice(QStringLiteral("未設定時段別"));
                    return;
                }
                QString code;
                if (!dialogs::frmCombo().PickRST(rs, code) || code.isEmpty()) {
                    showNotice(QStringLiteral("時段別一定要輸入"));
                    return;
                }
                rec.BookTerm = code;
            }
            QString time;
            if (!dialogs::frmNumKey().ShowInput2(time, QStringLiteral("訂位時間(四碼數字)"), QString())
                || time.trimmed().isEmpty()) {
                showNotice(QStringLiteral("訂位時間一定要輸入"));
                return;
            }
            QString err;
            if (!CheckTime(time, err, false)) {
                showNotice(err);
                return;
            }
            rec.BookTime = time;
        }

        rec.OPDate = date;
        rec.TblName.clear();
        rec.Contact.clear();
        rec.BookCust = QStringLiteral("0");
        rec.CustTotal = QStringLiteral("0");
        rec.SalesRep = g.gsUserID;
        rec.CFlag = QStringLiteral("BYICR");
        rec.CustMark = QStringLiteral("一般訂位");
        rec.Status = QStringLiteral("預定");
        rec.AreaNo = QStringLiteral("0");
        rec.TblNo = QStringLiteral("0");
        long long number = 0;
        const QString key = QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).toString(QStringLiteral("yyyyMMdd"));
        if (!data::getXXNo(QStringLiteral("RV"), key, number, rec.BookNo) || rec.BookNo.isEmpty()) {
            showNotice(QStringLiteral("訂位失敗"));
            return;
        }
        {
            data::Transaction tx(data::gCN(), QStringLiteral("訂位"));
            if (!ADD_TblBook(rec, data::gCN())) {
                showNotice(QStringLiteral("訂位失敗"));
                return;
            }
            tx.commit();
        }
        appendRow({app::DBDateDisp(date), rec.BookTerm, rec.BookNo, QString(), rec.CustName, rec.Tel,
                   QStringLiteral("0"), QStringLiteral("0"), rec.BookTime, QString(), rec.SalesRep, rec.CFlag,
                   rec.CustMark, rec.Status, QString::number(rec.RNo), QString(), QString(), QString()});
        fitColumns();
        m_grid->setTopRow(m_grid->Rows() - 1);
        emit rowsChanged();
    });
}

void ListTab::cmdDelete_Click()
{
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_cmdDelete_Click"), [&] {
        const int row = m_grid->Row();
        if (m_grid->Rows() <= 1 || row < 1 || row >= m_grid->Rows())
            return;
        // The question names whom and which table it deletes, as the board's cancel does.
        const QString guest = m_grid->TextMatrix(row, ColCustName).trimmed();
        const QString table = m_grid->TextMatrix(row, ColTblName).trimmed();
        app::G().gvMsg = guest.isEmpty() && table.isEmpty() ? QStringLiteral("是否要刪除此筆資料?")
                         : table.isEmpty()                  ? QStringLiteral("是否要刪除 %1 的訂位?").arg(guest)
                                                            : QStringLiteral("是否要刪除 %1 的訂位(%2)?").arg(guest, table);
        if (app::frmSure().SHOWMSG(app::G().gvMsg, kTitle, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                   QStringLiteral("取消")) == 0)
            return;
        data::Transaction tx(data::gCN(), QStringLiteral("刪除"));
        data::gCN().Execute(DeleteListRow(rnoOf(row)));
        tx.commit();
        m_grid->RemoveItem(row);
        emit rowsChanged();
    });
}

void ListTab::cmdHistory_Click()
{
    app::RunTrail(QStringLiteral("fmRV_cmdHistory_Click"), [&] {
        const int row = m_grid->Row();
        if (m_grid->Rows() <= 1 || row < 1 || row >= m_grid->Rows())
            return;
        const QString bookNo = m_grid->TextMatrix(row, ColBookNo).trimmed();
        // The history is looked up by booking number, so a row without one has nothing to show.
        if (bookNo.isEmpty())
            return;
        // Made on first use and then reused for each booking; as a child of the tab it is deleted
        // with it.
        if (!m_history)
            m_history = new HistoryWindow(this);
        m_history->showBooking(bookNo, bookNo + QStringLiteral("  ") + m_grid->TextMatrix(row, ColCustName));
    });
}

// ---- writing one row -----------------------------------------------------------------------

ListTab::WriteResult ListTab::writeRow(long long rno, const QString &setSql, const std::optional<TableRef> &newTable,
                                       const std::optional<QString> &newDate, const std::optional<QString> &newTerm)
{
    data::Connection &cn = data::gCN();
    const auto &d = cn.dialect();
    const QString key = QString::number(rno);
    // A table given to a row of the list is the host's 排桌; anything else an edit.
    data::Transaction tx(cn, newTable && !newTable->tblName.trimmed().isEmpty() ? QStringLiteral("排桌") : QStringLiteral("修改"));
    // The row first, then its table: the order every command locks in.
    const data::Recordset row = cn.Open(LockListRow(d, key));
    if (row.eof())
        return WriteResult::Gone;
    const QString tblName = newTable ? newTable->tblName : row.value(0);
    if (!tblName.trimmed().isEmpty()) {
        TableRef table;
        if (newTable) {
            table = *newTable;
        } else {
            // The row's table as TblInfo knows it by name (a typed name may have left the numbers behind).
            const data::Recordset info = cn.Open(QStringLiteral("Select AreaNo , TblNo From tblinfo ")
                                                 + QStringLiteral(" Where tblname = ") + SQLStr(tblName));
            table = {info.eof() ? row.value(1) : info.value(0), info.eof() ? row.value(2) : info.value(1), tblName, {}};
        }
        LockTables(cn, {table});
        const QString date = newDate.value_or(row.value(3));
        const QString term = newTerm.value_or(row.value(4));
        // A row given a table, or moved to another day with one, must land on a table the board
        // shows that day: elsewhere no board would show it and no one would seat the guests.
        if (newTable || newDate) {
            m_hiddenReason = HiddenTableReason(cn, table, holidayOf(toStorage(date)));
            if (!m_hiddenReason.isEmpty())
                return WriteResult::Hidden;
        }
        const data::Recordset clash = cn.Open(ListClashes(d, date, term, SQLStr(tblName), key));
        if (!clash.eof())
            return WriteResult::Taken;
    }
    cn.Execute(UpdateListRow(setSql, key));
    tx.commit();
    return WriteResult::Written;
}

bool ListTab::writeChecked(long long rno, const QString &setSql, const std::optional<TableRef> &newTable,
                           const std::optional<QString> &newDate, const std::optional<QString> &newTerm)
{
    // A deadlock with another workstation's command, or a lock it holds a while, is waited out
    // and retried like the board's commands; past every retry the host reads why, in words.
    WriteResult result = WriteResult::Gone;
    try {
        result = data::RunRetried(data::gCN(), [&] { return writeRow(rno, setSql, newTable, newDate, newTerm); });
    } catch (const data::BusyError &) {
        showNotice(data::BusyMessage());
        return false;
    }
    switch (result) {
    case WriteResult::Written:
        emit rowsChanged();
        return true;
    case WriteResult::Taken:
        showNotice(kTaken);
        return false;
    case WriteResult::Gone:
        say(kRowGone);
        return false;
    case WriteResult::Hidden:
        showNotice(m_hiddenReason + QStringLiteral("，不能排入此桌"));
        return false;
    case WriteResult::Seated:
        showNotice(kSeated);
        return false;
    }
    return false;
}

ListTab::WriteResult ListTab::writeStatus(long long rno, const QString &status, int &changed, int &onTables)
{
    data::Connection &cn = data::gCN();
    const auto &d = cn.dialect();
    const QString key = QString::number(rno);
    changed = 0;
    onTables = 0;
    data::Transaction tx(cn, QStringLiteral("修改"));
    const data::Recordset first = cn.Open(BookingOfRow(key));
    if (first.eof())
        return WriteResult::Gone;
    const QString bookNo = first.value(0);
    // The booking first, as every command locks it; then its rows are what they will stay.
    if (!bookNo.trimmed().isEmpty())
        LockBooking(cn, bookNo);
    const data::Recordset row = cn.Open(LockRowWithBooking(d, key));
    if (row.eof())
        return WriteResult::Gone;
    if (row.value(0) != bookNo)
        throw data::DbError(-2147217871, QStringLiteral("The row changed its booking while it was being locked."),
                            QStringLiteral("40001"));
    const QString date = toStorage(row.value(1));
    const QString term = row.value(2);
    // A joined booking has one row per table: the party's state is the same on each.
    const QString where = PartyRows(d, key, bookNo, date, term);
    // A party the POS has seated (or settled, or carried over) is in the room: its state is the
    // POS's, and a word of the list in its place would hide the guests from every board.
    QList<TableRef> tables, reviving;
    data::Recordset rows = cn.Open(StatusesOfRows(where));
    for (; !rows.eof(); rows.moveNext()) {
        if (status::isSeatedLike(rows.value(0)))
            return WriteResult::Seated;
        if (rows.value(3).trimmed().isEmpty())
            continue;
        const TableRef table{rows.value(1), rows.value(2), rows.value(3), {}};
        tables.append(table);
        // A party that had left (or was moved off) and comes back takes its tables again: they
        // must still be free, or the word would put a second live booking on a taken table.
        if (StatusHoldsTable(status) && !StatusHoldsTable(rows.value(0)))
            reviving.append(table);
    }
    if (!reviving.isEmpty()) {
        // The booking is locked already; its tables after it, as every command takes them.
        LockTables(cn, tables);
        const QString own = where.mid(QStringLiteral(" where ").size());
        for (const TableRef &t : reviving)
            if (TableTaken(cn, date, term, t, own))
                return WriteResult::Taken;
    }
    changed = static_cast<int>(cn.Execute(SetStatusOfRows(status, where)));
    onTables = static_cast<int>(tables.size());
    tx.commit();
    return WriteResult::Written;
}

bool ListTab::writeStatusChecked(int row, const QString &status)
{
    int changed = 0, onTables = 0;
    WriteResult result = WriteResult::Gone;
    try {
        result = data::RunRetried(data::gCN(), [&] { return writeStatus(rnoOf(row), status, changed, onTables); });
    } catch (const data::BusyError &) {
        showNotice(data::BusyMessage());
        return false;
    }
    if (result == WriteResult::Seated) {
        showNotice(kSeated);
        return false;
    }
    if (result == WriteResult::Taken) {
        showNotice(kTaken);
        return false;
    }
    if (result != WriteResult::Written) {
        say(kRowGone);
        return false;
    }
    // The list's other rows of the booking show it at once; the rows themselves come with the
    // next refresh in any case.
    const QString bookNo = m_grid->TextMatrix(row, ColBookNo);
    const QString date = m_grid->TextMatrix(row, ColOPDate);
    const QString term = m_grid->TextMatrix(row, ColBookTerm);
    for (int r = 1; r < m_grid->Rows(); ++r)
        if (r == row
            || (!bookNo.isEmpty() && m_grid->TextMatrix(r, ColBookNo) == bookNo && m_grid->TextMatrix(r, ColOPDate) == date
                && m_grid->TextMatrix(r, ColBookTerm) == term))
            m_grid->setTextMatrix(r, ColStatus, status);
    fitColumn(ColStatus);
    emit rowsChanged();
    // The count is of tables when the booking has any; a booking of the list not yet given one
    // is counted in rows, so it never reads as holding a table.
    say(QStringLiteral("目前狀態已改為 ") + status + QStringLiteral("，共 ")
        + (onTables > 0 ? QString::number(onTables) + QStringLiteral(" 桌") : QString::number(changed) + QStringLiteral(" 筆")));
    return true;
}

void ListTab::restoreCell(int row, int col, const std::optional<QString> &fallback)
{
    const bool read = app::RunTrail(QStringLiteral("fmRV_RestoreCell"), [&] {
        if (row < 1 || row >= m_grid->Rows())
            return;
        const data::Recordset rs = data::gCN().Open(ListRow(rnoOf(row)));
        if (rs.eof())
            return;
        const QStringList cells = rowCells(rs);
        m_grid->setTextMatrix(row, col, cells.value(col));
        if (col == ColTblName)
            for (int c : {ColAreaNo, ColAreaName, ColTblNo})
                m_grid->setTextMatrix(row, c, cells.value(c));
    }, app::Trail::Silent);
    if (!read && fallback && row >= 1 && row < m_grid->Rows())
        m_grid->setTextMatrix(row, col, *fallback);
}

} // namespace rv::booking
