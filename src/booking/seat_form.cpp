/*
 * Runs the modal booking dialog: a shared base creates the boxes, buttons, status line and paged
 * name phrases, and a derived form places them and handles its own extra values. ShowForm() passes
 * one set of values through prepare(), the modal loop and answer(), which writes the boxes back
 * and returns the confirmed flag. A derived constructor has to call finishLayout() before the
 * first prepare(), because sizing needs the scroll area made there. Paging the phrases reads
 * xxCODE again and shares its up and down targets between the paging methods. Free functions at
 * the top convert and check the guest, time and count texts.
 */
#include "booking/seat_form.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "data/connection.h"
#include "widgets/status_panel.h"
#include "widgets/touch.h"
#include "dialogs/keypad.h"
#include "booking/seat_form_detail.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


namespace rv::booking {

using namespace seat_detail;

// Matches each comma-separated item by its first two characters and reads the count from index 3
// on, so the separator at index 2 is skipped without being checked. Items that match no caption
// are left out, and when a caption appears twice the later count wins.
GuestBreakdown ParseBreakdown(const QString &remark)
{
    GuestBreakdown b;
    // Index i picks both the caption and the part it fills, so this order must match kCaptions,
    // here and in BuildBreakdown().
    QString *parts[3] = {&b.adults, &b.children, &b.seniors};
    for (const QString &raw : remark.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        for (int i = 0; i < 3; ++i)
            if (item.left(2) == kCaptions[i])
                *parts[i] = numberText(numericValue(item.mid(3)));
    }
    return b;
}

// The inverse of ParseBreakdown(): caption, dash, count, joined by commas. Counts that are empty
// or zero are left out, so 4 adults, 2 children and no seniors give two items, and three empty
// counts give an empty remark.
QString BuildBreakdown(const GuestBreakdown &b)
{
    const QString *parts[3] = {&b.adults, &b.children, &b.seniors};
    QStringList items;
    for (int i = 0; i < 3; ++i)
        if (numericValue(*parts[i]) > 0)
            items << kCaptions[i] + QLatin1Char('-') + *parts[i];
    return items.join(QLatin1Char(','));
}

QString TimeFieldError(const QString &text)
{
    // Whatever is wrong, the host is told the one form that is right.
    app::TimeFault fault = app::TimeFault::None;
    // ReadTime() has to run first, as it fills the fault that the right-hand side tests. An empty
    // box counts as no error, so a booking time may be left out as far as this check goes.
    return app::ReadTime(text, &fault) || fault == app::TimeFault::Empty ? QString() : kTimeWanted;
}

// Gives the digits only, so a time read as "18:30" becomes "1830". Text that is not a time gives
// an empty string, which callers use as their test for "no valid time".
QString TypedTime(const QString &text) { return app::ReadTime(text).value_or(QString()).remove(QLatin1Char(':')); }

// Returns the message to show, or an empty string when the count is acceptable. An empty box is
// acceptable; 999 passes and 1000 gets the limit message.
QString CountFieldError(const QString &text)
{
    const QString t = app::TrimTyped(text);
    if (t.isEmpty())
        return {};
    long long n = 0;
    if (app::ReadCount(t, n))
        return n > 999 ? QStringLiteral("人數不可超過999") : QString();
    // Digits too many for any number are a count past the limit all the same.
    const bool digits = std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Reached only when ReadCount() refused the text: plain digits here mean a number too long to
    // hold, and anything else is not a number.
    return digits ? QStringLiteral("人數不可超過999") : QStringLiteral("一定要是數字");
}

// The boxes are made in the initialiser list through addField(), which appends to m_fields. The
// class must therefore declare m_fields ahead of them, since members are initialised in
// declaration order.
SeatFormBase::SeatFormBase(const QString &formName, QWidget *parent)
    : QDialog(parent), m_formName(formName), m_txtTblList(addField(QStringLiteral("txtTblList"))),
      m_txtCustName(addField(QStringLiteral("txtCustName"))), m_txtCustCnt(addField(QStringLiteral("txtCustCnt"))),
      m_txtBookTime(addField(QStringLiteral("txtBookTime"))), m_txtTel(addField(QStringLiteral("txtTel"))),
      m_txtContact(addField(QStringLiteral("txtContact"))), m_txtSalesRep(addField(QStringLiteral("txtSalesRep"))),
      m_txtPAmtNote(addField(QStringLiteral("txtPAmtNote"))), m_txtCustMark(addField(QStringLiteral("txtCustMark"))),
      m_txtRemark(addField(QStringLiteral("txtRemark"))),
      m_txtCust{addField(QStringLiteral("txtCust1")), addField(QStringLiteral("txtCust2")),
                addField(QStringLiteral("txtCust3"))},
      m_txtSeatTime(addField(QStringLiteral("txtSeatTime"))), m_txtVIPNo(addField(QStringLiteral("txtVIPNo"))),
      m_chkTFlag(new QCheckBox(this)), m_chkJFlag(new QCheckBox(this)),
      m_cmdOK(new QPushButton(QStringLiteral("確定"), this)), m_cmdCancel(new QPushButton(QStringLiteral("取消"), this)),
      m_cmdHistory(new QPushButton(QStringLiteral("歷程"), this)),
      m_cmdMenuUP(new QPushButton(QStringLiteral("▲ 上頁"), this)),
      m_cmdMenuDown(new QPushButton(QStringLiteral("▼ 下頁"), this)), m_elaMsg(new data::ElasticPanel(this))
{
    setObjectName(formName);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(sizedFont(15, true));

    const int fieldHeight = app::TwipsToPixelsY(600);
    m_txtTblList->setFocusPolicy(Qt::NoFocus);   // written by the caller, never edited here
    for (QLineEdit *e : std::as_const(m_fields)) {
        e->setFixedHeight(fieldHeight);
        // The name box and the table list go without the entry keys but still get the form's event
        // filter.
        if (e != m_txtCustName && e != m_txtTblList)
            app::UseEntryKeys(e);
        // Installed last, so the field checks see a key before the entry keys move the focus.
        e->installEventFilter(this);
    }
    m_txtCustCnt->setAlignment(Qt::AlignCenter);
    m_txtBookTime->setAlignment(Qt::AlignCenter);
    m_txtBookTime->setToolTip(QStringLiteral("連按兩下開啟數字鍵盤"));   // a tap opens it as well
    m_txtSeatTime->setToolTip(m_txtBookTime->toolTip());

    // Fields neither layout shows; they carry their values through unchanged.
    for (QWidget *w : std::initializer_list<QWidget *>{m_txtCust[0], m_txtCust[1], m_txtCust[2], m_txtSeatTime,
                                                        m_txtVIPNo})
        w->hide();

    m_chkTFlag->setObjectName(QStringLiteral("chkTFlag"));
    m_chkJFlag->setObjectName(QStringLiteral("chkJFlag"));
    for (QCheckBox *c : {m_chkTFlag, m_chkJFlag})
        useFlagKeys(c);

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {m_cmdOK, m_cmdCancel}) {
        // Push buttons in a QDialog are auto-default, so Enter in a line edit could click one of
        // them instead of moving to the next field.
        b->setAutoDefault(false);
        b->setFont(sizedFont(18, true));
        b->setFixedSize(app::TwipsToPixelsX(1800), app::TwipsToPixelsY(900));
    }
    connect(m_cmdOK, &QPushButton::clicked, this, &SeatFormBase::okClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &SeatFormBase::cancelClicked);
    // Out of the fields' Enter/Tab flow: a look aside, reached by a tap or Alt+H.
    m_cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    m_cmdHistory->setAutoDefault(false);
    m_cmdHistory->setFocusPolicy(Qt::NoFocus);
    m_cmdHistory->setFont(sizedFont(14, false));
    m_cmdHistory->setFixedWidth(app::TwipsToPixelsX(1800));
    // Stays hidden until prepare() is given a booking number.
    m_cmdHistory->hide();
    connect(m_cmdHistory, &QPushButton::clicked, this, &SeatFormBase::historyClicked);
    // Ctrl+Enter confirms from any field: what is left empty needs no walk through.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                  QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))}) {
        // The keypad's Enter is registered both with and without the keypad modifier, so either
        // form of the key event matches.
        auto *confirmKey = new QShortcut(k, this);
        // The shortcut calls okClicked() directly and not through the button, so it has to check
        // for itself that the button could be pressed.
        connect(confirmKey, &QShortcut::activated, this, [this] {
            if (m_cmdOK->isEnabled() && m_cmdOK->isVisible())
                okClicked();
        });
    }
    // A time is four digits: the fourth moves on to the next field, as Enter would.
    connect(m_txtBookTime, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Moves on only when the text reads as a time and the cursor stands at its end, so
        // correcting a digit in the middle keeps the focus here. textEdited is not emitted by
        // setText(), so loading a booking in prepare() never triggers this.
        if (TypedTime(text).isEmpty() || m_txtBookTime->cursorPosition() != text.size() || !m_txtBookTime->hasFocus())
            return;
        app::EnterToTab(m_txtBookTime, Qt::Key_Return);
        QWidget *next = QApplication::focusWidget();
        // Remembers where the automatic step landed, or null when the focus did not leave the box.
        // prepare() clears it for the next booking.
        m_movedOnTo = next != m_txtBookTime ? next : nullptr;
    });
    auto *historyKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_H), this);
    // The shortcut works whether or not the button is visible, so a new booking without a number
    // has to be turned away here.
    connect(historyKey, &QShortcut::activated, this, [this] {
        if (!m_bookNo.isEmpty())
            historyClicked();
    });

    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setFixedHeight(app::TwipsToPixelsY(480));
    m_elaMsg->setFont(sizedFont(14, true));

    // The name's column holds 40 characters: the box counts down its last ten at its right end,
    // and a key it can no longer take is said on the status line rather than lost in silence.
    auto *nameRoom = new QLabel(m_txtCustName);
    nameRoom->setObjectName(QStringLiteral("lblCustNameRoom"));
    nameRoom->setFont(sizedFont(11, false));
    // The label lies on top of the line edit; clicks on it must still reach the box and place the
    // cursor.
    nameRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *roomRow = new QHBoxLayout(m_txtCustName);
    roomRow->setContentsMargins(0, 0, app::TwipsToPixelsX(90), 0);
    roomRow->addStretch(1);
    roomRow->addWidget(nameRoom);
    nameRoom->hide();
    // Refreshes the countdown from the box's current limit. With a limit of 40, a name of 29
    // characters leaves 11 and shows nothing, 30 shows that 10 are left, and 40 shows the "full"
    // text in red. Without a limit the label stays hidden.
    const auto showRoom = [this, nameRoom] {
        app::TextUnit unit = app::TextUnit::Characters;
        const int limit = app::TextLimit(m_txtCustName, &unit);
        const qsizetype left = limit - app::TextLength(m_txtCustName->text(), unit);
        const bool near = limit > 0 && left <= 10;
        const QString full = QStringLiteral("已滿%1字").arg(limit);
        nameRoom->setText(left > 0 ? QStringLiteral("剩%1字").arg(left) : full);
        QPalette colours = nameRoom->palette();
        colours.setColor(QPalette::WindowText, left > 0 ? QColor(Qt::darkGray) : QColor(Qt::red));
        nameRoom->setPalette(colours);
        // Sized for the "full" text whatever is shown, so the label does not change width while it
        // counts down.
        nameRoom->setFixedWidth(nameRoom->fontMetrics().horizontalAdvance(full) + 4);
        nameRoom->setVisible(near);
        // Reserves the label's width inside the box so typed text does not run beneath it, and
        // gives the room back once the label hides.
        m_txtCustName->setTextMargins(0, 0, near ? nameRoom->width() + app::TwipsToPixelsX(180) : 0, 0);
    };
    // textChanged also fires for setText(), so the countdown is right after prepare() loads a name
    // or menuItemClicked() adds a phrase.
    connect(m_txtCustName, &QLineEdit::textChanged, this, showRoom);
    connect(m_txtCustName, &QLineEdit::inputRejected, this, [this] {
        app::TextUnit unit = app::TextUnit::Characters;
        const int limit = app::TextLimit(m_txtCustName, &unit);
        // The message speaks of characters, so it would give a wrong number for a limit counted in
        // bytes.
        if (limit > 0 && unit == app::TextUnit::Characters)
            data::DispElaMsg(*m_elaMsg, QStringLiteral("內容過長,最多%1個字").arg(limit));
    });

    // The name phrase buttons exist in both layouts; only the standard one places and fills them.
    const QSize itemSize(app::TwipsToPixelsX(1950), app::TwipsToPixelsY(660));
    // Button numbers run from 1, as in the object names and menuItemClicked(), while m_menu is
    // indexed from 0.
    for (int i = 1; i <= kMenuItems; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdMenuItem_%1").arg(i));
        b->setAutoDefault(false);
        // A tap on a phrase must not take the keyboard focus out of the fields.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(sizedFont(14));
        // Its full size where the screen has room, narrower (never below a fingertip's target)
        // where it has not.
        b->setMinimumSize(2 * widgets::kTouchTarget, itemSize.height());
        b->setMaximumSize(itemSize);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A hidden button keeps its place, so a phrase always sits on the same spot.
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { menuItemClicked(i); });
        m_menu.append(b);
    }
    m_cmdMenuUP->setObjectName(QStringLiteral("cmdMenuUP"));
    m_cmdMenuDown->setObjectName(QStringLiteral("cmdMenuDown"));
    for (QPushButton *b : {m_cmdMenuUP, m_cmdMenuDown}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(app::TwipsToPixelsX(1500), app::TwipsToPixelsY(1300));
        QSizePolicy keep = b->sizePolicy();
        // The paging buttons keep their place as well: when "up" is hidden on page 1, "down" does
        // not slide into its spot.
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
        b->hide();
    }
    connect(m_cmdMenuUP, &QPushButton::clicked, this, &SeatFormBase::menuUpClicked);
    connect(m_cmdMenuDown, &QPushButton::clicked, this, &SeatFormBase::menuDownClicked);
}

// Builds the name errors are logged under, such as "fmSeat_ShowForm", so a derived form's trail
// carries its own form name.
QString SeatFormBase::trailName(const char *procedure) const
{
    return m_formName + QLatin1Char('_') + QLatin1String(procedure);
}

// Enlarges the tick box for touch and sends the control's keys through the same event filter as
// the fields. The class name becomes the style sheet's selector, as in "QCheckBox::indicator", and
// the single arg() call fills both %1 places.
void SeatFormBase::useFlagKeys(QWidget *control)
{
    const QString indicator = QStringLiteral("::indicator { width: %1px; height: %1px; }")
                                  .arg(app::TwipsToPixelsX(360));
    control->setStyleSheet(QLatin1String(control->metaObject()->className()) + indicator);
    control->setMinimumHeight(app::TwipsToPixelsY(600));
    control->installEventFilter(this);
}

// Captions go in columns 0 and 2, boxes in 1 and 3, and only the box columns stretch. The grid is
// created without a parent; it gets its owner when finishLayout() adds it to the body's layout.
SeatFormBase::FieldGrid::FieldGrid(SeatFormBase *form) : m_form(form), m_grid(new QGridLayout)
{
    m_grid->setHorizontalSpacing(app::TwipsToPixelsX(120));
    m_grid->setVerticalSpacing(app::TwipsToPixelsY(90));
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
    m_grid->setColumnMinimumWidth(1, app::TwipsToPixelsX(2600));
    m_grid->setColumnMinimumWidth(3, app::TwipsToPixelsX(2600));
}

// Leaves m_row alone, so a caption and the box added after it share a row. The callers step the
// row with their last box.
void SeatFormBase::FieldGrid::caption(const QString &text, int column)
{
    auto *l = new QLabel(text, m_form);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(l, m_row, column);
}

// The caption must be added first, because adding the box moves m_row on. In row 0 the caption
// takes column 0, the box spans columns 1 to 3, and the next call starts at row 1.
void SeatFormBase::FieldGrid::wide(const QString &text, QLineEdit *field)
{
    caption(text, 0);
    m_grid->addWidget(field, m_row++, 1, 1, 3);
}

void SeatFormBase::FieldGrid::pair(const QString &text1, QLineEdit *field1, const QString &text2, QLineEdit *field2)
{
    caption(text1, 0);
    m_grid->addWidget(field1, m_row, 1);
    caption(text2, 2);
    m_grid->addWidget(field2, m_row++, 3);
}

// Has no caption, but starts in column 1 so its content lines up with the boxes above and below.
void SeatFormBase::FieldGrid::wide(QLayout *boxes) { m_grid->addLayout(boxes, m_row++, 1, 1, 3); }

// The stretch pushes the history button to the bottom, away from "確定" and "取消".
QVBoxLayout *SeatFormBase::sideColumn()
{
    auto *side = new QVBoxLayout;
    side->setSpacing(app::TwipsToPixelsY(150));
    side->addWidget(m_cmdOK);
    side->addWidget(m_cmdCancel);
    side->addSpacing(app::TwipsToPixelsY(150));
    side->addWidget(m_chkTFlag);
    side->addWidget(m_chkJFlag);
    side->addStretch(1);
    side->addWidget(m_cmdHistory);
    return side;
}

QLayout *SeatFormBase::phraseMenu()
{
    // Five rows of six, the paging buttons beside them.
    auto *menu = new QGridLayout;
    menu->setSpacing(app::TwipsToPixelsX(60));
    // Fills row by row: with six columns, button 8 has index 7 and lands in the second row, second
    // column.
    for (int i = 1; i <= kMenuItems; ++i)
        menu->addWidget(m_menu.at(i - 1), (i - 1) / kMenuColumns, (i - 1) % kMenuColumns);
    auto *paging = new QVBoxLayout;
    paging->addWidget(m_cmdMenuUP);
    paging->addWidget(m_cmdMenuDown);
    paging->addStretch(1);
    auto *menuRow = new QHBoxLayout;
    menuRow->addLayout(menu, 1);
    menuRow->addLayout(paging);
    return menuRow;
}

// Called once, at the end of a derived constructor, when its fields are already in their layout.
// `below` may be null for a form without a phrase area.
void SeatFormBase::finishLayout(QLayout *fields, QLayout *below)
{
    // The fields and phrases scroll where the screen is too small for them; "確定" and "取消"
    // beside them and the status line below always stay in sight.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("seatBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(app::TwipsToPixelsY(150));
    bodyLayout->addLayout(fields);
    if (below)
        bodyLayout->addLayout(below);
    bodyLayout->addStretch(1);
    QScrollArea *scroll = widgets::ScrollWhenShort(body);
    auto *top = new QHBoxLayout;
    top->setSpacing(app::TwipsToPixelsX(300));
    top->addWidget(scroll, 1);
    top->addLayout(sideColumn());
    auto *root = new QVBoxLayout(this);
    const int m = app::TwipsToPixelsX(180);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(app::TwipsToPixelsY(150));
    root->addLayout(top, 1);
    root->addWidget(m_elaMsg);
    // Must be set before takeWholeSize(), which reads the body through it.
    m_body = scroll;
    takeWholeSize();
}

// Measures by pinning the minimum sizes to the full ones, reading the dialog's size hint, then
// relaxing them again. prepare() calls it at each opening because the flag captions, and so the
// needed width, can change.
void SeatFormBase::takeWholeSize()
{
    // The size that shows the whole body unscrolled, the phrases at their full size; the body
    // may then shrink to a few fields and narrower phrases.
    QList<QSize> least;
    for (QPushButton *b : std::as_const(m_menu)) {
        // Kept in the order of m_menu, since the minimums are put back by index below.
        least << b->minimumSize();
        b->setMinimumSize(b->maximumSize());
    }
    // Activating the layout makes it take in the changed minimums before its size hint is read.
    m_body->widget()->layout()->activate();
    // A scroll area does not ask for its whole content by itself; this makes the dialog's hint
    // include the full body.
    m_body->setMinimumSize(m_body->widget()->sizeHint());
    layout()->activate();
    m_fullSize = sizeHint();
    for (qsizetype i = 0; i < m_menu.size(); ++i)
        m_menu.at(i)->setMinimumSize(least.at(i));
    m_body->setMinimumSize(app::TwipsToPixelsX(3000), app::TwipsToPixelsY(1300));
    layout()->activate();
    resize(m_fullSize);
}

// The standard layout. The base has already made the shared widgets, so this only places them,
// adds the count flag and sets the tab order, then lets finishLayout() assemble and measure the
// dialog.
FmSeat::FmSeat(QWidget *parent)
    : SeatFormBase(QStringLiteral("fmSeat"), parent), m_chkCFlag(new QCheckBox(QStringLiteral("人數未確定"), this))
{
    setWindowTitle(QStringLiteral("訂位登錄"));
    m_chkCFlag->setObjectName(QStringLiteral("chkCFlag"));
    useFlagKeys(m_chkCFlag);
    // Kept hidden: the count flag and the site layout's remark box carry their values through.
    m_chkCFlag->hide();
    m_txtRemark->hide();

    // Fields: two columns where a pair of short fields shares a row. The tab order follows the
    // reading order.
    FieldGrid fields(this);
    fields.wide(QStringLiteral("桌名"), m_txtTblList);
    fields.wide(QStringLiteral("訂位名稱(客戶)"), m_txtCustName);
    fields.pair(QStringLiteral("人數"), m_txtCustCnt, QStringLiteral("訂位時間"), m_txtBookTime);
    fields.pair(QStringLiteral("聯絡電話"), m_txtTel, QStringLiteral("聯絡人"), m_txtContact);
    fields.pair(QStringLiteral("接洽人員"), m_txtSalesRep, QStringLiteral("訂金備註"), m_txtPAmtNote);
    fields.wide(QStringLiteral("特殊事項"), m_txtCustMark);
    QWidget *order[] = {m_txtCustName, m_txtCustCnt, m_txtBookTime, m_txtTel, m_txtContact,
                        m_txtSalesRep, m_txtPAmtNote, m_txtCustMark, m_chkTFlag, m_chkJFlag, m_cmdOK, m_cmdCancel};
    // Qt links the tab order pair by pair, so each widget is tied to the one before it. The table
    // list is not in the chain, as it takes no focus.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    finishLayout(fields.layout(), phraseMenu());
}

// prepare() does not touch this box: names written before ShowForm() survive it, and they stay for
// the next opening until replaced.
void FmSeat::setTblList(const QString &tables) { m_txtTblList->setText(tables); }

bool FmSeat::ShowForm(SeatValues &values)
{
    prepare(values);
    app::ExecAbove(this);
    return answer(values);
}

// Called by prepare() after the shared boxes are filled. The guest counts go into the three hidden
// boxes so that answerLayout() can rebuild the remark from them, and the phrases start again at
// page 1.
void FmSeat::openLayout(const SeatValues &v)
{
    m_chkCFlag->setChecked(isY(v.pvCFlag));
    m_txtCustMark->setText(v.pvCustMark);
    const GuestBreakdown b = ParseBreakdown(v.pvRemark);
    m_txtCust[0]->setText(b.adults);
    m_txtCust[1]->setText(b.children);
    m_txtCust[2]->setText(b.seniors);
    DispMENUITEM(1);
}

// The remark is rebuilt rather than handed back as it came, so it holds only the counts above
// zero, in caption order. The special-notes text is trimmed here; the shared boxes in answer() are
// not.
void FmSeat::answerLayout(SeatValues &v) const
{
    v.pvRemark = BuildBreakdown({m_txtCust[0]->text(), m_txtCust[1]->text(), m_txtCust[2]->text()});
    v.pvCFlag = yOrEmpty(m_chkCFlag);
    v.pvCustMark = m_txtCustMark->text().trimmed();
}

// The object name doubles as the key field() looks up, so names must stay unique within the form.
QLineEdit *SeatFormBase::addField(const QString &name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    m_fields.append(e);
    return e;
}

// Returns null for an unknown name; the match is exact, including case.
QLineEdit *SeatFormBase::field(const QString &name) const
{
    for (QLineEdit *e : m_fields)
        if (e->objectName() == name)
            return e;
    return nullptr;
}

QString SeatFormBase::statusText() const { return m_elaMsg->Caption(); }

void SeatFormBase::showNotice(const QString &text)
{
    // An empty notice leaves the message already on the status line instead of wiping it.
    if (!text.isEmpty())
        m_elaMsg->setCaption(text);
}

// Runs in prepare() before the texts are loaded, because the name's countdown asks for the limit
// at each text change.
void SeatFormBase::applyColumnLimits()
{
    // Sizes of the TblBook columns each box feeds (the optional columns are nvarchar, as the
    // start-up upgrade adds them). SQL Server counts a varchar in code-page bytes, so a Chinese
    // character takes two of them there; the other databases count characters.
    struct Column {
        QLineEdit *field;
        int size;
        bool varchar;
    };
    const Column columns[] = {
        {m_txtCustName, 40, false},  // CustName nvarchar(40)
        {m_txtTel, 30, true},        // Tel varchar(30)
        {m_txtContact, 20, false},   // Contact nvarchar(20)
        {m_txtSalesRep, 20, false},  // SalesRep nvarchar(20)
        {m_txtPAmtNote, 20, false},  // PAmtNote nvarchar(20)
        {m_txtCustMark, 40, false},  // CustMark nvarchar(40)
        {m_txtRemark, 255, false},   // Remark nvarchar(255)
        {m_txtVIPNo, 20, true},      // CustNo varchar(20)
        // BookTime and SeatTime varchar(5): typed "HHmm" or "HH:mm", stored as "HH:mm" in ASCII
        // whatever digits the keyboard gave.
        {m_txtBookTime, 5, false},
        {m_txtSeatTime, 5, false},
    };
    // The unit depends on the connected database: a Tel of 30 allows 30 characters elsewhere, but
    // on SQL Server 30 bytes, which is 15 Chinese characters.
    const bool sqlServer = data::gCN().dialect().isSqlServer();
    for (const Column &c : columns)
        app::LimitText(c.field, c.size,
                       sqlServer && c.varchar ? app::TextUnit::CodePageBytes : app::TextUnit::Characters);
}

void SeatFormBase::historyClicked()
{
    if (m_bookNo.isEmpty())
        return;
    // The window is made at first use and then kept for later bookings.
    if (!m_history)
        m_history = new HistoryWindow(this);
    // The heading takes the name as it stands in the box now, which may differ from the stored
    // one.
    m_history->showBooking(m_bookNo, m_bookNo + QStringLiteral("  ") + m_txtCustName->text().trimmed());
}

// Clears what the previous opening left behind, then loads limits, captions, size and values in
// that order. The same dialog object can therefore be shown again for another booking.
void SeatFormBase::prepare(const SeatValues &v)
{
    m_confirmed = false;
    m_movedOnTo = nullptr;
    m_bookNo = v.pvBookNo.trimmed();
    m_cmdHistory->setVisible(!m_bookNo.isEmpty());
    // A history still open from the previous booking would otherwise stand beside the wrong one.
    if (m_history)
        m_history->hide();
    app::RunTrail(trailName("ShowForm"), [&] {
        applyColumnLimits();
        const QString jCaption = BoardSetting(platform::settings::JFlag);
        const QString tCaption = BoardSetting(platform::settings::TFlag);
        m_chkJFlag->setText(jCaption);
        // A flag without a caption in the settings is hidden, yet it is still set from the values
        // below and read back by answer(), so a stored flag is not lost.
        m_chkJFlag->setVisible(!jCaption.isEmpty());
        m_chkTFlag->setText(tCaption);
        m_chkTFlag->setVisible(!tCaption.isEmpty());
        // The captions may be long: the dialog takes the width they need.
        takeWholeSize();
        m_elaMsg->setCaption(QString());

        m_chkTFlag->setChecked(isY(v.pvTFlag));
        m_chkJFlag->setChecked(isY(v.pvJFlag));

        m_txtContact->setText(v.pvContact);
        m_txtPAmtNote->setText(v.pvPAmtNote);
        m_txtSalesRep->setText(v.pvSalesRep);
        m_txtCustName->setText(v.pvCustName);
        // The box holds "1830" for "18:30", the same form answer() hands back.
        m_txtBookTime->setText(withoutColon(v.pvBookTime));
        m_txtSeatTime->setText(withoutColon(v.pvSeatTime));
        m_txtTel->setText(v.pvTel);
        m_txtCustCnt->setText(v.pvBookCust);
        m_txtVIPNo->setText(v.pvCustNo);

        m_totalSeat = v.pvTotalSeat;
        openLayout(v);
        app::SetEditColors(this);
        m_txtCustName->setFocus();
        // Opened at its whole size; placing it shrinks it to a screen too small for it.
        resize(m_fullSize);
        app::CenterForm(this);
    });
}

// Writes the boxes back whether or not the dialog was confirmed; only the result tells the two
// apart. pvTotalSeat and pvBookNo are not written, so the caller's values stay.
bool SeatFormBase::answer(SeatValues &v) const
{
    v.pvCustName = m_txtCustName->text();
    // A time goes out as its four digits; one the checks reported goes out as typed.
    const auto timeOut = [](const QLineEdit *box) {
        // An empty result covers both an empty box and an unreadable time, and either way the
        // box's own text goes out.
        const QString digits = TypedTime(box->text());
        return digits.isEmpty() ? box->text() : digits;
    };
    v.pvBookTime = timeOut(m_txtBookTime);
    v.pvSeatTime = timeOut(m_txtSeatTime);
    v.pvTel = m_txtTel->text();
    v.pvBookCust = m_txtCustCnt->text();
    v.pvCustNo = m_txtVIPNo->text();
    v.pvTFlag = yOrEmpty(m_chkTFlag);
    v.pvJFlag = yOrEmpty(m_chkJFlag);
    v.pvContact = m_txtContact->text();
    v.pvPAmtNote = m_txtPAmtNote->text();
    v.pvSalesRep = m_txtSalesRep->text();
    answerLayout(v);
    return m_confirmed;
}

// Shows one page of phrases, pages counting from 1. With 30 buttons, page 2 covers codes 31 to 60.
// The query reads on to 90, and a row beyond 60 shows that there is a next page.
void SeatFormBase::DispMENUITEM(int pvPage)
{
    app::RunTrail(trailName("DispMENUITEM"), [&] {
        const int first = kMenuItems * (pvPage - 1) + 1;
        const int last = kMenuItems * pvPage;
        // Codes are compared as text in the query, so they are padded to three digits: "031" sorts
        // before "100", where "31" would not.
        const auto code3 = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
        data::Recordset rs = data::gCN().Open(QStringLiteral("SELECT * FROM xxCODE ")
                                              + QStringLiteral(" WHERE CodeType = 'RVSEAT' ")
                                              + QStringLiteral("   AND Code >= ") + app::SQLStr(code3(first))
                                              + QStringLiteral("   AND Code <= ")
                                              + app::SQLStr(code3(kMenuItems + kMenuItems * pvPage))
                                              + QStringLiteral(" ORDER BY Code "));
        // Cleared only after the query has opened, so a query that throws leaves the page on
        // screen as it was.
        m_cmdMenuUP->hide();
        m_cmdMenuDown->hide();
        for (QPushButton *b : std::as_const(m_menu))
            b->hide();
        if (pvPage > 1) {
            m_cmdMenuUP->show();
            m_upTarget = pvPage - 1;
        }
        for (; !rs.eof(); rs.moveNext()) {
            const int code = static_cast<int>(numericValue(rs.value(QStringLiteral("Code"))));
            // The code decides the button, not the row's rank: on page 2, code 45 gives position
            // 15, and a missing code leaves its button hidden.
            const int position = code - first + 1;
            if (position < 1)
                continue;
            if (code > last) {
                m_cmdMenuDown->show();
                m_downTarget = pvPage + 1;
                // The rows come ordered by code, so whatever follows belongs to later pages too.
                break;
            }
            QPushButton *b = m_menu.at(position - 1);
            b->setText(rs.value(QStringLiteral("Dscp")));
            b->show();
        }
    });
}

void SeatFormBase::menuDownClicked()
{
    // Copied first, because DispMENUITEM() moves m_downTarget on when yet another page exists.
    // From page 1 this shows page 2, sets "up" to 1 and, if there is more, "down" to 3.
    const int page = m_downTarget;
    DispMENUITEM(page);
    m_upTarget = page - 1;
}

void SeatFormBase::menuUpClicked()
{
    // Copied for the same reason: above page 1, DispMENUITEM() overwrites m_upTarget. Going from
    // page 2 to page 1 leaves "down" at 2 and "up" at 0, with the "up" button hidden.
    const int page = m_upTarget;
    DispMENUITEM(page);
    m_downTarget = page + 1;
    m_upTarget = page <= 1 ? 0 : page - 1;
}

void SeatFormBase::menuItemClicked(int index)
{
    // The index counts from 1. The phrase is added at the end of the name, wherever the cursor
    // was.
    const QString phrase = m_menu.at(index - 1)->text();
    if (!phrase.isEmpty())
        m_txtCustName->setText(m_txtCustName->text() + phrase);
    m_txtCustName->setFocus();
    // Puts the cursor after the added phrase and drops any selection, which the next key would
    // otherwise replace.
    m_txtCustName->setCursorPosition(static_cast<int>(m_txtCustName->text().size()));
}

} // namespace rv::booking
