#include "booking/list_tab.h"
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

namespace {
const QString kTitle = QStringLiteral("訊息視窗");
const QString kTaken = QStringLiteral("此桌同日同時段已有訂位");
const QString kNoUpdateRight = QStringLiteral("沒有修改訂位資料的權限");
const QString kRowGone = QStringLiteral("此筆訂位已不存在");
const QString kSeated = QStringLiteral("此訂位的客人已入座，由POS結帳清桌，不能在此變更狀態");
const QString kPeriodsSql = QStringLiteral("Select Code , Dscp From xxCode ") + QStringLiteral(" Where CodeType = 'RVTerm'");
const QString kCrLf = QStringLiteral("\r\n");

// Head text and alignment of the grid's columns, as the format string gives them.
const char *const kFormat =
    "^日期|^餐期|<訂單編號|<桌別|<訂位名稱|<電話|>成人|>兒童|^訂位時間|<聯絡人|<接洽人|<來店原因|<訂位種類|<目前狀態"
    "|<rno|>areano|<areaname|>tblNO";

// The widest value a column takes: characters for national text, bytes of the code page for
// plain text (the database counts them so).
struct ColumnLimit {
    int col;
    int size;
    bool bytes;
};
constexpr ColumnLimit kLimits[] = {
    {ListTab::ColCustName, 40, false}, {ListTab::ColTel, 30, true},     {ListTab::ColBookTime, 5, true},
    {ListTab::ColContact, 20, false},  {ListTab::ColSalesRep, 20, false}, {ListTab::ColCFlag, 10, false},
    {ListTab::ColCustMark, 40, false}, {ListTab::ColStatus, 10, false},
};

// A head count as the guest columns hold it; nothing for any other text.
std::optional<int> guestCount(const QString &text)
{
    long long n = 0;
    if (!app::ReadCount(text, n) || app::TrimTyped(text).size() > 4)
        return std::nullopt;
    return static_cast<int>(n);
}

QString numeric(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : QString::number(LeadingNumber(text));
}

QString headOf(int col)
{
    return QString::fromUtf8(kFormat).split(QLatin1Char('|')).value(col).mid(1);
}

// The too-long message of a column, or "" when the value fits.
QString lengthError(int col, const QString &value)
{
    for (const ColumnLimit &l : kLimits) {
        if (l.col != col)
            continue;
        const qsizetype size = l.bytes ? platform::CodePage::fromUnicode(value).size() : value.size();
        if (size > l.size)
            return headOf(col) + QStringLiteral("長度不可超過") + QString::number(l.size);
    }
    return QString();
}

// The grid's columns as fields of a TblBook record set, looked up once per record set.
constexpr const char *kFieldOfColumn[ListTab::ColCount] = {
    "OPDate", "BookTerm", "BookNo", "TblName", "CustName", "Tel", "BookCust", "CustTotal", "BookTime",
    "Contact", "SalesRep", "CFlag", "CustMark", "Status", "RNo", "AreaNo", "AreaName", "TblNo"};

struct RowReader {
    explicit RowReader(const data::Recordset &rs)
    {
        for (int c = 0; c < ListTab::ColCount; ++c)
            field[c] = rs.fieldIndex(QLatin1String(kFieldOfColumn[c]));
    }
    // The grid's cells of the current record, in column order.
    QStringList cells(const data::Recordset &rs)
    {
        QStringList out;
        out.reserve(ListTab::ColCount);
        for (int c = 0; c < ListTab::ColCount; ++c) {
            const QString v = field[c] >= 0 ? rs.value(field[c]) : QString();
            switch (c) {
            case ListTab::ColOPDate: {
                // Every row of a load has the same few dates: each is turned into its shown form once.
                auto it = shownDates.constFind(v);
                if (it == shownDates.constEnd())
                    it = shownDates.insert(v, app::DBDateDisp(v));
                out << *it;
                break;
            }
            case ListTab::ColBookCust:
            case ListTab::ColCustTotal:
            case ListTab::ColRNo:
            case ListTab::ColAreaNo:
            case ListTab::ColTblNo:
                out << numeric(v);
                break;
            default:
                out << v;
                break;
            }
        }
        return out;
    }
    int field[ListTab::ColCount] = {};
    QHash<QString, QString> shownDates;
};

QStringList rowCells(const data::Recordset &rs) { return RowReader(rs).cells(rs); }

// A booking time as the host types it becomes the stored "HH:mm"; anything else is refused, so
// the board never shows a time no clock has. The words say which half of the time is wrong.
QString bookTimeError(QString &time)
{
    app::TimeFault fault = app::TimeFault::None;
    if (const auto read = app::ReadTime(time, &fault)) {
        time = *read;
        return {};
    }
    switch (fault) {
    case app::TimeFault::Hour: return QStringLiteral("小時要在0-23之間");
    case app::TimeFault::Minute: return QStringLiteral("分鐘要在0-59之間");
    default: return QStringLiteral("訂位時間輸入四碼數字");
    }
}

// A date as stored ("YYYY/MM/DD") from a typed or shown text, "" when it is no date. A host
// types the month and day only ("12/20" or "1220"): the business date's year.
QString toStorage(const QString &text)
{
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})/(\\d{1,2})$|^(\\d{2})(\\d{2})$"));
    if (const auto m = monthDay.match(app::TrimTyped(text)); m.hasMatch()) {
        const auto business = app::ParseDate(app::G().gsOPDate);
        const int year = business ? business->date().year() : QDate::currentDate().year();
        const bool slash = !m.captured(1).isEmpty();
        const QDate d(year, m.captured(slash ? 1 : 3).toInt(), m.captured(slash ? 2 : 4).toInt());
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    // The display calendar may read a text the storage form does not have ("2026-12-14").
    QString saved = app::DBDateSave(text);
    if (saved.isEmpty())
        saved = text;
    const auto d = app::ParseDate(saved);
    return d ? d->date().toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

bool siteEdition() { return app::G().gsCustApp == QLatin1String("ZAVQ"); }

// An operator action under way: its row numbers must not be moved by a live refresh.
class Busy final {
public:
    explicit Busy(int &depth) : m_depth(depth) { ++m_depth; }
    ~Busy() { --m_depth; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    int &m_depth;
};

} // namespace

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
        edit->setFixedWidth(130);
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
        b->setMinimumSize(90, 36);
        bar->addWidget(b);
        return b;
    };
    m_cmdQuery = button("查詢", "cmdQuery");
    m_cmdAddNew = button("新增", "cmdAddNew");
    m_cmdDelete = button("刪除", "cmdDelete");
    m_cmdHistory = button("歷程", "cmdHistory");
    bar->addStretch(1);
    connect(m_cmdQuery, &QPushButton::clicked, this, &ListTab::cmdQuery_Click);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &ListTab::cmdAddNew_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &ListTab::cmdDelete_Click);
    connect(m_cmdHistory, &QPushButton::clicked, this, &ListTab::cmdHistory_Click);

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
    if (!statusLine)
        return;
    m_status = statusLine;
    if (m_ownStatus)
        m_ownStatus->hide();
}

void ListTab::setMessageTime(int ms) { m_sayTimer->setInterval(ms); }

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

void ListTab::showNotice(const QString &text)
{
    app::G().gvMsg = text;
    app::frmSure().SHOWMSG(text, kTitle, QStringLiteral("N"));
}

bool ListTab::mayUpdate() const
{
    return data::ChkIDE() || data::DV().gsUFlag == QLatin1String("Y");
}

long long ListTab::rnoOf(int row) const { return LeadingNumber(m_grid->TextMatrix(row, ColRNo)); }

QString ListTab::storageDate(int row) const { return toStorage(m_grid->TextMatrix(row, ColOPDate)); }

// ---- loading -------------------------------------------------------------------------------

void ListTab::InitList(const QString &date, const QString &termCode)
{
    app::RunTrail(QStringLiteral("fmRV_InitList"), [&] {
        m_txtOPDate->setText(date);
        m_txtBookTerm->clear();
        m_termCode.clear();
        query(date, termCode);
    });
}

void ListTab::cmdQuery_Click()
{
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
    bool plain = true;
    for (const QString &c : cells)
        plain = plain && !c.contains(QLatin1Char('\t'));
    if (plain) {
        m_grid->AddItem(cells.join(QLatin1Char('\t')));
        return;
    }
    m_grid->AddItem(QString());
    const int row = m_grid->Rows() - 1;
    for (int c = 0; c < ColCount; ++c)
        m_grid->setTextMatrix(row, c, cells.value(c));
}

void ListTab::fitColumns() { m_grid->AutoSize(0, ColCount - 1); }

// After an edit only the edited column can need more room (or less).
void ListTab::fitColumn(int col) { m_grid->AutoSize(col, col); }

// ---- the filter boxes ------------------------------------------------------------------------

bool ListTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_txtOPDate) {
            txtOPDate_DblClick();
            return true;
        }
        if (watched == m_txtBookTerm) {
            txtBookTerm_DblClick();
            return true;
        }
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
        app::G().gvMsg = QStringLiteral("是否要刪除此筆資料?");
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
        if (bookNo.isEmpty())
            return;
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

// ---- tap editing ----------------------------------------------------------------------------

void ListTab::fgList_Click() { tapCell(m_grid->MouseRow(), m_grid->MouseCol()); }

void ListTab::tapCell(int row, int col)
{
    const Busy busy(m_busy);
    app::RunTrail(QStringLiteral("fmRV_fgList_Click"), [&] {
        if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= ColCount)
            return;
        say(QString());
        static const int kTapColumns[] = {ColOPDate, ColBookTerm, ColTblName, ColTel, ColBookCust,
                                          ColCustTotal, ColBookTime, ColCFlag, ColCustMark, ColStatus};
        if (std::find(std::begin(kTapColumns), std::end(kTapColumns), col) == std::end(kTapColumns))
            return;
        if (!mayUpdate()) {
            say(kNoUpdateRight);
            return;
        }
        const long long rno = rnoOf(row);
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
            setText(SetOPDate(picked), app::DBDateDisp(picked), date);
            return;
        }
        case ColBookTerm: {
            data::Recordset rs = data::gCN().Open(kPeriodsSql + QStringLiteral(" Order by code "));
            dialogs::IFrmPickF2 &picker = dialogs::frmPickF2();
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
            const QList<ShownTable> offered = ShownTables(
                data::gCN(), holidayOf(date), Occupancy{date, m_grid->TextMatrix(row, ColBookTerm), rno});
            QList<QStringList> items;
            items.reserve(offered.size());
            for (const ShownTable &t : offered)
                items.append({t.table.tblName, QString::number(t.seats) + QStringLiteral("人  ")
                                                   + (t.taken ? QStringLiteral("已有訂位") : QStringLiteral("空桌"))});
            data::Recordset choices({QStringLiteral("TblName"), QStringLiteral("State")}, items);
            if (!dialogs::frmCombo().PickRST(choices, name, nullptr, QStringLiteral("桌別"), QStringLiteral("座位 / 狀態"))
                || name.trimmed().isEmpty())
                return;
            const auto pick = std::find_if(offered.begin(), offered.end(),
                                           [&](const ShownTable &t) { return t.table.tblName == name; });
            if (pick != offered.end()) {
                const TableRef &table = pick->table;
                const QString sql = SetTable(table.tblName, table.areaNo, table.areaName, table.tblNo);
                if (!writeChecked(rno, sql, table, std::nullopt, std::nullopt))
                    return;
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
            const QString areaNo = SqlNum(info.value(0)), tblNo = SqlNum(info.value(1));
            const data::Recordset area = data::gCN().Open(QStringLiteral("Select AreaName From tblarea ")
                                                          + QStringLiteral(" Where areano = ") + areaNo);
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
            if (!dialogs::frmNumKey().ShowInput(entry) || entry.trimmed().isEmpty())
                return;
            entry = entry.trimmed();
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
            entry = m_grid->TextMatrix(row, col);
            if (!list.SelectItem(entry) || entry.trimmed().isEmpty())
                return;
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

void ListTab::onKeyDown(int &key, Qt::KeyboardModifiers)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || m_grid->isEditing())
        return;
    // Enter moves on like Tab: the next shown column, then the next row.
    key = 0;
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

void ListTab::beforeEdit(int row, int col, bool &cancel)
{
    say(QString());
    m_textBeforeEdit = m_grid->TextMatrix(row, col);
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

void ListTab::validateEdit(int /*row*/, int col, bool & /*cancel*/)
{
    m_pending = PendingEdit();
    const QString v = m_grid->EditText().trimmed();
    m_pending.value = v;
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
            if (toStorage(v).isEmpty())
                refuse(QStringLiteral("日期格式錯誤"));
            break;
        case ColBookTerm:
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
            if (const QString err = lengthError(col, v); !err.isEmpty())
                refuse(err);
            break;
        }
    } catch (...) {
        // Reported once the editor has closed, where a box cannot pull the focus out of it.
        m_pending.failed = true;
        const app::ErrorInfo err = app::ErrorFrom(std::current_exception());
        m_pending.failure = QString::number(err.number) + QLatin1Char('\n') + err.description;
    }
}

void ListTab::afterEdit(int row, int col)
{
    const Busy busy(m_busy);
    const PendingEdit edit = m_pending;
    m_pending = PendingEdit();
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
            const TableRef table{edit.areaNo, edit.tblNo, v, edit.areaName};
            written = writeChecked(rno,
                                   SetTable(v, edit.areaNo, edit.areaName, edit.tblNo),
                                   table, std::nullopt, std::nullopt);
            if (written) {
                m_grid->setTextMatrix(row, ColAreaNo, edit.areaNo);
                m_grid->setTextMatrix(row, ColTblNo, edit.tblNo);
                m_grid->setTextMatrix(row, ColAreaName, edit.areaName);
            }
            break;
        }
        case ColTel:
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
            statusDone = writeStatusChecked(row, v);
            break;
        default: break;
        }
    });
    if (statusDone)
        return;
    // An edit cut off from the database has no box of its own (the outage is the board's state),
    // yet the operator must know it was not kept.
    if (!written && data::gCN().isCutOff())
        app::frmMsg().SHOWMSG(data::gCN().isLost() ? QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入")
                                                    : QStringLiteral("資料庫為唯讀(備援伺服器)，本次作業未完成，資料沒有寫入"));
    if (written) {
        say(QString());
        m_grid->setTextMatrix(row, col, shown);
        fitColumn(col);
    } else {
        restoreCell(row, col, m_textBeforeEdit);
    }
}

} // namespace rv::booking
