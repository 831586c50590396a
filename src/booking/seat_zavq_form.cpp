/*
 * Runs a booking entry dialog in which the telephone number doubles as the member number in table
 * cust. ShowForm takes one SeatValues in and out: the form is prepared from it, run above the
 * other windows, and answered back into it. openLayout and answerLayout carry the fields peculiar
 * to this layout, the reason boxes, the kind options and the remark. Leaving the telephone box
 * looks the member up and fills in the name, while confirmLayout checks the number again and may
 * insert a new cust row. The database work goes through the shared connection data::gCN().
 */
#include "booking/seat_zavq_form.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "data/connection.h"
#include "widgets/status_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace rv::booking {
namespace {

// Runs parallel to kReasonTags: index i names the caption, the stored letter and the box
// m_chkCFlag[i], so a change of order must be made in both arrays.
const QString kReasonCaptions[FmSeatZAVQ::kReasons] = {QStringLiteral("生日"), QStringLiteral("週年"),
                                                       QStringLiteral("兒童椅")};
// The ticked letters are joined into one string, "BC" for the first and third box, and found again
// by a substring search. Each tag must therefore be distinct from the others.
const QString kReasonTags[FmSeatZAVQ::kReasons] = {QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("C")};
// These captions are also the stored values: answerLayout saves the button's text and openLayout
// compares against it. After a change of wording, bookings saved with the old one open with no
// kind selected.
const QString kKindCaptions[FmSeatZAVQ::kKinds] = {QStringLiteral("VIP"), QStringLiteral("指定"),
                                                   QStringLiteral("其它"), QStringLiteral("一般訂位")};

// Cust.CustNo varchar(20): a longer telephone number can be no member number.
constexpr int kCustNoSize = 20;

// A number read back from the database as the operator reads it ("1200", "0.9").
QString figure(const QString &text) { return QString::number(text.trimmed().toDouble(), 'g', 15); }

// The number is matched exactly as passed, so both callers trim it first.
data::Recordset memberRow(const QString &tel)
{
    return data::gCN().Open(QStringLiteral("Select * from cust where custno = ") + app::SQLStr(tel));
}

bool fitsCustNo(const QString &tel)
{
    // A varchar length on SQL Server counts bytes of the code page, not characters. Eleven Chinese
    // characters take 22 bytes in a double-byte code page and do not fit 20, though a count of
    // characters would pass them.
    const auto unit = data::gCN().dialect().isSqlServer() ? app::TextUnit::CodePageBytes
                                                           : app::TextUnit::Characters;
    return app::TextLength(tel.trimmed(), unit) <= kCustNoSize;
}

} // namespace

bool MemberExists(const QString &tel) { return !memberRow(tel.trimmed()).eof(); }

MemberLookup LookupMember(const QString &tel)
{
    const QString t = tel.trimmed();
    MemberLookup m;
    data::Recordset rs = memberRow(t);
    if (rs.eof())
        return m;
    m.found = true;
    m.name = rs.value(QStringLiteral("CustName"));
    // Name and telephone are listed even when blank; the lines after them appear only when the
    // field holds something.
    m.lines << QStringLiteral("會員姓名:") + m.name << QStringLiteral("電 話:") + rs.value(QStringLiteral("Tel1"));
    if (const QString dept = rs.value(QStringLiteral("Dept")); !dept.isEmpty())
        m.lines << dept;
    if (const QString title = rs.value(QStringLiteral("Title")); !title.isEmpty())
        m.lines << QStringLiteral("職 稱:") + title;
    if (const QString bno = rs.value(QStringLiteral("BNo")); !bno.isEmpty())
        m.lines << QStringLiteral("統 編:") + bno;
    // Any balance other than zero is shown, a negative one too, whereas the discount rate below
    // must be above zero.
    if (const double points = rs.value(QStringLiteral("TPoint")).toDouble(); points != 0)
        m.lines << QStringLiteral("累積點數:") + figure(rs.value(QStringLiteral("TPoint")));
    if (const double rate = rs.value(QStringLiteral("DiscRate")).toDouble(); rate > 0)
        m.lines << QStringLiteral("折扣率:") + figure(rs.value(QStringLiteral("DiscRate")));

    data::Recordset visits = data::gCN().Open(QStringLiteral("Select Count(*) as CountCheck, Sum(CheckAmt) as SumCheck ")
                                              + QStringLiteral(" From OCHECK ") + QStringLiteral(" Where VIPNo = ")
                                              + app::SQLStr(t));
    // Count and Sum without grouping give one row even when no check matches, with Sum null. The
    // count, not eof(), therefore decides whether there are visits to show.
    if (!visits.eof() && visits.value(QStringLiteral("CountCheck")).toDouble() > 0) {
        m.lines << QStringLiteral("來店次數: ") + figure(visits.value(QStringLiteral("CountCheck")))
                << QStringLiteral("本店消費: ") + figure(visits.value(QStringLiteral("SumCheck")));
    }
    return m;
}

FmSeatZAVQ::FmSeatZAVQ(QWidget *parent)
    : SeatFormBase(QStringLiteral("fmSeat_ZAVQ"), parent), m_kinds(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("訂位登錄_ZAVQ"));
    // This layout has no special-note box and no phrase menu; the note keeps nothing here.
    m_txtCustMark->hide();
    for (QPushButton *b : std::as_const(m_menu))
        b->hide();

    auto *reasons = new QHBoxLayout;
    reasons->setSpacing(app::TwipsToPixelsX(360));
    for (int i = 0; i < kReasons; ++i) {
        m_chkCFlag[i] = new QCheckBox(kReasonCaptions[i], this);
        m_chkCFlag[i]->setObjectName(QStringLiteral("chkCFlag_%1").arg(i));
        useFlagKeys(m_chkCFlag[i]);
        reasons->addWidget(m_chkCFlag[i]);
    }
    reasons->addStretch(1);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(app::TwipsToPixelsX(360));
    for (int i = 0; i < kKinds; ++i) {
        m_optCustMark[i] = new QRadioButton(kKindCaptions[i], this);
        m_optCustMark[i]->setObjectName(QStringLiteral("optCustMark_%1").arg(i));
        useFlagKeys(m_optCustMark[i]);
        // The group makes the four options exclusive and lets answerLayout ask for the checked one
        // without a loop.
        m_kinds->addButton(m_optCustMark[i], i);
        kinds->addWidget(m_optCustMark[i]);
    }
    kinds->addStretch(1);

    FieldGrid fields(this);
    fields.wide(QStringLiteral("桌名"), m_txtTblList);
    fields.wide(QStringLiteral("聯絡電話"), m_txtTel);
    fields.wide(QStringLiteral("訂位名稱(客戶)"), m_txtCustName);
    fields.pair(QStringLiteral("人數"), m_txtCustCnt, QStringLiteral("訂位時間"), m_txtBookTime);
    fields.wide(QStringLiteral("聯絡人"), m_txtContact);
    fields.pair(QStringLiteral("接洽人員"), m_txtSalesRep, QStringLiteral("訂金備註"), m_txtPAmtNote);
    fields.wide(QStringLiteral("特殊事項"), m_txtRemark);
    fields.wide(reasons);
    fields.wide(kinds);

    // The table name box is left out of this tab chain, which starts at the telephone number.
    QList<QWidget *> order = {m_txtTel, m_txtCustName, m_txtCustCnt, m_txtBookTime, m_txtContact,
                              m_txtSalesRep, m_txtPAmtNote, m_txtRemark};
    for (QCheckBox *c : m_chkCFlag)
        order << c;
    for (QRadioButton *o : m_optCustMark)
        order << o;
    order << m_chkTFlag << m_chkJFlag << m_cmdOK << m_cmdCancel;
    // setTabOrder links just two widgets, so the chain is built pair by pair from front to back:
    // 19 widgets take 18 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    finishLayout(fields.layout(), nullptr);
}

void FmSeatZAVQ::setTblList(const QString &tables) { m_txtTblList->setText(tables); }

bool FmSeatZAVQ::ShowForm(SeatValues &values)
{
    prepare(values);
    app::ExecAbove(this);
    return answer(values);
}

void FmSeatZAVQ::openLayout(const SeatValues &v)
{
    for (int i = 0; i < kReasons; ++i)
        m_chkCFlag[i]->setChecked(v.pvCFlag.contains(kReasonTags[i]));
    // No option is selected when the kind matches none of them.
    m_kinds->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so a kind left from an earlier
    // booking would stay selected if exclusivity were still on here.
    for (int i = 0; i < kKinds; ++i)
        m_optCustMark[i]->setChecked(kKindCaptions[i] == v.pvCustMark);
    // Exclusive again, so that the operator can select one kind at most.
    m_kinds->setExclusive(true);
    m_txtRemark->setText(v.pvRemark);
    m_txtCustMark->clear();
}

void FmSeatZAVQ::answerLayout(SeatValues &v) const
{
    v.pvBookCust = QString::number(app::LeadingInteger(m_txtCustCnt->text()));
    v.pvRemark = m_txtRemark->text().trimmed();
    // Emptied first because the loop appends; otherwise an unchanged "B" would come back as "BB".
    v.pvCFlag.clear();
    for (int i = 0; i < kReasons; ++i)
        if (m_chkCFlag[i]->isChecked())
            v.pvCFlag += kReasonTags[i];
    // With no option selected pvCustMark keeps its incoming value, so a kind that matches none of
    // the captions survives an edit.
    if (const QAbstractButton *kind = m_kinds->checkedButton())
        v.pvCustMark = kind->text();
}

void FmSeatZAVQ::otherFieldLeft(QLineEdit *field)
{
    if (field == m_txtTel)
        telLeft();
}

void FmSeatZAVQ::telLeft()
{
    const QString t = m_txtTel->text().trimmed();
    if (t.isEmpty())
        return;
    app::RunTrail(trailName("txtTel_LostFocus"), [&] {
        const MemberLookup m = LookupMember(t);
        if (!m.found) {
            data::DispElaMsg(statusLine(), QStringLiteral("卡號") + t + QStringLiteral("查不到此客戶資料"));
            return;
        }
        // Replaces whatever name was typed. For an unknown number the lambda has returned above
        // and the typed name stays.
        m_txtCustName->setText(m.name);
        app::frmSure().SHOWMSG(m.lines.join(QStringLiteral("\r\n")), QStringLiteral("訊息視窗"), QStringLiteral("N"));
    });
}

bool FmSeatZAVQ::confirmLayout()
{
    // A booking without a telephone number has no member to look for or to register; nor has a
    // number longer than a member number can be.
    const QString t = m_txtTel->text().trimmed();
    if (t.isEmpty() || !fitsCustNo(t))
        return true;
    // Set to true only where a path has succeeded, so an exception inside the lambda leaves it
    // false.
    bool confirmed = false;
    app::RunTrail(trailName("cmdOK_Click"), [&] {
        if (MemberExists(t)) {
            confirmed = true;
            return;
        }
        // An answer of 0 declines the registration, not the booking: no row is inserted and the
        // form is still confirmed.
        if (app::frmSure().SHOWMSG(QStringLiteral("是否要新增會員資料?"), QStringLiteral("訊息視窗"), QStringLiteral("Y"))
            == 0) {
            confirmed = true;
            return;
        }
        try {
            // The telephone number is stored twice, as member number and as tel1. The file date is
            // the database's own expression for the current time, so it is appended unquoted.
            data::gCN().Execute(QStringLiteral("insert into cust ( custno , custname ,tel1 , filedate ) values  (")
                                + app::SQLStr(t) + QLatin1Char(',') + app::SQLStr(m_txtCustName->text())
                                + QLatin1Char(',') + app::SQLStr(t) + QLatin1Char(',')
                                + data::gCN().dialect().nowSQL + QLatin1Char(')'));
        } catch (...) {
            // Registered meanwhile on another workstation: the member is there, as asked.
            if (!MemberExists(t))
                throw;
        }
        confirmed = true;
    });
    return confirmed;
}

} // namespace rv::booking
