/*
 * Shows the proposed tables for many bookings at once and writes those the host keeps marked.
 * load() has to run first: it fills m_rows, m_take and the grid in step, so entry i of both lists
 * stands at grid row i + 1. Clicks and Space both go through toggle(), which changes a mark and
 * its tick together. accept() then hands each marked row to place(), which answers with an empty
 * string or the reason for the refusal.
 */
#include "booking/assign_all_form.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/retry.h"
#include "finder/combinations.h"
#include "platform/clock.h"
#include "widgets/grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rv::booking {

namespace {

constexpr int kTouch = 40;
const QString kTick = QStringLiteral("✓");

} // namespace

AssignAllForm::AssignAllForm(const QString &date, const QString &term, bool holiday, QWidget *parent)
    : QDialog(parent), m_date(date), m_term(term), m_holiday(holiday)
{
    setObjectName(QStringLiteral("frmAssignAll"));
    setWindowTitle(QStringLiteral("全部排桌"));
    resize(700, 460);
    auto *v = new QVBoxLayout(this);
    auto *head = new QLabel(QStringLiteral("建議的桌位（人多的先排）：點選或按空白鍵採用／不採用，按確定排入"), this);
    head->setWordWrap(true);
    v->addWidget(head);
    m_grid = new data::FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("fgAssign"));
    m_grid->setFormatString(QStringLiteral("採用|訂單編號|訂位名稱|人數|時間|建議桌位"));
    m_grid->setRowHeightMin(600); // twips: a finger's row
    m_grid->installEventFilter(this);
    connect(m_grid, &data::FlexGrid::Click, this, [this] { toggle(m_grid->Row()); });
    v->addWidget(m_grid, 1);
    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblAssignMsg"));
    m_msg->setWordWrap(true);
    v->addWidget(m_msg);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {ok, cancel}) {
        b->setMinimumSize(110, kTouch);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // one and write bookings.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(ok, &QPushButton::clicked, this, &AssignAllForm::accept);
    connect(cancel, &QPushButton::clicked, this, &AssignAllForm::reject);
    v->addLayout(buttons);
}

bool AssignAllForm::load()
{
    bool any = false;
    app::RunTrail(QStringLiteral("frmAssignAll_Load"), [&] {
        auto &cn = data::gCN();
        finder::Request base;
        base.date = m_date;
        base.term = m_term;
        const finder::TurnTimes turns = finder::TurnTimes::Load(cn, platform::Clock::today());
        m_rows = finder::AssignAll(base, finder::ReadUnplaced(cn, m_date, m_term),
                                   finder::ReadFloor(cn, m_date, m_holiday), finder::LoadCombos(cn), turns);
        m_take.clear();
        // The header, row 0, stays; a second load() starts from an empty list instead of
        // appending.
        m_grid->setRows(1);
        for (const finder::Placement &p : m_rows) {
            // A row without a proposal starts unmarked and shows p.reason in its last column.
            m_take << bool(p.proposal);
            m_grid->AddItem((p.proposal ? kTick : QString()) + QLatin1Char('\t') + p.booking.bookNo + QLatin1Char('\t')
                            + p.booking.name + QLatin1Char('\t') + QString::number(p.booking.party) + QLatin1Char('\t')
                            + p.booking.time + QLatin1Char('\t') + (p.proposal ? p.proposal->text() : p.reason));
        }
        m_grid->AutoSize(0, ColCount - 1);
        any = !m_rows.isEmpty();
        m_msg->setText(any ? QString() : QStringLiteral("沒有可以帶入的訂位資料"));
    });
    return any;
}

void AssignAllForm::toggle(int row)
{
    const int i = row - 1;
    // The header gives -1 and row 3 gives entry 2. Rows without a proposal must stay unmarked,
    // since place() dereferences the proposal of each marked row.
    if (i < 0 || i >= m_rows.size() || !m_rows.at(i).proposal)
        return;
    m_take[i] = !m_take.at(i);
    m_grid->setTextMatrix(row, ColTake, m_take.at(i) ? kTick : QString());
}

bool AssignAllForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggle(m_grid->Row());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString AssignAllForm::place(const finder::Placement &p)
{
    auto &cn = data::gCN();
    const finder::Proposal &prop = *p.proposal;
    QList<TableRef> tables;
    for (const finder::FloorTable &t : prop.tables)
        tables << TableRef{t.areaNo, t.tblNo, t.tblName, t.areaName};
    enum class Result { Done, Taken, Gone };
    QString takenName;
    // A conflict can make this run again, so each attempt opens its own transaction and reads
    // everything afresh.
    const Result r = data::RunRetried(cn, [&] {
        data::Transaction tx(cn, QStringLiteral("排桌"));
        LockBooking(cn, p.booking.bookNo);
        // Read under the booking's lock, because the proposal dates from load(): since then the
        // booking may have been deleted, moved to another date or period, or given a table. No row
        // means Gone.
        auto rows = cn.Open(QStringLiteral("Select * From TblBook Where BookNo = ") + app::SQLStr(p.booking.bookNo)
                            + QStringLiteral(" And ") + DayIs(QStringLiteral("OPDate"), m_date)
                            + QStringLiteral(" And BookTerm = ") + app::SQLStr(m_term) + QStringLiteral(" And ")
                            + finder::NoTableYet());
        if (rows.eof())
            return Result::Gone;
        const TblBookRecord model = ReadTblBook(rows);
        LockTables(cn, tables);
        // Checked after LockTables() and before the first write, so one taken table refuses the
        // whole party: with A05 free and A06 taken, neither is written.
        for (const TableRef &t : tables)
            if (!cn.Open(OtherBookingsOnTable(p.booking.bookNo, t.tblName, m_date, m_term)).eof()) {
                takenName = t.tblName;
                return Result::Taken;
            }
        const TableRef &first = tables.first();
        // The existing row takes the first table and the loop inserts a row for each further one:
        // A05, A06 and A07 need this statement and two inserts. model was read before it, so
        // RowOnTable() has to set the table columns itself.
        cn.Execute(PlaceBooking(p.booking.bookNo, first.areaNo, first.tblNo, first.tblName, first.areaName));
        // A party at joined tables has one row per table, as joining on the board writes it.
        for (qsizetype i = 1; i < tables.size(); ++i) {
            TblBookRecord extra = RowOnTable(model, tables.at(i));
            extra.UserID = app::G().gsUserID;
            // A false return has to become an exception here, so that control leaves before the
            // commit and the party is not stored with only some of its tables.
            if (!ADD_TblBook(extra, cn))
                throw app::RvError(0, QStringLiteral("ADD_TblBook"));
        }
        tx.commit();
        return Result::Done;
    });
    switch (r) {
    case Result::Done:
        return {};
    case Result::Taken:
        return QStringLiteral("%1 已被其他訂位使用").arg(takenName);
    case Result::Gone:
        break;
    }
    return QStringLiteral("此訂位已排桌或已刪除");
}

void AssignAllForm::accept()
{
    QStringList refused;
    int placed = 0;
    app::RunTrail(QStringLiteral("frmAssignAll_OK"), [&] {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (!m_take.at(i))
                continue;
            const QString why = place(m_rows.at(i));
            if (why.isEmpty()) {
                ++placed;
                // Unmarked once written, so another 確定 does not place it again; a refused row
                // keeps its mark and is tried again.
                m_take[i] = false;
                m_grid->setTextMatrix(static_cast<int>(i) + 1, ColTake, QStringLiteral("已排"));
            } else {
                refused << m_rows.at(i).booking.bookNo + QStringLiteral("：") + why;
            }
        }
    });
    // Adds up over several presses while the dialog stays open: 3 placed, then 1 more, makes
    // placedCount() 4, while the message counts the current press alone.
    m_placed += placed;
    if (refused.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_msg->setText(QStringLiteral("已排 %1 筆；未能排入：").arg(placed) + refused.join(QStringLiteral("；")));
}

} // namespace rv::booking
