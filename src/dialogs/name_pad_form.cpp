/*
 * Builds the touch window for a guest's name and runs it. The constructor makes the keys once; the
 * form is then reused, so prepare must run before each showing to reset m_confirmed, the shown
 * text and the phrase captions. Keys feed append, which edits m_display, the one place where the
 * name is held. Confirming sets m_confirmed before hiding the form, while the other ways out just
 * hide it. Hiding ends the modal loop in ShowNames, and answer then hands out the text only if
 * m_confirmed is set.
 */
#include "dialogs/name_pad_form.h"

#include "app/error_trail.h"
#include "widgets/touch.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rv::dialogs {

namespace {
// Red sits in the low byte: blue 0x80, green 0xFF, red 0xFF. Read as RGB, the same number would be
// a light cyan.
constexpr unsigned kLightYellow = 0x0080FFFF;
const QString kTitle = QStringLiteral("姓名輸入視窗");
} // namespace

const QStringList &CommonSurnames()
{
    // Built on the first call and kept, so the returned reference stays valid. The blank that ends
    // the first literal keeps 周 and 徐 apart where the two join. The 40 names fill five rows of
    // eight keys.
    static const QStringList names = QString::fromUtf8("陳 林 黃 張 李 王 吳 劉 蔡 楊 許 鄭 謝 郭 洪 曾 邱 廖 賴 周 "
                                                       "徐 蘇 葉 莊 呂 江 何 蕭 羅 高 潘 簡 朱 鍾 游 彭 詹 施 胡 沈")
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return names;
}

FrmNamePad::FrmNamePad(QWidget *parent) : QDialog(parent), m_display(new QLineEdit(this)), m_head(new QLabel(this))
{
    setObjectName(QStringLiteral("frmNamePad"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kTitle);

    m_display->setObjectName(QStringLiteral("txtInput"));
    QFont df = m_display->font();
    df.setPointSize(24);
    df.setBold(true);
    m_display->setFont(df);
    m_display->setFixedHeight(app::TwipsToPixelsY(900));
    QPalette pal = m_display->palette();
    pal.setColor(QPalette::Base, app::VbColor(kLightYellow));
    pal.setColor(QPalette::Text, Qt::black);
    m_display->setPalette(pal);
    m_head->setObjectName(QStringLiteral("lblHead"));

    auto *surnames = new QGridLayout;
    surnames->setSpacing(app::TwipsToPixelsX(60));
    const QStringList &names = CommonSurnames();
    for (int i = 0; i < names.size(); ++i) {
        const QString n = names.at(i);
        QPushButton *b = makeKey(n, QStringLiteral("cmdName_%1").arg(i + 1));
        // n is captured by value because the lambda outlives the loop.
        connect(b, &QPushButton::clicked, this, [this, n] { append(n); });
        // With eight columns, index 9 lands in row 1, column 1.
        surnames->addWidget(b, i / kSurnameColumns, i % kSurnameColumns);
    }
    auto *phrases = new QGridLayout;
    phrases->setSpacing(app::TwipsToPixelsX(60));
    for (int i = 0; i < kPhraseKeys; ++i) {
        QPushButton *b = makeKey(QString(), QStringLiteral("cmdPhrase_%1").arg(i + 1));
        // The button is captured, not its caption: prepare gives it a new text for every caller.
        connect(b, &QPushButton::clicked, this, [this, b] { append(b->text()); });
        QSizePolicy keep = b->sizePolicy();
        // A hidden phrase key keeps its cell, so the others neither move nor grow when a caller
        // offers fewer phrases.
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
        phrases->addWidget(b, i / (kPhraseKeys / 2), i % (kPhraseKeys / 2));
        m_phrases.append(b);
    }

    QPushButton *back = makeKey(QStringLiteral("←"), QStringLiteral("cmdBack"));
    back->setToolTip(QStringLiteral("倒退"));
    QPushButton *clear = makeKey(QStringLiteral("清除"), QStringLiteral("cmdClear"));
    QPushButton *exitKey = makeKey(QStringLiteral("離開"), QStringLiteral("cmdExit"));
    QPushButton *enter = makeKey(QStringLiteral("確定"), QStringLiteral("cmdEnter"));
    connect(back, &QPushButton::clicked, this, [this] {
        QString t = m_display->text();
        // Takes the last character off wherever the cursor stands; an empty text stays empty.
        t.chop(1);
        m_display->setText(t);
    });
    connect(clear, &QPushButton::clicked, m_display, &QLineEdit::clear);
    connect(exitKey, &QPushButton::clicked, this, &QDialog::hide);
    connect(enter, &QPushButton::clicked, this, [this] {
        // Must be set before hide, because answer reads it as soon as the modal loop has ended.
        m_confirmed = true;
        hide();
    });
    auto *side = new QVBoxLayout;
    side->setSpacing(app::TwipsToPixelsX(60));
    side->addWidget(back, 1);
    side->addWidget(clear, 1);
    side->addWidget(exitKey, 1);
    side->addWidget(enter, 2);

    auto *keys = new QVBoxLayout;
    keys->setSpacing(app::TwipsToPixelsX(120));
    // The stretches match the rows, five of surnames and two of phrases (12 keys, six to a row),
    // so all keys come out about equally high.
    keys->addLayout(surnames, 5);
    keys->addLayout(phrases, 2);
    auto *row = new QHBoxLayout;
    row->setSpacing(app::TwipsToPixelsX(120));
    row->addLayout(keys, 6);
    row->addLayout(side, 1);

    auto *root = new QVBoxLayout(this);
    const int m = app::TwipsToPixelsX(90);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(app::TwipsToPixelsX(90));
    root->addWidget(m_head);
    root->addWidget(m_display);
    root->addLayout(row, 1);
    resize(sizeHint());
}

QPushButton *FrmNamePad::makeKey(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Keeps QDialog from making one of the keys its default button; Enter belongs to
    // keyPressEvent.
    b->setAutoDefault(false);
    // The display keeps the focus, so the keyboard and an input method type into it throughout.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = QApplication::font();
    f.setPointSize(18);
    f.setBold(true);
    b->setFont(f);
    // A push button does not grow in height by default; the stretches of the layouts need keys
    // that do.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumSize(widgets::kTouchTarget + 14, widgets::kTouchTarget + 10);
    return b;
}

void FrmNamePad::append(const QString &s)
{
    // A key adds to the name; the selection the focus may have made is no text to replace.
    if (m_display->hasSelectedText()) {
        m_display->deselect();
        m_display->end(false);
    }
    // Goes in at the cursor: with it after 陳 in "陳小姐", the key 林 gives "陳林小姐".
    m_display->insert(s);
    m_display->setFocus();
}

void FrmNamePad::prepare(const QString &pvText, const QString &pvHead, const QStringList &pvPhrases)
{
    // Without this reset, a confirmation from the last showing would turn a later 離開 into a yes.
    m_confirmed = false;
    m_head->setText(pvHead);
    m_head->setVisible(!pvHead.isEmpty());
    m_display->setText(pvText);
    m_display->setCursorPosition(static_cast<int>(pvText.size()));
    for (int i = 0; i < m_phrases.size(); ++i) {
        // value gives an empty string past the end of the list. Three phrases show keys 0 to 2 and
        // hide 3 to 11; phrases beyond the twelfth are not shown.
        const QString p = pvPhrases.value(i).trimmed();
        m_phrases.at(i)->setText(p);
        m_phrases.at(i)->setVisible(!p.isEmpty());
    }
    app::CenterForm(this);
}

bool FrmNamePad::ShowNames(QString &pvText, const QString &pvHead, const QStringList &pvPhrases)
{
    // Stays false unless the body gets as far as answer.
    bool ok = false;
    app::RunTrail(QStringLiteral("frmNamePad_ShowNames"), [&] {
        prepare(pvText, pvHead, pvPhrases);
        app::ExecAbove(this);
        ok = answer(pvText);
    });
    return ok;
}

bool FrmNamePad::answer(QString &pvText) const
{
    if (!m_confirmed)
        return false;
    // Written only after a confirmation, as typed: not trimmed, and possibly empty.
    pvText = m_display->text();
    return true;
}

QString FrmNamePad::text() const { return m_display->text(); }

void FrmNamePad::keyPressEvent(QKeyEvent *event)
{
    // The line edit has the focus but passes Enter and Escape on to the dialog, so both end up
    // here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_confirmed = true;
        hide();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmNamePad::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_display->setFocus();
    // The window frame is known only once the form is on screen: place it again with the frame.
    QMetaObject::invokeMethod(
        this, [this] { app::CenterForm(this); }, Qt::QueuedConnection);
}

} // namespace rv::dialogs
