/*
 * Lets the operator choose the board's business date, meal period and holiday flag, with a month
 * calendar as a second dialog. Both dialogs work in the same steps: prepare() resets and fills the
 * form, a modal loop runs, and answer() turns what the members then hold into the result. That
 * order matters, because each dialog is one instance reused for the whole run and still holds its
 * previous answer when it opens. The text of the date box is also the key of the stored holiday
 * flag, so the date must be in place before the flag is touched.
 */
#include "booking/date_picker_form.h"
#include "widgets/touch.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "booking/shown_tables.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "data/connection.h"
#include "widgets/grid.h"
#include "dialogs/picker.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rv::booking {
namespace {

const QString kSettingsApp = QString::fromLatin1(platform::settings::kBoardApp);
constexpr unsigned kLightYellow = 0x00C0FFFF;

// Starts from the application font, so the family stays the same and only size and weight differ.
QFont sizedFont(int points, bool bold = false)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Drops the time of day. Text that does not parse gives nullopt, which the callers turn into a
// fallback instead of working with an invalid date.
std::optional<QDate> dateOfText(const QString &storageText)
{
    const auto dt = app::ParseDate(storageText);
    if (!dt)
        return std::nullopt;
    return dt->date();
}

bool isWeekend(const QDate &d) { return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday; }

} // namespace

// Settings are filed under the base name of the running executable, so a renamed program reads and
// writes a separate set.
QString BoardSetting(const platform::settings::Setting &s, const QString &key)
{
    return platform::SettingsStore::get(s, {platform::ExeBaseName(), key});
}

void SaveBoardSetting(const platform::settings::Setting &s, const QString &value)
{
    // Hands over an empty key part, for settings that are stored once and not per date.
    SaveBoardSetting(s, QString(), value);
}

void SaveBoardSetting(const platform::settings::Setting &s, const QString &key, const QString &value)
{
    platform::SettingsStore::save(s, {platform::ExeBaseName(), key}, value);
}

void DeleteBoardSetting(const platform::settings::Setting &s, const QString &key)
{
    // The removal runs in an error trail marked Silent, whereas the saves above call the store
    // directly.
    app::RunTrail(
        QStringLiteral("DeleteSetting"),
        [&] {
            platform::SettingsStore::remove(s, {platform::ExeBaseName(), key});
        },
        app::Trail::Silent);
}

QString BoardSetting(const QString &key)
{
    return platform::SettingsStore::get(kSettingsApp, platform::ExeBaseName(), key);
}

void SaveBoardSetting(const QString &key, const QString &value)
{
    platform::SettingsStore::save(kSettingsApp, platform::ExeBaseName(), key, value);
}

void DeleteBoardSetting(const QString &key)
{
    app::RunTrail(QStringLiteral("DeleteSetting"), [&] {
        platform::SettingsStore::remove(kSettingsApp, platform::ExeBaseName(), key);
    }, app::Trail::Silent);
}

// The order by code is part of the contract: FmSelectTime::prepare() takes the first entry as the
// default period and the second as the one from 16:00 on, by position alone.
QList<QPair<QString, QString>> LoadPeriods()
{
    QList<QPair<QString, QString>> periods;
    data::Recordset rs = data::gCN().Open(QStringLiteral("Select Code , dscp From xxCode ")
                                          + QStringLiteral(" Where CodeType = 'RVTerm'")
                                          + QStringLiteral(" Order by Code "));
    for (; !rs.eof(); rs.moveNext())
        periods.append({rs.value(0), rs.value(1)});
    return periods;
}

// ---- frmFgDate -------------------------------------------------------------------------------

FrmFgDate::FrmFgDate(QWidget *parent)
    : QDialog(parent), m_title(new QLabel(this)), m_prev(new QToolButton(this)),
      m_next(new QToolButton(this)), m_lblDate(new QLabel(this)), m_grid(new data::FlexGrid(this)),
      m_exit(new QPushButton(QStringLiteral("離開"), this))
{
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setFont(sizedFont(20, true));
    m_title->setAlignment(Qt::AlignCenter);
    m_prev->setObjectName(QStringLiteral("imgPrev"));
    m_next->setObjectName(QStringLiteral("imgNext"));
    m_prev->setText(QStringLiteral("◀"));
    m_next->setText(QStringLiteral("▶"));
    for (QToolButton *b : {m_prev, m_next}) {
        b->setFixedSize(app::TwipsToPixelsX(900), app::TwipsToPixelsX(720));
        b->setFont(sizedFont(20, true));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    connect(m_prev, &QToolButton::clicked, this, &FrmFgDate::prevMonth);
    connect(m_next, &QToolButton::clicked, this, &FrmFgDate::nextMonth);

    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_lblDate->setFont(sizedFont(14, true));
    m_lblDate->setAlignment(Qt::AlignCenter);

    m_grid->setObjectName(QStringLiteral("fgCal"));
    // One head row and six week rows, the most a month can need: 31 days starting on a Saturday
    // take 6 + 31 = 37 cells, more than five weeks hold.
    m_grid->setRows(7);
    m_grid->setCols(7);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    m_grid->setSelectionMode(data::FlexGrid::Selection::Free);
    for (int c = 0; c < 7; ++c)
        m_grid->setColAlignment(c, data::FlexGrid::Align::Centre);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFrameStyle(QFrame::NoFrame);
    m_grid->setFont(sizedFont(16, true));
    m_grid->headView()->setFont(sizedFont(14, true));
    m_grid->setFixedSize(app::TwipsToPixelsX(kGridWidth), app::TwipsToPixelsX(kGridHeight));
    // Works from the cell under the mouse, not from the grid's current cell, which drawMonth() has
    // already placed on a day.
    connect(m_grid, &data::FlexGrid::Click, this, [this] { clickCell(m_grid->MouseRow(), m_grid->MouseCol()); });

    m_exit->setObjectName(QStringLiteral("cmdExit"));
    m_exit->setFont(sizedFont(16, true));
    // An auto-default button can become the dialog's default in Qt, and Enter would then leave the
    // calendar from another widget.
    m_exit->setAutoDefault(false);
    m_exit->setFixedSize(app::TwipsToPixelsX(1500), app::TwipsToPixelsX(700));
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    app::EnterPressesButtons(this);

    auto *head = new QHBoxLayout;
    head->addWidget(m_prev);
    head->addWidget(m_title, 1);
    head->addWidget(m_next);
    auto *foot = new QHBoxLayout;
    foot->addWidget(m_lblDate, 1);
    foot->addWidget(m_exit);
    auto *root = new QVBoxLayout(this);
    const int m = app::TwipsToPixelsX(120);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(app::TwipsToPixelsX(90));
    root->addLayout(head);
    root->addWidget(m_grid, 0, Qt::AlignHCenter);
    root->addLayout(foot);
    // Has to come after the layouts are filled, since the size hint is computed from them.
    setFixedSize(sizeHint());
}

QString FrmFgDate::shownMonth() const { return m_grid->Tag(); }
QString FrmFgDate::dateText() const { return m_lblDate->text(); }
QString FrmFgDate::title() const { return m_title->text(); }

// Rebuilds the whole grid from d: the days are written from the column of the 1st onwards, then
// the rows are sized and d's own cell is made current. The label and the grid's tag set here are
// what the month buttons and clickCell() read later, so they must agree with the cells.
void FrmFgDate::drawMonth(const QDate &d)
{
    m_lblDate->setText(d.toString(QStringLiteral("yyyy/MM/dd")));
    const QDate first(d.year(), d.month(), 1);
    const int n = d.daysInMonth();
    // Qt counts Monday as 1 and Sunday as 7, so the remainder by 7 puts Sunday in column 0 and
    // leaves Saturday in column 6.
    const int firstCol = first.dayOfWeek() % 7;   // Sunday = 0

    m_grid->Clear();
    static const char *const heads[] = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
    for (int c = 0; c < 7; ++c)
        m_grid->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
    // Year and month without the day: clickCell() appends the clicked day to this tag to form the
    // full date.
    m_grid->setTag(first.toString(QStringLiteral("yyyy/MM")));

    int row = 1;
    int col = firstCol;
    for (int day = 1; day <= n; ++day) {
        m_grid->setTextMatrix(row, col, QString::number(day));
        // The row does not advance after the last day. May 2025 starts in column 4 and its 31st
        // falls on the Saturday of row 5; without the check row would end at 6 and the month would
        // be laid out for six weeks.
        if (++col == 7 && day < n) {
            col = 0;
            ++row;
        }
    }
    // Must be set before sizeRows(), which divides the height by it. A month of four rows, such as
    // February 2026, still gets the five-row layout with a blank last row.
    m_sixRows = row == 6;
    m_title->setText(QString::number(d.year()) + QStringLiteral("年 ") + QString::number(d.month())
                     + QStringLiteral("月"));
    sizeRows();
    // Zero-based cell number counted from the first Sunday column. For 15 March 2025 firstCol is
    // 6, so pos is 6 + 15 - 1 = 20, which gives column 20 % 7 = 6 and row 1 + 20 / 7 = 3.
    const int pos = firstCol + d.day() - 1;
    m_grid->setCol(pos % 7);
    m_grid->setRow(1 + pos / 7);
    // The grid's setRow marks the whole row; the calendar shows the one day.
    m_grid->setCurrentCell(1 + pos / 7, pos % 7);
    // From now on prepare() without a start date leaves this month standing.
    m_drawn = true;
}

void FrmFgDate::sizeRows()
{
    // Heights and widths in twips, shared out of the grid's own size.
    const int heightTw = m_grid->pxToTwipsY(m_grid->height());
    // The head keeps its fixed height and the weeks share the rest: of 4950 twips 4500 remain,
    // giving 900 for each of five rows or 750 for each of six.
    m_grid->setRowHeight(0, kHeadHeight);
    const int share = (heightTw - kHeadHeight) / (m_sixRows ? 6 : 5);
    // Row 6 gets a height in the five-row case too. It then lies below the visible area, and with
    // the scroll bars off it cannot be reached.
    for (int r = 1; r <= 6; ++r)
        m_grid->setRowHeight(r, share);
    const int colWidth = m_grid->pxToTwipsX(m_grid->width()) / 7;
    for (int c = 0; c < 7; ++c)
        m_grid->setColWidth(c, colWidth);
}

// Can run before the first drawMonth(); m_sixRows is false then, so the five-row layout applies
// until a month is drawn.
void FrmFgDate::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    sizeRows();
}

// The label is the only record of the date being shown, so paging starts from it. addMonths()
// shortens the day where needed: 31 March goes back to the last day of February, and paging
// forward again gives that day in March, not the 31st.
void FrmFgDate::prevMonth()
{
    if (const auto d = QDate::fromString(m_lblDate->text(), QStringLiteral("yyyy/MM/dd")); d.isValid())
        drawMonth(d.addMonths(-1));
}

// Same rule as prevMonth(): 31 January leads to 28 or 29 February.
void FrmFgDate::nextMonth()
{
    if (const auto d = QDate::fromString(m_lblDate->text(), QStringLiteral("yyyy/MM/dd")); d.isValid())
        drawMonth(d.addMonths(1));
}

// Clicks on the week-day heads, outside the cells or on a blank cell are ignored and the calendar
// stays open; a blank cell is recognised by its text not being a number.
void FrmFgDate::clickCell(int row, int col)
{
    if (row < 1 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return;
    bool isDay = false;
    const int day = m_grid->TextMatrix(row, col).toInt(&isDay);
    if (!isDay)
        return;
    // The day is padded to two digits because answer() parses with a fixed yyyy/MM/dd pattern: tag
    // 2025/03 and cell 5 give 2025/03/05.
    m_lblDate->setText(shownMonth() + QLatin1Char('/') + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')));
    // Set before accept(), since a filled m_chosen is what tells answer() that a day was picked.
    m_chosen = m_lblDate->text();
    accept();
}

void FrmFgDate::prepare(const std::optional<QString> &pvDate)
{
    // Without this, closing the calendar by the exit button would return the day picked at an
    // earlier opening.
    m_chosen.clear();
    if (pvDate) {
        const auto d = dateOfText(*pvDate);
        // Text that is not a date falls back to today, even when another month was drawn before.
        drawMonth(d ? *d : platform::Clock::today());
    } else if (!m_drawn) {
        drawMonth(platform::Clock::today());
    }
    app::CenterForm(this);
}

// Returns false without a pick and leaves m_picked alone, so DATEPICKED() still gives the earlier
// date after a cancel. Callers must check the result first.
bool FrmFgDate::answer()
{
    if (m_chosen.isEmpty())
        return false;
    m_picked = QDate::fromString(m_chosen, QStringLiteral("yyyy/MM/dd"));
    return m_picked.isValid();
}

// The modal loop's own return code is not used; success depends on m_chosen through answer().
bool FrmFgDate::PickDate(const std::optional<QString> &pvDate)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("frmFgDate_PickDate"), [&] {
        prepare(pvDate);
        app::ExecAbove(this);
        ok = answer();
    });
    return ok;
}

// ---- fmSelectTime ----------------------------------------------------------------------------

FmSelectTime::FmSelectTime(QWidget *parent)
    : QDialog(parent), m_txtDate(new QLineEdit(this)), m_txtTerm(new QLineEdit(this)),
      m_chkHoliday(new QCheckBox(QStringLiteral("假日"), this)),
      m_ok(new QPushButton(QStringLiteral("確認"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("fmSelectTime"));
    setWindowTitle(QStringLiteral("選擇時段"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(sizedFont(16, true));

    m_txtDate->setObjectName(QStringLiteral("txtDate"));
    m_txtTerm->setObjectName(QStringLiteral("txtTerm"));
    m_chkHoliday->setObjectName(QStringLiteral("chkHoliday"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_txtDate->setAlignment(Qt::AlignCenter);
    m_txtTerm->setAlignment(Qt::AlignCenter);
    // Read-only because the name shown must stay paired with m_termCode, and the period list sets
    // the two together.
    m_txtTerm->setReadOnly(true);
    for (QLineEdit *e : {m_txtDate, m_txtTerm}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, app::VbColor(kLightYellow));
        e->setPalette(p);
        e->setFixedHeight(app::TwipsToPixelsX(600));
        e->setToolTip(QStringLiteral("連按兩下或按F4選取"));
        // The boxes have no signal for double-clicks or the opening keys, so eventFilter() catches
        // these events before the box handles them.
        e->installEventFilter(this);
    }
    // Each opening starts in the date box, whatever was used last: a date typed at once is kept.
    installEventFilter(this);
    m_chkHoliday->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }")
                                    .arg(app::TwipsToPixelsX(330)));
    widgets::TouchTarget(m_chkHoliday);
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setFixedSize(app::TwipsToPixelsX(1500), app::TwipsToPixelsX(700));
    }
    // Enter in either box confirms, as a host at the start of service expects; Esc cancels.
    m_ok->setDefault(true);
    // toggled fires for changes made by code as well as by the operator, which is why setHoliday()
    // blocks it.
    connect(m_chkHoliday, &QCheckBox::toggled, this, &FmSelectTime::holidayChanged);
    connect(m_ok, &QPushButton::clicked, this, &FmSelectTime::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *lblDate = new QLabel(QStringLiteral("日期"), this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    auto *lblTerm = new QLabel(QStringLiteral("時段"), this);
    lblTerm->setObjectName(QStringLiteral("lblTerm"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(app::TwipsToPixelsX(150));
    grid->setVerticalSpacing(app::TwipsToPixelsX(150));
    grid->addWidget(lblDate, 0, 0);
    grid->addWidget(m_txtDate, 0, 1);
    grid->addWidget(lblTerm, 1, 0);
    grid->addWidget(m_txtTerm, 1, 1);
    grid->addWidget(m_chkHoliday, 2, 1);
    grid->setColumnMinimumWidth(1, app::TwipsToPixelsX(2800));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto *root = new QVBoxLayout(this);
    const int m = app::TwipsToPixelsX(300);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(app::TwipsToPixelsX(300));
    root->addLayout(grid);
    root->addLayout(buttons);
    setFixedSize(sizeHint());
    app::EnterPressesButtons(this);
}

// Watches the dialog itself for the Show event and the two boxes for keys, double-clicks and
// focus. Events that open a list are consumed by returning true; the rest, including Show and
// FocusIn, go on to their normal handling.
bool FmSelectTime::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Show) {
        m_txtDate->setFocus(Qt::OtherFocusReason);
        m_txtDate->selectAll();
    }
    if (event->type() == QEvent::KeyPress && (watched == m_txtDate || watched == m_txtTerm)) {
        // The keys of a drop-down list open the calendar or the period list, as the double-click does;
        // on the period box, which takes no typing, Space does too.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keeps the three modifiers that matter, so an extra flag such as the keypad one does not
        // stop a match. Shift+F4 still differs from F4 and opens nothing.
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        const bool opens = (key->key() == Qt::Key_F4 && !mods)
                           || (key->key() == Qt::Key_Down && mods == Qt::AltModifier)
                           || (watched == m_txtTerm && key->key() == Qt::Key_Space && !mods);
        if (opens) {
            if (watched == m_txtDate)
                dateDoubleClicked();
            else
                termDoubleClicked();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_txtDate || watched == m_txtTerm)) {
        if (watched == m_txtDate)
            dateDoubleClicked();
        else if (watched == m_txtTerm)
            termDoubleClicked();
        // Consumed, so the line edit does not also select the word under the double-click.
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == m_txtDate)
        QMetaObject::invokeMethod(m_txtDate, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// Blocking the signal stops setChecked() from reaching holidayChanged() through toggled; the
// direct call then runs it exactly once, whether or not the tick changed.
void FmSelectTime::setHoliday(bool ticked)
{
    // The rules store the flag even when the box already shows it, so the key always matches.
    const QSignalBlocker block(m_chkHoliday);
    m_chkHoliday->setChecked(ticked);
    holidayChanged(ticked);
}

// Stores Y for a holiday and removes the key otherwise, so an absent key means an ordinary day.
// The key is the date as displayed, the same text prepare() looks up. With no date there is
// nothing to file the flag under.
void FmSelectTime::holidayChanged(bool ticked)
{
    const QString key = m_txtDate->text();
    if (key.isEmpty())
        return;
    if (ticked)
        SaveBoardSetting(platform::settings::HolidayFlag, key, QStringLiteral("Y"));
    else
        DeleteBoardSetting(platform::settings::HolidayFlag, key);
}

// Fills the form with proposals, later steps overriding earlier ones: stored flag, then weekend;
// first period, then the one for the hour. It returns true when no dialog is needed.
bool FmSelectTime::prepare(bool pvEnterToday)
{
    // The instance is reused, so a confirmation left from the last opening would make a cancel
    // look like an OK.
    m_confirmed = false;
    // Comes before setHoliday(), which takes its key from this box.
    m_txtDate->setText(app::DBDateDisp(app::G().gsOPDate));
    setHoliday(BoardSetting(platform::settings::HolidayFlag, m_txtDate->text()) == QLatin1String("Y"));

    const auto periods = LoadPeriods();
    if (!periods.isEmpty()) {
        m_termCode = periods.first().first;
        m_txtTerm->setText(periods.first().second);
    } else {
        // With no periods defined both code and name are empty, and okClicked() refuses until one
        // is picked.
        m_termCode.clear();
        m_txtTerm->clear();
    }
    if (!m_txtDate->text().isEmpty()) {
        // A weekend day is ticked whatever was stored, so a tick the operator removed from it
        // returns at the next opening. Weekdays keep their stored flag.
        if (const auto d = dateOfText(app::DBDateSave(m_txtDate->text())); d && isWeekend(*d))
            setHoliday(true);
    }
    // The period the hour suggests, as the automatic mode takes it, is also what the dialog
    // proposes: Enter at dinner time keeps the host in dinner.
    if (platform::Clock::now().time().hour() >= 16 && periods.size() >= 2) {
        // The switch is at 16:00: at 15:59 the first period stands, at 16:00 the second replaces
        // it. With a single period defined the first stays.
        m_termCode = periods.at(1).first;
        m_txtTerm->setText(periods.at(1).second);
    }
    // Confirms on the operator's behalf, so answer() delivers the proposals exactly as filled in
    // above.
    if (pvEnterToday) {
        m_confirmed = true;
        return true;
    }
    app::CenterForm(this);
    return false;
}

// The out-arguments are written after the check only, which keeps them unchanged on cancel. The
// date leaves in storage form, not as displayed.
bool FmSelectTime::answer(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday) const
{
    if (!m_confirmed)
        return false;
    pvDate = app::DBDateSave(m_txtDate->text());
    pvTerm = m_termCode;
    pvTermName = m_txtTerm->text();
    pbHoliday = m_chkHoliday->isChecked();
    return true;
}

bool FmSelectTime::ShowForm(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday,
                            bool pvEnterToday)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("fmSelectTime_ShowForm"), [&] {
        // The modal loop is skipped when prepare() has already confirmed; answer() reads the
        // members the same way in both cases.
        if (!prepare(pvEnterToday))
            app::ExecAbove(this);
        ok = answer(pvDate, pvTerm, pvTermName, pbHoliday);
    });
    return ok;
}

// Opens the calendar without a start date, so it shows the month it showed last and not the one in
// the box. The steps after it work on whatever date the box holds, also when the calendar was
// cancelled; just an empty box ends here.
void FmSelectTime::dateDoubleClicked()
{
    app::RunTrail(QStringLiteral("fmSelectTime_txtDate_DblClick"), [&] {
        if (frmFgDate().PickDate())
            m_txtDate->setText(app::DBDateDisp(frmFgDate().DATEPICKED()));
        if (m_txtDate->text().isEmpty())
            return;
        // Replaces the tick with the result of IsHolidayDate() and stores it under the new date,
        // so the box must be updated first.
        setHoliday(IsHolidayDate(app::DBDateSave(m_txtDate->text())));
        SaveBoardSetting(platform::settings::BookDate, app::DBDateSave(m_txtDate->text()));
    });
}

void FmSelectTime::termDoubleClicked()
{
    app::RunTrail(QStringLiteral("fmSelectTime_txtTerm_DblClick"), [&] {
        data::Recordset rs = data::gCN().Open(QStringLiteral("Select Code , Dscp From xxCode ")
                                              + QStringLiteral(" Where CodeType = 'RVTerm'")
                                              + QStringLiteral(" Order by code "));
        auto &picker = dialogs::frmPickF2();
        // The current code is passed in with the list. Leaving the picker without a choice clears
        // code and name together, and OK is then refused until a period is chosen.
        if (picker.PickRST(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"), m_termCode)) {
            m_termCode = picker.PickCode();
            m_txtTerm->setText(picker.PickDscp());
        } else {
            m_termCode.clear();
            m_txtTerm->clear();
        }
        // Saved after both branches, so a cleared period is stored as well.
        SaveBoardSetting(platform::settings::BookTerm, m_txtTerm->text());
        SaveBoardSetting(platform::settings::BookTermCode, m_termCode);
    });
}

void FmSelectTime::okClicked()
{
    app::RunTrail(QStringLiteral("fmSelectTime_cmdOK_Click"), [&] {
        // Tests the converted date, not the raw text, because that is the value answer() hands
        // out.
        if (app::DBDateSave(m_txtDate->text()).isEmpty()) {
            app::frmMsg().SHOWMSG(QStringLiteral("請選擇一個日期"));
            return;
        }
        if (m_txtTerm->text().isEmpty()) {
            app::frmMsg().SHOWMSG(QStringLiteral("請選擇一個時段"));
            return;
        }
        // Must precede accept(): once the loop ends, answer() looks at this flag and not at the
        // dialog's result code.
        m_confirmed = true;
        accept();
    });
}

// Needs a running QApplication, as the dialogs are widgets. The statics are built on the first
// call; a further call registers the same instances again.
void InstallBookingDialogs()
{
    // One instance of each for the whole run: frmFgDate remembers the month it showed last.
    static auto *fgDate = new FrmFgDate;
    static auto *selectTime = new FmSelectTime;
    app::DialogRegistry::install<IFrmFgDate>(fgDate);
    app::DialogRegistry::install<IFmSelectTime>(selectTime);
    static auto *seat = new FmSeat;
    app::DialogRegistry::install<IFmSeat>(seat);
    static auto *seatZavq = new FmSeatZAVQ;
    app::DialogRegistry::install<IFmSeatZAVQ>(seatZavq);
}

} // namespace rv::booking
