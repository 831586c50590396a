/*
 * Shows two modal message boxes: a notice that closes after some seconds or at a key or click, and
 * a question box with an optional list and up to three buttons. For a notice, FrmMsg::SHOWMSG()
 * builds a new form, start() loads it and starts the timer, and tick() counts until it closes. For
 * a question, FrmSure::SHOWMSG() has prepare() fill and lay out the box, and the button handlers
 * leave the answer in m_result and m_option before hiding it. A FrmSure can be reused, as
 * prepare() resets what the last call left.
 */
#include "dialogs/message_form.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace rv::dialogs {
namespace {

constexpr unsigned kLightYellow = 0x0080FFFF;
constexpr unsigned kDarkRed = 0x00000080;
constexpr unsigned kFrameBlue = 0x00C00000;

QFont boldFont(int points)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

} // namespace

// ---- frmMsg ----------------------------------------------------------------------------------

FrmMsgForm::FrmMsgForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_timer(new QTimer(this)),
      m_custName(new QLabel(this)), m_version(new QLabel(this)), m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("frmMsg"));
    setModal(true);
    setFixedSize(app::TwipsToPixelsX(6600), app::TwipsToPixelsX(3300));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, app::VbColor(kFrameBlue));
    setPalette(pal);

    m_custName->setObjectName(QStringLiteral("lblCustName"));
    m_version->setObjectName(QStringLiteral("lblVersion"));
    for (QLabel *l : {m_custName, m_version}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(lp);
        l->setFont(boldFont(11));
    }
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_text->setObjectName(QStringLiteral("txtMsg"));
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFont(boldFont(16));
    m_text->setFrameStyle(QFrame::NoFrame);
    QPalette tp = m_text->palette();
    tp.setColor(QPalette::Base, app::VbColor(kLightYellow));
    tp.setColor(QPalette::Text, app::VbColor(kDarkRed));
    m_text->setPalette(tp);
    // A QTextEdit gets its mouse presses on the viewport, a child widget of its own, so the filter
    // must sit there as well as on the edit.
    m_text->viewport()->installEventFilter(this);
    m_text->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(m_custName, 1);
    top->addWidget(m_version, 1);
    auto *root = new QVBoxLayout(this);
    const int m = app::TwipsToPixelsX(120);
    root->setContentsMargins(m, app::TwipsToPixelsX(60), m, m);
    root->setSpacing(app::TwipsToPixelsX(60));
    root->addLayout(top);
    root->addWidget(m_text, 1);

    m_custName->setText(app::G().gsCustName);
    m_text->clear();
    connect(m_timer, &QTimer::timeout, this, &FrmMsgForm::tick);
}

void FrmMsgForm::start(const QString &pvMsg, int pvSeconds)
{
    app::RunTrail(QStringLiteral("frmMsg_ShowMsg"), [&] {
        if (isVisible())
            hide();
        m_seconds = pvSeconds;
        m_counter = 0;
        m_timer->setInterval(1000);
        m_text->setPlainText(pvMsg);
        // setAlignment() acts on the selected paragraphs, so the text is set first and wholly
        // selected to centre each of them. Moving the cursor to the start then drops the selection
        // and shows the top of a long message.
        m_text->selectAll();
        m_text->setAlignment(Qt::AlignCenter);
        m_text->moveCursor(QTextCursor::Start);
        setEnabled(true);
        app::CenterForm(this);
        m_timer->start();
    });
}

// With pvSeconds = 3, ticks 1 and 2 bring the form to the front again and tick 3 closes it, about
// three seconds after start(). A value of 1 or less closes it on the first tick, after about one
// second.
void FrmMsgForm::tick()
{
    app::RunTrail(QStringLiteral("frmMsg_Timer1_Timer"), [&] {
        ++m_counter;
        if (m_counter < m_seconds) {
            raise();
            activateWindow();
            return;
        }
        m_timer->stop();
        accept();
    });
}

QString FrmMsgForm::message() const { return m_text->toPlainText(); }

// Escape closes the notice like other keys, through accept(), because the base class with its
// reject() is not called.
void FrmMsgForm::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    m_timer->stop();
    accept();
}

// Gets the clicks on the frame and on the two labels, which pass them up to their parent; clicks
// on the text come through eventFilter().
void FrmMsgForm::mousePressEvent(QMouseEvent *)
{
    m_timer->stop();
    accept();
}

bool FrmMsgForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        m_timer->stop();
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmMsg::SHOWMSG(const QString &pvMsg, int pvSeconds)
{
    app::RunTrail(QStringLiteral("frmMsg_ShowMsg"), [&] {
        FrmMsgForm form;
        form.start(pvMsg, pvSeconds);
        app::ExecAbove(&form);
    });
}

// ---- frmSure ---------------------------------------------------------------------------------

FrmSure::FrmSure(QWidget *parent)
    : QDialog(parent), m_msg(new QScrollArea(this)), m_msgText(new QLabel), m_list(new QTableWidget(this)),
      m_bar(new QWidget(this)), m_ok(new QPushButton(m_bar)), m_cancel(new QPushButton(m_bar)),
      m_optionBtn(new QPushButton(m_bar))
{
    // The buttons take m_bar as parent in the initialiser list. Members are initialised in the
    // order of their declaration, so the class must declare m_bar before them.
    app::RunTrail(QStringLiteral("frmSure_Form_Load"), [&] {
        setObjectName(QStringLiteral("frmSure"));
        setModal(true);
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

        // A short message sits in the middle of its area; a long one scrolls instead of being cut.
        m_msg->setObjectName(QStringLiteral("txtMsg"));
        m_msgText->setObjectName(QStringLiteral("lblMsg"));
        m_msgText->setFont(boldFont(16));
        m_msgText->setWordWrap(true);
        m_msgText->setAlignment(Qt::AlignCenter);
        m_msgText->setTextInteractionFlags(Qt::NoTextInteraction);
        m_msg->setWidget(m_msgText);
        m_msg->setWidgetResizable(true);
        m_msg->setFrameStyle(QFrame::NoFrame);
        m_msg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_msg->setFocusPolicy(Qt::NoFocus);

        m_list->setObjectName(QStringLiteral("fgList"));
        m_list->horizontalHeader()->hide();
        m_list->verticalHeader()->hide();
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QFont lf = QApplication::font();
        lf.setPointSize(12);
        m_list->setFont(lf);
        m_list->hide();

        m_bar->setObjectName(QStringLiteral("picButton"));
        m_ok->setObjectName(QStringLiteral("cmdOK"));
        m_cancel->setObjectName(QStringLiteral("cmdCancel"));
        m_optionBtn->setObjectName(QStringLiteral("cmdOption"));
        m_optionBtn->setText(QStringLiteral("選項"));
        m_optionBtn->hide();
        // Enter presses the button that has the focus (OK when the box opens), as on every
        // platform message box; a notice is closed by Enter.
        for (QPushButton *b : {m_optionBtn, m_ok, m_cancel}) {
            b->setFont(boldFont(16));
            b->setAutoDefault(true);
            b->resize(app::TwipsToPixelsX(kButtonWidth), app::TwipsToPixelsX(kButtonHeight));
        }
        m_ok->setDefault(true);
        // OK and the option button both answer -1 and m_option tells them apart; cancel answers 0.
        connect(m_ok, &QPushButton::clicked, this, [this] { finish(-1, false); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(0, false); });
        connect(m_optionBtn, &QPushButton::clicked, this, [this] { finish(-1, true); });
    });
}

// Stores the answer first, as hide() ends the modal loop and SHOWMSG() then reads m_result.
// Closing through reject() would turn the answer into a cancel.
void FrmSure::finish(int result, bool option)
{
    m_result = result;
    m_option = option;
    hide();
}

void FrmSure::reject()
{
    // The close box and Escape are a cancel, whatever an earlier call answered.
    m_result = 0;
    m_option = false;
    QDialog::reject();
}

// Lays the list on its side: each field is a row with its name in column 0, each record a further
// column. Three fields and two records give 3 rows and 1 + 2 = 3 columns. A null list or one
// without records leaves 0 rows, and prepare() then hides the table.
void FrmSure::fillList(const app::SureList *pRST)
{
    m_list->clear();
    m_list->setRowCount(0);
    m_list->setColumnCount(0);
    if (!pRST || pRST->records.isEmpty())
        return;
    m_list->setRowCount(static_cast<int>(pRST->fields.size()));
    m_list->setColumnCount(1 + static_cast<int>(pRST->records.size()));
    const QColor fixedBg = palette().color(QPalette::Button);
    for (int r = 0; r < pRST->fields.size(); ++r) {
        auto *head = new QTableWidgetItem(pRST->fields.at(r));
        head->setBackground(fixedBg);
        m_list->setItem(r, 0, head);
        for (int c = 0; c < pRST->records.size(); ++c) {
            const QStringList &rec = pRST->records.at(c);
            // A record shorter than the field list gets empty cells for the rest.
            auto *it = new QTableWidgetItem(r < rec.size() ? rec.at(r) : QString());
            it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_list->setItem(r, c + 1, it);
        }
    }
    m_list->resizeColumnsToContents();
}

void FrmSure::prepare(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                      const app::SureList *pRST, const QString &pvButtonOKTitle,
                      const QString &pvButtonCancelTitle, bool pbShortSize,
                      const QString &pvButtonOptionTitle)
{
    m_result = 0;
    m_option = false;
    m_msgText->setText(pvMsg);

    fillList(pRST);
    const bool listVisible = m_list->rowCount() >= 1 && m_list->columnCount() > 1;

    // The low form needs an empty table; with list rows, pbShortSize has no effect.
    const int heightTw = (m_list->rowCount() == 0 && pbShortSize) ? kShortHeight : kHeight;
    setFixedSize(app::TwipsToPixelsX(kWidth), app::TwipsToPixelsX(heightTw));
    const int contentTw = heightTw - kBarHeight;
    // From the top come message, list and button bar. A visible list takes the lowest kListHeight
    // twips above the bar, and the message area shrinks by as much.
    const int listTw = listVisible ? kListHeight : 0;
    const int margin = app::TwipsToPixelsX(60);

    m_list->setVisible(listVisible);
    if (pvMsg.trimmed().isEmpty()) {
        m_msg->hide();
    } else {
        m_msg->setGeometry(margin, margin, width() - 2 * margin,
                           app::TwipsToPixelsX(contentTw - 100 - listTw));
        m_msg->show();
    }
    if (listVisible)
        m_list->setGeometry(margin, app::TwipsToPixelsX(contentTw - listTw), width() - 2 * margin,
                            app::TwipsToPixelsX(listTw) - margin);

    m_ok->setText(pvButtonOKTitle);
    m_cancel->setText(pvButtonCancelTitle);
    const bool hasOption = !pvButtonOptionTitle.isEmpty();
    if (hasOption)
        m_optionBtn->setText(pvButtonOptionTitle);
    m_optionBtn->setVisible(hasOption);
    setWindowTitle(pvTitle);

    // Button bar, in twips: one button centred, or equal gaps between two or three.
    m_bar->setGeometry(0, app::TwipsToPixelsX(contentTw), app::TwipsToPixelsX(kWidth), app::TwipsToPixelsX(kBarHeight));
    const int bar = kWidth;
    const int bw = kButtonWidth;
    const int y = app::TwipsToPixelsX((kBarHeight - kButtonHeight) / 2);
    auto place = [y](QPushButton *b, int leftTw) { b->move(app::TwipsToPixelsX(leftTw), y); };
    // "N" in either case leaves OK without a cancel button; other values, an empty one included,
    // show both.
    if (pvReturn.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0) {
        m_cancel->hide();
        place(m_ok, (bar - bw) / 2);
    } else {
        m_cancel->show();
        if (!hasOption) {
            // Two buttons and three equal gaps fill the bar. With a bar of 6000 and buttons of
            // 1500, say, the gap is 3000 / 3 = 1000: OK starts at 1000, cancel at 3500 and ends at
            // 5000.
            const int gap = (bar - bw - bw) / 3;
            place(m_ok, gap);
            place(m_cancel, gap * 2 + bw);
        } else {
            // The option button starts 10 twips from the left; the rest is split into two gaps
            // between buttons and one after the last. With the same 6000 and 1500 the gap is 1490
            // / 3 = 496, so OK starts at 2006 and cancel at 4002.
            const int gap = (bar - 3 * bw - 10) / 3;
            place(m_optionBtn, 10);
            place(m_ok, 10 + gap + bw);
            place(m_cancel, 10 + 2 * gap + bw + bw);
        }
    }
    if (hasOption && pvReturn.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
        place(m_optionBtn, 10);   // OK stays centred; the option button keeps its usual place
    // In a reused box the button pressed last time may still hold the focus; moving it to OK makes
    // Enter mean OK at each opening.
    m_ok->setFocus();
    app::CenterForm(this);
}

int FrmSure::SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                     const app::SureList *pRST, const QString &pvButtonOKTitle,
                     const QString &pvButtonCancelTitle, bool pbShortSize,
                     const QString &pvButtonOptionTitle)
{
    int result = 0;
    m_result = 0;
    m_option = false;
    app::RunTrail(QStringLiteral("frmSure_ShowMsg"), [&] {
        // Pending events are worked off before prepare(), so that they do not fall between the new
        // settings and the display.
        QCoreApplication::processEvents();
        prepare(pvMsg, pvTitle, pvReturn, pRST, pvButtonOKTitle, pvButtonCancelTitle, pbShortSize,
                pvButtonOptionTitle);
        app::ExecAbove(this);
        result = m_result;
    });
    return result;
}

} // namespace rv::dialogs
