/*
 * Runs two modal on-screen keypads, one for numbers and one for letters and digits, on a shared
 * frame. A Show call goes through run(): prepareInput or prepareInput2 loads title, status and
 * starting text, the form is shown modally, and answer() copies the display out. The keys edit the
 * text in m_display; confirm() and leave() hide the form, which ends the modal loop. prepare()
 * resets m_confirmed and m_strip, so one form object can serve call after call. It also writes to
 * m_status, so a derived constructor must have called buildStatus() first.
 */
#include "dialogs/keypad_form.h"
#include "app/error_trail.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace rv::dialogs {
namespace {

const QString kNumTitle = QStringLiteral("數字輸入視窗");
const QString kNumStatus = QStringLiteral("請輸入數字..");
const QString kANumTitle = QStringLiteral("英文數字輸入視窗");
const QString kANumLoadStatus = QStringLiteral("英文/數字輸入視窗");
constexpr unsigned kLightYellow = 0x0080FFFF;

QFont keyFont()
{
    QFont f = QApplication::font();
    f.setPointSize(18);
    f.setBold(true);
    return f;
}

// Signs get a spelled-out object name, other captions are added to a prefix: "." gives cmdDot,
// "00" gives cmdKey00 and "A" gives cmdKeyA.
QString keyName(const QString &caption)
{
    if (caption == QLatin1String("."))
        return QStringLiteral("cmdDot");
    if (caption == QLatin1String("%"))
        return QStringLiteral("cmdPercent");
    if (caption == QLatin1String("/"))
        return QStringLiteral("cmdSlash");
    if (caption == QLatin1String("-"))
        return QStringLiteral("cmdMinus");
    if (caption == QLatin1String("+"))
        return QStringLiteral("cmdPlus");
    return QStringLiteral("cmdKey") + caption;
}

} // namespace

// Both marks must be there with at least one character between them, otherwise the text comes back
// unchanged. ";123?" has five characters, so mid(1, 3) gives "123"; ";?" fails the length test.
QString StripCardSentinels(const QString &text)
{
    if (text.size() > 2 && text.startsWith(QLatin1Char(';')) && text.endsWith(QLatin1Char('?')))
        return text.mid(1, text.size() - 2);
    return text;
}

// ---- shared keypad frame ---------------------------------------------------------------------

KeypadForm::KeypadForm(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("txtInput"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = m_display->palette();
    pal.setColor(QPalette::Base, app::VbColor(kLightYellow));
    pal.setColor(QPalette::Text, Qt::black);
    m_display->setPalette(pal);
}

QPushButton *KeypadForm::makeKey(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // A push button inside a QDialog has autoDefault on unless told otherwise, and Enter would
    // then click the focused key instead of confirming the input.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFont(keyFont());
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumSize(app::TwipsToPixelsX(600), app::TwipsToPixelsX(600));
    return b;
}

void KeypadForm::buildStatus()
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("elaStatus"));
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setFixedHeight(app::TwipsToPixelsX(420));
    QFont f = m_status->font();
    f.setPointSize(12);
    m_status->setFont(f);
}

void KeypadForm::prepare(const QString &title, const QString &status, const QString &text,
                         bool stripSentinels)
{
    m_strip = stripSentinels;
    setWindowTitle(title);
    m_status->setText(status);
    m_display->setEchoMode(QLineEdit::Normal);
    m_display->setText(text);
    // Must be cleared before the form is shown: leave() and the close box do not touch the flag,
    // so a true left from the last call would pass as a confirmation.
    m_confirmed = false;
    app::CornerForm(this);
}

void KeypadForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window frame is known only once the form is on screen: place it again with the frame.
    QMetaObject::invokeMethod(this, [this] { app::CornerForm(this); }, Qt::QueuedConnection);
}

// Writes to the caller's string just on confirmation. The display keeps its raw text, so text()
// can still return ";123?" where the answer is "123".
bool KeypadForm::answer(QString &pvInputText) const
{
    if (!m_confirmed)
        return false;
    pvInputText = m_strip ? StripCardSentinels(m_display->text()) : m_display->text();
    return true;
}

QString KeypadForm::text() const { return m_display->text(); }
QString KeypadForm::statusText() const { return m_status->text(); }

// The flag is set before hide(), because run() reads it through answer() once the modal loop has
// ended. An empty display can be confirmed too and gives an empty answer.
void KeypadForm::confirm()
{
    app::RunTrail(QStringLiteral("frmNumKey_cmdEnter_Click"), [&] {
        m_confirmed = true;
        hide();
    });
}

void KeypadForm::leave()
{
    app::RunTrail(QStringLiteral("frmNumKey_cmdExit_Click"), [&] { hide(); });
}

// Removes the last character wherever the caret stands; an empty display stays empty.
void KeypadForm::backSpace()
{
    app::RunTrail(QStringLiteral("frmNumKey_cmdBack_Click"), [&] {
        QString t = m_display->text();
        if (!t.isEmpty())
            t.chop(1);
        m_display->setText(t);
    });
}

// The opening step is a callable because the two Show methods take different arguments. ok starts
// as false, so the caller gets true just when answer() reports a confirmation.
template <class Prepare>
bool KeypadForm::run(const char *trail, Prepare prepareStep, QString &pvInputText)
{
    bool ok = false;
    app::RunTrail(QString::fromUtf8(trail), [&] {
        prepareStep();
        app::ExecAbove(this);
        ok = answer(pvInputText);
    });
    return ok;
}

// ---- frmNumKey -------------------------------------------------------------------------------

FrmNumKey::FrmNumKey(QWidget *parent) : KeypadForm(parent)
{
    setObjectName(QStringLiteral("frmNumKey"));
    setFixedSize(app::TwipsToPixelsX(4935), app::TwipsToPixelsX(6015));
    m_display->setReadOnly(true);
    m_display->setFocusPolicy(Qt::NoFocus);
    QFont df = m_display->font();
    df.setPointSize(36);
    df.setBold(true);
    m_display->setFont(df);

    auto *digits = new QGridLayout;
    digits->setSpacing(app::TwipsToPixelsX(60));
    const QStringList caps = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    // The list fills rows of three: "0" at index 9 goes to row 3, column 0, and "." at index 11 to
    // row 3, column 2.
    for (int i = 0; i < caps.size(); ++i) {
        const QString c = caps.at(i);
        QPushButton *b = makeKey(c, keyName(c));
        digits->addWidget(b, i / 3, i % 3);
        // The point leaves the focus where it is, while digits hand it to the confirm key. c is
        // captured by value because it ends with each loop pass.
        if (c == QLatin1String("."))
            connect(b, &QPushButton::clicked, this, [this] { append(QStringLiteral("."), false); });
        else
            connect(b, &QPushButton::clicked, this, [this, c] { append(c, true); });
    }

    QPushButton *back = makeKey(QString(), QStringLiteral("cmdBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("倒退"));
    QPushButton *clear = makeKey(QStringLiteral("清除"), QStringLiteral("cmdClear"));
    QPushButton *exitKey = makeKey(QStringLiteral("離開"), QStringLiteral("cmdExit"));
    m_enter = makeKey(QStringLiteral("確定"), QStringLiteral("cmdEnter"));
    connect(back, &QPushButton::clicked, this, [this] { backSpace(); });
    connect(clear, &QPushButton::clicked, this, [this] { m_display->clear(); });
    connect(exitKey, &QPushButton::clicked, this, [this] { leave(); });
    connect(m_enter, &QPushButton::clicked, this, [this] { confirm(); });
    auto *side = new QVBoxLayout;
    side->setSpacing(app::TwipsToPixelsX(60));
    side->addWidget(back, 1);
    side->addWidget(clear, 1);
    side->addWidget(exitKey, 1);
    side->addWidget(m_enter, 2);

    auto *keys = new QHBoxLayout;
    keys->setSpacing(app::TwipsToPixelsX(60));
    keys->addLayout(digits, 3);
    keys->addLayout(side, 1);

    buildStatus();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(app::TwipsToPixelsX(60), app::TwipsToPixelsX(60), app::TwipsToPixelsX(60), app::TwipsToPixelsX(30));
    root->setSpacing(app::TwipsToPixelsX(60));
    m_display->setFixedHeight(app::TwipsToPixelsX(900));
    root->addWidget(m_display);
    root->addLayout(keys, 1);
    root->addWidget(m_status);

    setWindowTitle(kNumTitle);
    m_status->setText(kNumStatus);
    // Must follow the building of the whole form, since findChildren() returns just the widgets
    // that exist now. One added later would keep its key presses to itself instead of passing them
    // to handleKey().
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void FrmNumKey::append(const QString &s, bool focusEnter)
{
    m_display->setText(m_display->text() + s);
    if (focusEnter)
        m_enter->setFocus();
}

// Returning true keeps the press from the focused button, so Space does not click it and Tab does
// not move the focus. Enter therefore confirms whichever key has the focus.
bool FrmNumKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        handleKey(static_cast<QKeyEvent *>(event));
        return true;
    }
    return KeypadForm::eventFilter(watched, event);
}

void FrmNumKey::keyPressEvent(QKeyEvent *event) { handleKey(event); }

// The returns inside the switch leave just the lambda. accept() still runs afterwards, and
// QDialog's own handling of Escape and Enter stays out of play.
void FrmNumKey::handleKey(QKeyEvent *event)
{
    app::RunTrail(QStringLiteral("frmNumKey_Form_KeyDown"), [&] {
        switch (event->key()) {
        case Qt::Key_Backspace: backSpace(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: confirm(); return;
        case Qt::Key_Delete: m_display->clear(); return;
        case Qt::Key_Escape: leave(); return;
        default: break;
        }
        // Keys without a single character of text, such as Shift or the arrows, change nothing,
        // and letters are ignored. A minus can be typed although the pad has no button for it.
        const QString t = event->text();
        if (t.size() == 1 && (t.at(0).isDigit() || t == QLatin1String("-") || t == QLatin1String(".")))
            append(t, false);
    });
    event->accept();
}

void FrmNumKey::prepareInput(const QString &pvDefault)
{
    prepare(kNumTitle, kNumStatus, pvDefault, false);
}

void FrmNumKey::prepareInput2(const QString &pvHead, const QString &pvDefault)
{
    // An empty heading falls back to the standard title, which then fills the status line too, in
    // place of the usual prompt.
    const QString head = pvHead.isEmpty() ? kNumTitle : pvHead;
    prepare(head, head, pvDefault, false);
}

bool FrmNumKey::ShowInput(QString &pvInputText, const QString &pvDefault)
{
    return run("frmNumKey_ShowInput", [&] { prepareInput(pvDefault); }, pvInputText);
}

bool FrmNumKey::ShowInput2(QString &pvInputText, const QString &pvHead, const QString &pvDefault)
{
    return run("frmNumKey_ShowInput2", [&] { prepareInput2(pvHead, pvDefault); }, pvInputText);
}

// ---- frmANumKey ------------------------------------------------------------------------------

FrmANumKey::FrmANumKey(QWidget *parent) : KeypadForm(parent)
{
    setObjectName(QStringLiteral("frmANumKey"));
    setFixedSize(app::TwipsToPixelsX(10530), app::TwipsToPixelsX(6015));
    QFont df = m_display->font();
    df.setPointSize(24);
    df.setBold(true);
    m_display->setFont(df);

    auto connectAppend = [this](QPushButton *b, const QString &s) {
        connect(b, &QPushButton::clicked, this, [this, s] { append(s); });
    };

    auto *letters = new QGridLayout;
    letters->setSpacing(app::TwipsToPixelsX(45));
    QPushButton *plus = makeKey(QStringLiteral("+"), keyName(QStringLiteral("+")));
    connectAppend(plus, QStringLiteral("+"));
    letters->addWidget(plus, 0, 0);
    QStringList caps;
    for (char c = 'A'; c <= 'Z'; ++c)
        caps << QString(QLatin1Char(c));
    caps << QStringLiteral("%") << QStringLiteral("/") << QStringLiteral(".") << QStringLiteral("-");
    // Row 0 holds just the "+", so these 30 captions start at row 1, six to a row. "A" at index 0
    // lands in row 1, column 0; "%" at index 26 lands in row 1 + 26 / 6 = 5, column 2.
    for (int i = 0; i < caps.size(); ++i) {
        QPushButton *b = makeKey(caps.at(i), keyName(caps.at(i)));
        connectAppend(b, caps.at(i));
        letters->addWidget(b, 1 + i / 6, i % 6);
    }

    auto *digits = new QGridLayout;
    digits->setSpacing(app::TwipsToPixelsX(45));
    const QStringList dcaps = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                               QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                               QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("0"), QStringLiteral("00")};
    // Eleven keys take indexes 0 to 10, which leaves row 3, column 2 free for the clear key below.
    for (int i = 0; i < dcaps.size(); ++i) {
        QPushButton *b = makeKey(dcaps.at(i), keyName(dcaps.at(i)));
        connectAppend(b, dcaps.at(i));
        digits->addWidget(b, i / 3, i % 3);
    }
    QPushButton *clear = makeKey(QStringLiteral("清除"), QStringLiteral("cmdClear"));
    digits->addWidget(clear, 3, 2);
    // A click can move the focus to the button, so it is given back to the display for further
    // typing.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_display->clear();
        m_display->setFocus();
    });

    QPushButton *back = makeKey(QStringLiteral("←"), QStringLiteral("cmdBack"));
    back->setToolTip(QStringLiteral("倒退"));
    QPushButton *exitKey = makeKey(QStringLiteral("離開"), QStringLiteral("cmdExit"));
    QPushButton *enter = makeKey(QStringLiteral("確定"), QStringLiteral("cmdEnter"));
    connect(back, &QPushButton::clicked, this, [this] {
        backSpace();
        m_display->end(false);
        m_display->setFocus();
    });
    connect(exitKey, &QPushButton::clicked, this, [this] { leave(); });
    connect(enter, &QPushButton::clicked, this, [this] { confirm(); });
    auto *side = new QVBoxLayout;
    side->setSpacing(app::TwipsToPixelsX(45));
    side->addWidget(back, 1);
    side->addWidget(exitKey, 1);
    side->addWidget(enter, 2);

    auto *numPad = new QHBoxLayout;
    numPad->setSpacing(app::TwipsToPixelsX(45));
    numPad->addLayout(digits, 3);
    numPad->addLayout(side, 1);

    // The display sits over the digits, level with the "+" row of the letters.
    auto *right = new QVBoxLayout;
    right->setSpacing(app::TwipsToPixelsX(45));
    m_display->setFixedHeight(plus->minimumHeight() + app::TwipsToPixelsX(200));
    right->addWidget(m_display);
    right->addLayout(numPad, 1);

    auto *body = new QHBoxLayout;
    body->setSpacing(app::TwipsToPixelsX(120));
    body->addLayout(letters, 6);
    body->addLayout(right, 4);

    buildStatus();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(app::TwipsToPixelsX(60), app::TwipsToPixelsX(60), app::TwipsToPixelsX(60), app::TwipsToPixelsX(30));
    root->setSpacing(app::TwipsToPixelsX(60));
    root->addLayout(body, 1);
    root->addWidget(m_status);

    setWindowTitle(kANumTitle);
    m_status->setText(kANumLoadStatus);
}

// Adds at the end even when the caret stands elsewhere, then returns the focus to the display so
// that typing can go on.
void FrmANumKey::append(const QString &s)
{
    m_display->setText(m_display->text() + s);
    m_display->end(false);
    m_display->setFocus();
}

// Deselecting comes after the focus change, so a selection made by that change is dropped as well
// and the next typed character does not replace the text.
void FrmANumKey::caretToEnd()
{
    m_display->setFocus();
    m_display->deselect();
    m_display->end(false);
}

// The display handles typed characters itself; QLineEdit passes Return and Enter on to the form,
// where they confirm.
void FrmANumKey::keyPressEvent(QKeyEvent *event)
{
    app::RunTrail(QStringLiteral("frmNumKey_Form_KeyPress"), [&] {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            confirm();
    });
    // Escape and every other key that reaches the form do nothing here.
    event->accept();
}

void FrmANumKey::showEvent(QShowEvent *event)
{
    KeypadForm::showEvent(event);
    // The dialog hands the first focus over as a tab focus, which selects the whole text; the
    // caret belongs at the end, so the shown text is extended rather than typed over.
    QMetaObject::invokeMethod(this, [this] { caretToEnd(); }, Qt::QueuedConnection);
}

void FrmANumKey::prepareInput(const QString &pvDefault)
{
    prepare(kANumTitle, QString(), pvDefault, false);
}

// An empty header falls back to the standard title but leaves the status line empty. The true
// makes answer() strip the card marks; after prepareInput() the text ";123?" would come back
// whole.
void FrmANumKey::prepareInput2(const QString &pvHeader, const QString &pvDefault)
{
    prepare(pvHeader.isEmpty() ? kANumTitle : pvHeader, pvHeader, pvDefault, true);
}

// ActivationChange arrives on gaining and on losing activation, hence the isActiveWindow() test.
// Returning to the form puts the caret at the end again.
void FrmANumKey::changeEvent(QEvent *event)
{
    KeypadForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        caretToEnd();
}

bool FrmANumKey::ShowInput(QString &pvInputText, const QString &pvDefault)
{
    return run("frmNumKey_ShowInput", [&] { prepareInput(pvDefault); }, pvInputText);
}

bool FrmANumKey::ShowInput2(QString &pvInputText, const QString &pvHeader, const QString &pvDefault)
{
    return run("frmNumKey_ShowInput2", [&] { prepareInput2(pvHeader, pvDefault); }, pvInputText);
}

} // namespace rv::dialogs
