/*
 * Runs the table-change dialog: it collects the guest count and up to sixteen new table names for
 * one booking, and leaves the checks and the database write to ChangeTables. Each opening goes
 * through prepare(), which stores the booking number, date and period and refills the boxes; taps,
 * keys and the free-table list then only edit those boxes. cmdOK_Click() packs them into a request
 * and closes the dialog when ChangeTables returns true. setBookedParty() has to come before
 * prepare(), which uses the party up, and one installed dialog object serves every opening, so
 * what belongs to a booking must be reset there.
 */
#include "board/change_tbl_form.h"
#include "widgets/touch.h"
#include "booking/free_tables.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "dialogs/keypad.h"
#include "dialogs/picker.h"
#include "app/error_trail.h"
#include "widgets/window_helpers.h"
#include "widgets/status_panel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace rv::board {
namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

} // namespace

FmChangeTbl::FmChangeTbl(QWidget *parent)
    : QDialog(parent), m_txtTblList(new QLineEdit(this)), m_txtCustCnt(new QLineEdit(this)),
      m_cmdOK(new QPushButton(QStringLiteral("確定"), this)), m_cmdCancel(new QPushButton(QStringLiteral("取消"), this)),
      m_elaMsg(new data::ElasticPanel(this))
{
    setObjectName(QStringLiteral("fmChangeTbl"));
    setWindowTitle(QStringLiteral("換桌"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() + 2);

    m_txtTblList->setObjectName(QStringLiteral("txtTblList"));
    m_txtCustCnt->setObjectName(QStringLiteral("txtCustCnt"));
    // The keypad's answer in custCntTapped() is cut to this same limit.
    m_txtCustCnt->setMaxLength(4);
    m_txtCustCnt->setFixedWidth(app::TwipsToPixelsX(900));
    for (QLineEdit *e : {m_txtTblList, m_txtCustCnt}) {
        e->setFont(big);
        app::UseEntryKeys(e);
        widgets::TouchTarget(e);
    }
    // The filter sees the count box for taps only; the new-table boxes below are filtered for
    // taps, keys and loss of focus.
    m_txtCustCnt->installEventFilter(this);

    auto *head = new QGridLayout;
    head->addWidget(caption(QStringLiteral("桌名"), this), 0, 0);
    head->addWidget(m_txtTblList, 0, 1, 1, 3);
    head->addWidget(caption(QStringLiteral("人數"), this), 1, 0);
    head->addWidget(m_txtCustCnt, 1, 1);
    head->setColumnStretch(3, 1);

    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(app::TwipsToPixelsX(120));
    for (int i = 0; i < kNewTables; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("txtNewTbl_%1").arg(i));
        e->setFont(big);
        e->setMaxLength(10);
        e->setMinimumWidth(app::TwipsToPixelsX(1200));
        widgets::TouchTarget(e);
        e->installEventFilter(this);
        m_txtNewTbl[static_cast<size_t>(i)] = e;
        // Four boxes to a row: box 5 lands in row 1, column 1, counted from 0.
        boxes->addWidget(e, i / 4, i % 4);
    }

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {m_cmdOK, m_cmdCancel}) {
        b->setFont(big);
        b->setMinimumSize(app::TwipsToPixelsX(1300), app::TwipsToPixelsY(600));
        widgets::TouchTarget(b);
    }
    connect(m_cmdOK, &QPushButton::clicked, this, &FmChangeTbl::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addSpacing(app::TwipsToPixelsX(240));
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);

    auto *v = new QVBoxLayout(this);
    v->addLayout(head);
    v->addSpacing(app::TwipsToPixelsY(120));
    v->addWidget(caption(QStringLiteral("要轉入的桌子"), this));
    v->addLayout(boxes);
    v->addSpacing(app::TwipsToPixelsY(120));
    v->addLayout(buttons);
    // The status line: what another workstation did meanwhile to the booking or the typed tables.
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setFont(big);
    m_elaMsg->setMinimumHeight(app::TwipsToPixelsY(420));
    v->addWidget(m_elaMsg);
    // The layout keeps the window at its size hint, so the operator cannot resize it.
    v->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: the list, the count, the sixteen boxes row by row, then the buttons.
    setTabOrder(m_txtTblList, m_txtCustCnt);
    QWidget *previous = m_txtCustCnt;
    for (QLineEdit *e : m_txtNewTbl) {
        setTabOrder(previous, e);
        previous = e;
    }
    setTabOrder(previous, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);
}

// Loads one booking into the dialog without showing it. The caption of the status line and both
// count fields are reset here, otherwise a notice or a substituted party from the booking before
// would carry over.
void FmChangeTbl::prepare(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                          const QString &pvDate, const QString &pvTerm)
{
    m_bookNo = pvBookNo;
    m_date = pvDate;
    m_term = pvTerm;
    app::ClearInputs(this);
    m_elaMsg->setCaption(QString());
    m_txtTblList->setText(pvTblList);
    // A party not yet seated has no count of its own: the host sees the party booked.
    const QString party = std::exchange(m_bookedParty, QString()).trimmed();
    // Text that is not a number converts to 0 as well, so it counts as no count, just like blank
    // or "0".
    const bool noCount = pvCustCnt.trimmed().isEmpty() || pvCustCnt.trimmed().toDouble() == 0;
    m_countGiven.clear();
    m_countShown.clear();
    if (noCount && !party.isEmpty() && party.toDouble() > 0) {
        // Count "0" with party "6" shows 6 and remembers "0" as given and "6" as shown;
        // cmdOK_Click() then sends "0" if the box still reads 6. With count "4" both fields stay
        // empty and the 4 is sent as it stands.
        m_countGiven = pvCustCnt;
        m_countShown = party;
        m_txtCustCnt->setText(party);
    } else {
        m_txtCustCnt->setText(pvCustCnt);
    }
    app::SetEditColors(this);
    placeBelow();
}

void FmChangeTbl::ShowForm(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                           const QString &pvDate, const QString &pvTerm)
{
    app::RunTrail(QStringLiteral("fmChangeTbl_ShowForm"), [&] {
        prepare(pvTblList, pvBookNo, pvCustCnt, pvDate, pvTerm);
        app::ExecAbove(this);
    });
}

// An empty text is ignored, so the last notice stays until another one replaces it or prepare()
// clears the line.
void FmChangeTbl::setNotice(const QString &text)
{
    if (!text.isEmpty())
        m_elaMsg->setCaption(text);
}

// Names come in box order and a name typed twice appears twice.
QStringList FmChangeTbl::typedTables() const
{
    QStringList out;
    for (const QLineEdit *e : m_txtNewTbl)
        if (const QString name = e->text().trimmed().toUpper(); !name.isEmpty())
            out << name;
    return out;
}

void FmChangeTbl::placeBelow()
{
    // Centred across, at the foot of the screen: the board's tables above stay in sight.
    app::CenterForm(this);
    const QRect room = widgets::ScreenRoom(this);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: with rows 0 to 799 and
    // a frame 300 high, y is 500 and the frame ends on row 799. Only y changes; x() keeps the
    // centring done just before.
    move(x(), room.bottom() + 1 - frameGeometry().height());
    widgets::FitOnScreen(this);
}

void FmChangeTbl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placed again once the event loop runs, because the title bar and border may not be part of
    // frameGeometry() until the window is on screen.
    QMetaObject::invokeMethod(this, [this] { placeBelow(); }, Qt::QueuedConnection);
    m_txtCustCnt->setFocus(Qt::OtherFocusReason);
    // With the count selected, the first digit typed replaces it.
    m_txtCustCnt->selectAll();
}

// Sends the boxes as typed, blanks and repeats included, since ChangeTables trims and filters
// them. The count is compared with the shown party as text: for a party of "6", "6" goes back to
// the given count, while "06" or "7" is sent as the host's own.
void FmChangeTbl::cmdOK_Click()
{
    ChangeTblRequest r;
    r.bookNo = m_bookNo;
    r.date = m_date;
    r.term = m_term;
    r.custCnt = m_txtCustCnt->text();
    // The party shown in place of no count is no count the host gave: the booking keeps its own.
    if (!m_countShown.isEmpty() && r.custCnt.trimmed() == m_countShown)
        r.custCnt = m_countGiven;
    for (QLineEdit *e : m_txtNewTbl)
        r.newTbl << e->text();
    if (ChangeTables(r))
        accept();
}

// Gives -1 for an object that is not a new-table box, the count box included; eventFilter() relies
// on this to tell the two apart.
int FmChangeTbl::newTblIndex(const QObject *box) const
{
    for (int i = 0; i < kNewTables; ++i)
        if (m_txtNewTbl[static_cast<size_t>(i)] == box)
            return i;
    return -1;
}

void FmChangeTbl::pickFreeTable(int i)
{
    app::RunTrail(QStringLiteral("fmChangeTbl_txtNewTbl_Click"), [&] {
        // Box i is left out of the exclusions, so the table it already names does not rule itself
        // out.
        QStringList typed;
        for (int j = 0; j < kNewTables; ++j)
            if (j != i)
                typed << m_txtNewTbl[static_cast<size_t>(j)]->text().trimmed().toUpper();
        QList<QStringList> rows;
        for (const booking::FreeTable &t : booking::FreeTables(data::gCN(), m_date, m_term, typed))
            rows << QStringList{t.tblName, booking::SeatsText(t.seats)};
        QLineEdit *box = m_txtNewTbl[static_cast<size_t>(i)];
        if (rows.isEmpty()) {
            m_elaMsg->setCaption(QStringLiteral("此時段沒有空桌"));
            return;
        }
        data::Recordset free({QStringLiteral("TblName"), QStringLiteral("Seat")}, rows);
        dialogs::IFrmPickF2 &pick = dialogs::frmPickF2();
        if (!pick.PickRST(free, QStringLiteral("空桌"), QStringLiteral("座位"), box->text()))
            return;
        // Stored trimmed and upper-cased, the form typedTables() reports. After box 15 the focus
        // index stays at 15, as min(16, 15) gives 15.
        box->setText(pick.PickCode().trimmed().toUpper());
        // On to the next box, so that several tables are tapped one after another.
        m_txtNewTbl[static_cast<size_t>(std::min(i + 1, kNewTables - 1))]->setFocus(Qt::OtherFocusReason);
    });
}

// Cancelling the keypad leaves the count as it was.
void FmChangeTbl::custCntTapped()
{
    QString value;
    if (dialogs::frmNumKey().ShowInput2(value, QStringLiteral("人數"), m_txtCustCnt->text()))
        m_txtCustCnt->setText(value.left(m_txtCustCnt->maxLength()));
}

// Tap detection comes first and never consumes the event, so the line edit still places its
// cursor. The key rules after it apply to new-table boxes only, and true is returned just for the
// keys handled there.
bool FmChangeTbl::eventFilter(QObject *watched, QEvent *event)
{
    // A tap (press and release on one box) picks: the count on the keypad, a new table from
    // the free ones.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_pressed = watched;
    // Qt delivers the release to the widget that was pressed even when the pointer has left it, so
    // the rectangle test is what drops a tap that slid off. The exchange also forgets the press,
    // whichever widget gets the release.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && std::exchange(m_pressed, nullptr) == watched
        && static_cast<QWidget *>(watched)->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        const int tapped = newTblIndex(watched);
        // The picker and keypad open from the event loop, after the line edit has finished with
        // the release, instead of inside this filter. The dialog may have closed by then, hence
        // the visibility test.
        if (watched == m_txtCustCnt || tapped >= 0)
            QTimer::singleShot(0, this, [this, tapped] {
                if (!isVisible())
                    return;
                if (tapped >= 0)
                    pickFreeTable(tapped);
                else
                    custCntTapped();
            });
    }
    const int i = newTblIndex(watched);
    if (i < 0)
        return QDialog::eventFilter(watched, event);
    QLineEdit *box = m_txtNewTbl[static_cast<size_t>(i)];
    bool handled = false;
    app::RunTrail(QStringLiteral("fmChangeTbl_txtNewTbl_Validate"), [&] {
        if (event->type() == QEvent::FocusOut) {
            box->setText(box->text().toUpper());
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool blank = box->text().trimmed().isEmpty();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter never types; it moves on to the next box, or to "確定" after the last name.
                if (!blank && i + 1 < kNewTables)
                    m_txtNewTbl[static_cast<size_t>(i + 1)]->setFocus(Qt::TabFocusReason);
                else
                    m_cmdOK->setFocus(Qt::TabFocusReason);
                // Consumed, so that Enter does not travel on to QDialog, which could click its
                // default button. From box 3 with a name the focus goes to box 4; from box 15, or
                // a blank box, to the OK button.
                handled = true;
            } else if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && blank) {
                // Leaving a blank box forward means the list is complete. A mouse click still
                // reaches whichever box or button it was aimed at.
                m_cmdOK->setFocus(Qt::TabFocusReason);
                // Consumed, or Qt's own Tab handling would move the focus once more. Tab in a
                // filled box, and Shift+Tab, keep the normal tab order.
                handled = true;
            }
        }
    });
    return handled;
}

// The dialog is built on the first call and later calls register the same object again. It is a
// widget, so QApplication must exist before this runs.
void InstallBoardDialogs()
{
    static FmChangeTbl *changeTbl = new FmChangeTbl;
    app::DialogRegistry::install<IFmChangeTbl>(changeTbl);
}

} // namespace rv::board
