#include "board/board_fit.h"

#include "widgets/grid.h"
#include "widgets/touch.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace rv::board {

namespace {

// The function buttons, in the order the board lays them out.
const char *const kFunctionButtons[] = {"cmdBook",    "cmdCancelBook", "cmdChangeTbl", "cmdQry",
                                        "cmdUpdate",  "cmdAsignTbl",   "cmdPrintA",    "cmdPrintList",
                                        "cmdToPOS01", "cmdJoinTbl",    "cmdSplitTbl"};
// The head's controls a host taps (the search strip's included).
const char *const kHeadControls[] = {"txtDate",   "txtTerm",    "txtSearch", "chkSearchCancelled",
                                     "cmdSearch", "cmdHistory", "cmdExit"};
constexpr int kAreaGrids = 4;

// The layout under root that holds w directly, or null.
QBoxLayout *holderOf(QLayout *root, QWidget *w)
{
    if (!root)
        return nullptr;
    if (root->indexOf(w) >= 0)
        return qobject_cast<QBoxLayout *>(root);
    for (int i = 0; i < root->count(); ++i)
        if (QLayout *sub = root->itemAt(i)->layout())
            if (QBoxLayout *found = holderOf(sub, w))
                return found;
    return nullptr;
}

class BoardFit final : public QObject {
public:
    explicit BoardFit(QMainWindow *form) : QObject(form), m_form(form)
    {
        setObjectName(QStringLiteral("boardFit"));
        form->installEventFilter(this);
        touchSizes();
        takeButtons();
        scrollSettings();
        // Laid out for the screen before the board first sizes itself to it.
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            fit();
        // Where no window manager maximises it, the board still takes no more than the screen.
        if (watched == m_form && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] {
                // A window sized by hand (resize, setGeometry) keeps its size.
                if (!m_form->testAttribute(Qt::WA_Resized)
                    || (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    widgets::FitOnScreen(m_form);
            });
        // A button shown or hidden later (the user's rights) takes or leaves its place.
        if (watched != m_form && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            && !m_fitQueued) {
            m_fitQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_fitQueued = false;
                fit();
            });
        }
        return false;
    }

private:
    template <class T>
    T *find(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }

    void touchSizes()
    {
        for (const char *name : kHeadControls)
            widgets::TouchTarget(find<QWidget>(name));
        if (auto *tabs = find<QTabWidget>("tabPage"))
            widgets::TouchTabs(tabs->tabBar());
        for (const char *name : kFunctionButtons)
            widgets::TouchTarget(find<QWidget>(name));
        // The search's result rows, which a host taps to go to a booking.
        if (auto *results = find<QTableWidget>("lstSearch")) {
            results->verticalHeader()->setMinimumSectionSize(widgets::TargetPx());
            results->verticalHeader()->setDefaultSectionSize(
                std::max(results->verticalHeader()->defaultSectionSize(), widgets::TargetPx()));
            widgets::TouchScrollBars(results);
        }
    }

    // The settings page is the tallest: on a short screen it scrolls rather than make the whole
    // board taller than the screen.
    void scrollSettings()
    {
        auto *tabs = find<QTabWidget>("tabPage");
        if (!tabs)
            return;
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            if (!page || page->objectName() != QLatin1String("tabSettings"))
                continue;
            const QString text = tabs->tabText(i);
            const bool visible = tabs->isTabVisible(i);
            const int current = tabs->currentIndex();
            tabs->removeTab(i);
            tabs->insertTab(i, widgets::ScrollWhenShort(page), text);
            tabs->setTabVisible(i, visible);
            tabs->setCurrentIndex(current);
            return;
        }
    }

    // The function buttons move from their one row into a grid of as many rows as they need.
    void takeButtons()
    {
        auto *first = find<QPushButton>(kFunctionButtons[0]);
        if (!first || !first->parentWidget())
            return;
        QBoxLayout *row = holderOf(first->parentWidget()->layout(), first);
        if (!row)
            return;
        for (const char *name : kFunctionButtons)
            if (auto *b = find<QPushButton>(name); b && row->indexOf(b) >= 0) {
                row->removeWidget(b);
                b->installEventFilter(this);
                m_buttons << b;
            }
        m_grid = new QGridLayout;
        m_grid->setSpacing(row->spacing());
        row->addLayout(m_grid, 1);
        m_row = row;
        // Flowed for the screen from the start: a first row as wide as all the buttons would be
        // the window's minimum before any fit.
        arrange(flowOf(std::max(1, widgets::ScreenRoom(m_form).width() - 40)));
    }

    // A button another part of the board adds to the row later joins the others in the grid:
    // those before the grid first, those after it last.
    void adoptButtons()
    {
        if (!m_row)
            return;
        const int gridAt = m_row->indexOf(m_grid);
        QList<QPushButton *> before, after;
        for (int i = 0; i < m_row->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(m_row->itemAt(i)->widget()))
                (i < gridAt ? before : after) << b;
        if (before.isEmpty() && after.isEmpty())
            return;
        for (QPushButton *b : before + after) {
            m_row->removeWidget(b);
            b->installEventFilter(this);
            widgets::TouchTarget(b);
        }
        // The board's own commands keep their places; added ones follow them.
        m_buttons = m_buttons + before + after;
        m_flow.clear(); // arranged anew
    }

    // The shown buttons in their order, as many to a row as their own widths allow: the count of
    // each row.
    QList<int> flowOf(int width) const
    {
        // The style's spacing where the layout leaves it to the style (-1), and a button never
        // narrower than its minimum (a fingertip's width).
        const int spacing = m_grid->spacing() >= 0 ? m_grid->spacing() : 6;
        QList<int> rows;
        int used = 0;
        for (QPushButton *b : std::as_const(m_buttons)) {
            if (b->isHidden())
                continue;
            b->ensurePolished(); // the style's own sizes, before the first show
            const int w = std::max(b->sizeHint().width(), b->minimumWidth()) + 2;
            if (rows.isEmpty() || used + spacing + w > width) {
                rows << 0;
                used = -spacing;
            }
            ++rows.last();
            used += spacing + w;
        }
        return rows;
    }

    void arrange(const QList<int> &flow)
    {
        if (!m_grid)
            return;
        for (QPushButton *b : std::as_const(m_buttons))
            m_grid->removeWidget(b);
        while (QLayoutItem *item = m_grid->takeAt(0)) {
            if (QLayout *l = item->layout()) {
                while (QLayoutItem *inner = l->takeAt(0))
                    delete inner;
            }
            delete item;
        }
        QList<QHBoxLayout *> rows;
        for (qsizetype r = 0; r < std::max<qsizetype>(1, flow.size()); ++r) {
            auto *h = new QHBoxLayout;
            h->setSpacing(m_grid->spacing());
            m_grid->addLayout(h, static_cast<int>(r), 0);
            rows << h;
        }
        qsizetype row = 0;
        int inRow = 0;
        for (QPushButton *b : std::as_const(m_buttons)) {
            if (b->isHidden()) {
                // A hidden one (no right to it yet) keeps its place in the order, should it be
                // shown: the rows are then flowed again.
                rows.at(row)->addWidget(b, 1);
                continue;
            }
            while (row + 1 < rows.size() && row < flow.size() && inRow >= flow.at(row)) {
                ++row;
                inRow = 0;
            }
            rows.at(row)->addWidget(b, 1);
            ++inRow;
        }
        m_flow = flow;
        // The row's cached minimum is the old arrangement's until told: the window would keep
        // the width of the longest row it ever had.
        m_grid->invalidate();
        if (m_row)
            m_row->invalidate();
    }

    void fit()
    {
        const QRect room = widgets::ScreenRoom(m_form);
        // The board fills the screen: its buttons are laid out for the screen, whatever size the
        // window has on its way there.
        const int width = room.width();
        // As few rows of buttons as hold them at their own widths, in their order.
        adoptButtons();
        if (m_grid) {
            const int margins = 40; // the board frame's and the button row's own
            int room = width - margins;
            const QList<int> before = m_flow;
            QList<int> flow = flowOf(room);
            if (flow != m_flow)
                arrange(flow);
            // The laid-out rows tell what the estimate missed (the style's spacing, a button's
            // own minimum): a row wider than the room flows again in less.
            for (int tries = 0; tries < 4; ++tries) {
                int over = 0;
                for (int r = 0; r < m_grid->rowCount(); ++r)
                    if (QLayoutItem *item = m_grid->itemAtPosition(r, 0); item && item->layout())
                        over = std::max(over, item->layout()->minimumSize().width() - room);
                if (over <= 0)
                    break;
                room = std::max(1, width - margins - over);
                const QList<int> tighter = flowOf(room);
                if (tighter == m_flow)
                    break;
                arrange(tighter);
                room = width - margins;
            }
            // A shown board that was wider for its old rows comes back inside the screen.
            // (A window sized by hand keeps its size; the board sizes itself to the screen.)
            if (m_flow != before && m_form->isVisible() && m_form->width() > width
                && (!m_form->testAttribute(Qt::WA_Resized) || m_form->property("rvFillsScreen").toBool()
                    || (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))))
                QTimer::singleShot(0, this, [this] {
                    if (m_form->layout())
                        m_form->layout()->invalidate();
                    widgets::FitOnScreen(m_form);
                });
        }
        // The head's title and date stand where the screen has the room for them (1024 and up).
        for (const char *name : {"lblHead_2", "lblHead_1"})
            if (auto *label = find<QLabel>(name); label && label->isHidden() == (room.width() >= 1024))
                label->setVisible(room.width() >= 1024);
        // Rows a finger hits, taller where the screen is: about twenty rows fill its height.
        const int rowPx = std::clamp(room.height() / 20, room.height() >= 768 ? widgets::kTouchTarget : 36, 56);
        for (int i = 0; i < kAreaGrids; ++i)
            if (auto *g = m_form->findChild<data::FlexGrid *>(QStringLiteral("fgListTbl_%1").arg(i))) {
                int twips = g->pxToTwipsY(rowPx);
                while (g->twipsToPxY(twips) < rowPx)
                    ++twips;
                if (g->RowHeightMin() != twips)
                    g->setRowHeightMin(twips);
            }
    }

    QMainWindow *m_form;
    QList<QPushButton *> m_buttons;
    QGridLayout *m_grid = nullptr;
    QBoxLayout *m_row = nullptr; // the buttons' row, which now holds the grid
    QList<int> m_flow; // the buttons of each row as arranged
    bool m_fitQueued = false;
};

} // namespace

void FitBoardToScreen(QMainWindow *form)
{
    if (form && !form->findChild<QObject *>(QStringLiteral("boardFit"), Qt::FindDirectChildrenOnly))
        new BoardFit(form);
}

} // namespace rv::board
