// What the booking list tab's files share: its messages, columns and text rules.
#pragma once

#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/list_tab.h"
#include "data/recordset.h"
#include "platform/codepage.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace rv::booking::list_detail {

inline const QString kTitle = QStringLiteral("訊息視窗");
inline const QString kTaken = QStringLiteral("此桌同日同時段已有訂位");
inline const QString kNoUpdateRight = QStringLiteral("沒有修改訂位資料的權限");
inline const QString kRowGone = QStringLiteral("此筆訂位已不存在");
inline const QString kSeated = QStringLiteral("此訂位的客人已入座，由POS結帳清桌，不能在此變更狀態");
inline const QString kPeriodsSql = QStringLiteral("Select Code , Dscp From xxCode ")
                                   + QStringLiteral(" Where CodeType = 'RVTerm'");
inline const QString kCrLf = QStringLiteral("\r\n");

// Head text and alignment of the grid's columns, as the format string gives them.
inline const char *const kFormat =
    "^日期|^餐期|<訂單編號|<桌別|<訂位名稱|<電話|>成人|>兒童|^訂位時間|<聯絡人|<接洽人|<來店原因|<訂位種類|<目前狀態"
    "|<rno|>areano|<areaname|>tblNO";

// The widest value a column takes: characters for national text, bytes of the code page for
// plain text (the database counts them so).
struct ColumnLimit {
    int col;
    int size;
    bool bytes;
};
inline constexpr ColumnLimit kLimits[] = {
    {ListTab::ColCustName, 40, false}, {ListTab::ColTel, 30, true},       {ListTab::ColBookTime, 5, true},
    {ListTab::ColContact, 20, false},  {ListTab::ColSalesRep, 20, false}, {ListTab::ColCFlag, 10, false},
    {ListTab::ColCustMark, 40, false}, {ListTab::ColStatus, 10, false},
};

// A head count as the guest columns hold it; nothing for any other text.
inline std::optional<int> guestCount(const QString &text)
{
    long long n = 0;
    if (!app::ReadCount(text, n) || app::TrimTyped(text).size() > 4)
        return std::nullopt;
    return static_cast<int>(n);
}

inline QString numeric(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : QString::number(LeadingNumber(text));
}

inline QString headOf(int col) { return QString::fromUtf8(kFormat).split(QLatin1Char('|')).value(col).mid(1); }

// The too-long message of a column, or "" when the value fits.
inline QString lengthError(int col, const QString &value)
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
inline constexpr const char *kFieldOfColumn[ListTab::ColCount] = {
    "OPDate",  "BookTerm", "BookNo", "TblName",  "CustName", "Tel", "BookCust", "CustTotal", "BookTime",
    "Contact", "SalesRep", "CFlag",  "CustMark", "Status",   "RNo", "AreaNo",   "AreaName",  "TblNo"};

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

inline QStringList rowCells(const data::Recordset &rs) { return RowReader(rs).cells(rs); }

// A booking time as the host types it becomes the stored "HH:mm"; anything else is refused, so
// the board never shows a time no clock has. The words say which half of the time is wrong.
inline QString bookTimeError(QString &time)
{
    app::TimeFault fault = app::TimeFault::None;
    if (const auto read = app::ReadTime(time, &fault)) {
        time = *read;
        return {};
    }
    switch (fault) {
    case app::TimeFault::Hour:
        return QStringLiteral("小時要在0-23之間");
    case app::TimeFault::Minute:
        return QStringLiteral("分鐘要在0-59之間");
    default:
        return QStringLiteral("訂位時間輸入四碼數字");
    }
}

// A date as stored ("YYYY/MM/DD") from a typed or shown text, "" when it is no date. A host
// types the month and day only ("12/20" or "1220"): the business date's year.
inline QString toStorage(const QString &text)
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

inline bool siteEdition() { return app::G().gsCustApp == QLatin1String("ZAVQ"); }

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

} // namespace rv::booking::list_detail
