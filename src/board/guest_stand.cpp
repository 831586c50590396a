#include "board/guest_stand.h"

#include "app/message.h"
#include "app/shared_values.h"
#include "board/fm_rv.h"
#include "board/guest_marks.h"
#include "board/host_stand.h"
#include "board/pos_marks.h"
#include "board/waitlist_panel.h"
#include "data/connection.h"
#include "data/retry.h"
#include "guests/no_show.h"
#include "platform/clock.h"
#include "schema/guest_tables.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"
#include "widgets/window_helpers.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include <optional>

namespace rv::board {

namespace {

const QString kTitle = QStringLiteral("訊息視窗");

// What the form owns of the host stand.
class GuestStand final : public QObject {
public:
    GuestStand(FmRV &form, QBoxLayout &beside, QBoxLayout &buttons) : QObject(&form), m_form(form)
    {
        setObjectName(QStringLiteral("guestStand"));
        m_grids.count = FmRV::kAreaGrids;
        m_grids.grid = [&form](int i) -> data::FlexGrid & { return form.fgListTbl(i); };
        WaitlistPanel::Host host;
        host.date = [&form] { return form.boardDate(); };
        host.term = [&form] { return form.boardTerm(); };
        host.freeTables = [this] { return FreeTables(m_grids); };
        host.refreshBoard = [&form] { form.QryData(); };
        host.status = [&form](const QString &t) { data::DispElaMsg(form.elaMsg(), t, 0); };
        host.command = [&form](const QString &trail, const std::function<void()> &body, bool refresh) {
            form.runCommand(trail, body, refresh);
        };
        // The table finder's learned turn times, for the board's period and weekday.
        host.turn = [&form](int party) {
            return guests::LearnedTurns(form.hostStand().turnTimes(), form.boardTerm(), form.boardDate())(party);
        };
        m_panel = new WaitlistPanel(std::move(host), &form.vsElastic1());
        beside.addWidget(m_panel);
        QPushButton *toggle = m_panel->toggle();
        toggle->setMinimumHeight(app::TwipsToPixelsY(720));
        toggle->setToolTip(QStringLiteral("Alt+W"));
        buttons.addWidget(toggle, 1);
        // Folded at first: the area grids keep their width until the host opens the list.
        m_panel->setCollapsed(true);
        // Every refresh of the board: the marks and the list read again.
        connect(&form, &FmRV::bookingsChanged, this, &GuestStand::refreshed);
        auto *toList = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_W), &form);
        toList->setContext(Qt::WindowShortcut);
        // To the list when parties wait, else to its first field to put one on it.
        connect(toList, &QShortcut::activated, this, [this] {
            m_panel->setCollapsed(false);
            auto *list = m_panel->findChild<QListWidget *>(QStringLiteral("lstWait"));
            if (list && list->count() > 0) {
                list->setFocus();
                if (list->currentRow() < 0)
                    list->setCurrentRow(0);
            } else if (auto *name = m_panel->findChild<QLineEdit *>(QStringLiteral("txtWaitName"))) {
                name->setFocus();
            }
        });
    }
    WaitlistPanel *panel() const { return m_panel; }
    const GuestMarks &marks() const { return m_marks; }

private:
    void refreshed()
    {
        // A notice of another date or period comes through here too; the board shows its own.
        if (m_form.boardDate().isEmpty())
            return;
        // A database where start-up could not make the host stand's tables (a login without the
        // right) has the board without it, rather than an error at every refresh.
        if (!m_available) {
            m_available = schema::HasGuestTables(data::gCN());
            if (!*m_available) {
                m_panel->setCollapsed(true);
                m_panel->toggle()->hide();
            }
        }
        if (!*m_available)
            return;
        m_marks.refresh(m_grids);
        m_panel->reload();
    }
    FmRV &m_form;
    AreaGrids m_grids;
    GuestMarks m_marks;
    WaitlistPanel *m_panel = nullptr;
    std::optional<bool> m_available; // the host stand's tables are there (read once)
};

GuestStand *standOf(const FmRV &form)
{
    return form.findChild<GuestStand *>(QStringLiteral("guestStand"), Qt::FindDirectChildrenOnly);
}

} // namespace

void AttachGuestStand(FmRV &form, QBoxLayout &beside, QBoxLayout &buttons)
{
    if (!standOf(form))
        new GuestStand(form, beside, buttons);
}

WaitlistPanel *WaitlistPanelOf(const FmRV &form)
{
    const GuestStand *s = standOf(form);
    return s ? s->panel() : nullptr;
}

QString GuestStandText(const FmRV &form, int grid, int row)
{
    const GuestStand *s = standOf(form);
    if (!s || grid < 0 || grid >= FmRV::kAreaGrids)
        return QString();
    return GuestNoteText(s->marks().wordsFor(form.fgListTbl(grid), row));
}

void CmdNoShow(FmRV &form)
{
    form.runCommand(QStringLiteral("fmRV_cmdNoShow_Click"), [&] {
        auto &g = app::G();
        int gi = -1, r = -1;
        if (!form.currentTable(gi, r))
            return;
        const data::FlexGrid &grid = form.fgListTbl(gi);
        const QString bookNo = grid.TextMatrix(r, FmRV::ColBookNo);
        if (bookNo.isEmpty()) {
            g.gvMsg = QStringLiteral("未訂位");
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        const FmRV::BoardBooking shown = form.boardBooking(bookNo);
        g.gvMsg = QStringLiteral("要將 ") + shown.name + QStringLiteral(" 的訂位(")
                  + shown.tables.join(QLatin1Char(',')) + QStringLiteral(")記為未到嗎?");
        if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                   QStringLiteral("取消"))
            == 0)
            return;
        const QString date = form.boardDate();
        // The tables it frees lose their hand-over mark in the same transaction, as at a cancel.
        QList<TableMark> marks;
        guests::NoShowHooks hooks;
        hooks.freeing = [&](const QList<booking::TableRef> &tables) {
            marks = MarksFollow(date) ? LockTablesReadingMarks(data::gCN(), tables) : QList<TableMark>();
        };
        hooks.freed = [&] { FollowMarks(data::gCN(), marks, {}); };
        guests::NoShowOutcome result = guests::NoShowOutcome::Gone;
        try {
            result = guests::CloseAsNoShow(data::gCN(), bookNo, date, form.boardTerm(), platform::Clock::now(), hooks);
        } catch (const data::BusyError &) {
            app::frmMsg().SHOWMSG(data::BusyMessage());
            return;
        }
        if (result != guests::NoShowOutcome::Closed) {
            g.gvMsg = guests::NoShowMessage(result);
            app::frmMsg().SHOWMSG(g.gvMsg);
        }
    });
}

} // namespace rv::board
