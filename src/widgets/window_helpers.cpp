#include "widgets/window_helpers.h"
#include "platform/codepage.h"
#include "widgets/touch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QValidator>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace rv::app {
namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTaskBarTwips = 375.0;

const QScreen *screenOr(const QScreen *s) { return s ? s : QGuiApplication::primaryScreen(); }
double dpiX(const QScreen *s) { s = screenOr(s); return s ? s->logicalDotsPerInchX() : 96.0; }
double dpiY(const QScreen *s) { s = screenOr(s); return s ? s->logicalDotsPerInchY() : 96.0; }

// A line edit that belongs to a combo or spin box is part of that control, not a text box.
bool isTextBox(QWidget *w)
{
    if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        return true;
    if (!qobject_cast<QLineEdit *>(w))
        return false;
    QWidget *p = w->parentWidget();
    return !(qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p));
}

void setReadOnly(QWidget *w, bool ro)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(ro);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setReadOnly(ro);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setReadOnly(ro);
}

void setBack(QWidget *w, quint32 bgr)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, VbColor(bgr));
    pal.setColor(QPalette::Button, VbColor(bgr));
    w->setPalette(pal);
}

void place(QWidget *form, bool corner)
{
    if (!form)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // A form not yet shown has the size of its last showing, or none: its layout gives the real one.
    if (form->layout())
        form->layout()->activate();
    const QSize size = form->frameGeometry().size();
    const double sw = PixelsToTwipsX(area.width(), screen), sh = PixelsToTwipsY(area.height(), screen);
    const double fw = PixelsToTwipsX(size.width(), screen), fh = PixelsToTwipsY(size.height(), screen);
    const double left = corner ? sw - fw : (sw - fw) / 2;
    const double top = corner ? sh - fh - kTaskBarTwips : (sh - fh - kTaskBarTwips) / 2;
    form->move(area.x() + TwipsToPixelsX(left, screen), area.y() + TwipsToPixelsY(top, screen));
    // The suite's places assume a screen that holds the form; a small one gets it whole instead.
    widgets::FitOnScreen(form);
}
// Owned by the field it watches.
class EntryKeys final : public QObject {
public:
    explicit EntryKeys(QWidget *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::FocusIn) {
            // After the mouse press that gave the focus has placed the cursor.
            QTimer::singleShot(0, field, [field] { SelectAllText(field); });
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
                return EnterToTab(field, key->key());
        }
        return false;
    }
};

// Raises and activates a dialog whenever it is shown: a reused window keeps its old place in the
// stacking order, which without a window manager can lie below the window that opened it.
class RaiseOnShow final : public QObject {
public:
    explicit RaiseOnShow(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *w = static_cast<QWidget *>(watched);
            w->raise();
            w->activateWindow();
        }
        return false;
    }
};

// Refuses any edit that leaves a text longer than its column.
class LengthValidator final : public QValidator {
public:
    LengthValidator(int size, TextUnit unit, QObject *parent) : QValidator(parent), m_size(size), m_unit(unit) {}
    State validate(QString &input, int &) const override
    {
        return TextLength(input, m_unit) <= m_size ? Acceptable : Invalid;
    }
    int size() const { return m_size; }
    TextUnit unit() const { return m_unit; }

private:
    int m_size;
    TextUnit m_unit;
};

bool isOwnWindow(const QWidget *dialog, const QWidget *w)
{
    return dialog && w && (w == dialog || dialog->isAncestorOf(w));
}

} // namespace

int TwipsToPixelsX(double twips, const QScreen *screen) { return qRound(twips * dpiX(screen) / kTwipsPerInch); }
int TwipsToPixelsY(double twips, const QScreen *screen) { return qRound(twips * dpiY(screen) / kTwipsPerInch); }
double PixelsToTwipsX(int pixels, const QScreen *screen) { return pixels * kTwipsPerInch / dpiX(screen); }
double PixelsToTwipsY(int pixels, const QScreen *screen) { return pixels * kTwipsPerInch / dpiY(screen); }

QColor VbColor(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void CenterForm(QWidget *form) { place(form, false); }
void CornerForm(QWidget *form) { place(form, true); }

QWidget *CallerWindow(const QWidget *dialog)
{
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (w)
            w = w->window();
        if (w && w->isVisible() && !isOwnWindow(dialog, w))
            return w;
    }
    // Nothing active (no window manager gave the focus back): the visible window that is no dialog.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && !qobject_cast<QDialog *>(w) && !isOwnWindow(dialog, w) && w->isWindow())
            return w;
    return nullptr;
}

int ExecAbove(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    QPointer<QWidget> caller = CallerWindow(dialog);
    QPointer<QWidget> owner = dialog->parentWidget();
    const bool adopt = caller && caller != owner;
    // A window the program placed keeps its place; one never placed is centred on its caller.
    const auto reparent = [dialog](QWidget *parent) {
        const bool placed = dialog->testAttribute(Qt::WA_Moved);
        const QPoint at = dialog->pos();
        dialog->setParent(parent, dialog->windowFlags());
        if (placed)
            dialog->move(at);
    };
    if (adopt)
        reparent(caller);   // parented only while shown: the forms of the registry outlive any one caller
    static const char *const kMark = "rvRaiseOnShow";
    if (!dialog->property(kMark).toBool()) {
        dialog->setProperty(kMark, true);
        new RaiseOnShow(dialog);
    }
    QPointer<QDialog> guard = dialog;
    const int result = dialog->exec();
    if (guard && adopt)
        reparent(owner);
    if (caller && caller->isVisible()) {
        caller->raise();
        caller->activateWindow();
    }
    return result;
}

qsizetype TextLength(const QString &text, TextUnit unit)
{
    if (unit == TextUnit::CodePageBytes)
        return platform::CodePage::fromUnicode(text).size();
    qsizetype n = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate())
            ++it;
        ++n;
    }
    return n;
}

void LimitText(QLineEdit *field, int size, TextUnit unit)
{
    if (!field)
        return;
    auto *old = const_cast<QValidator *>(field->validator());
    field->setValidator(new LengthValidator(size, unit, field));
    if (dynamic_cast<LengthValidator *>(old))
        delete old;
}

int TextLimit(const QLineEdit *field, TextUnit *unit)
{
    const auto *v = field ? dynamic_cast<const LengthValidator *>(field->validator()) : nullptr;
    if (!v)
        return 0;
    if (unit)
        *unit = v->unit();
    return v->size();
}

void SelectAllText(QWidget *control)
{
    if (auto *e = qobject_cast<QLineEdit *>(control))
        e->setSelection(0, static_cast<int>(e->text().size()));
    else if (auto *c = qobject_cast<QComboBox *>(control); c && c->lineEdit())
        c->lineEdit()->selectAll();
    else if (auto *t = qobject_cast<QTextEdit *>(control))
        t->selectAll();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(control))
        p->selectAll();
}

namespace {
// One per window, watching its push buttons.
class ButtonEnterKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};
} // namespace

void EnterPressesButtons(QWidget *root)
{
    if (!root)
        return;
    static const char *const kFilter = "rvButtonEnterKeys";
    auto *filter = root->findChild<ButtonEnterKeys *>(QLatin1String(kFilter), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new ButtonEnterKeys(root);
        filter->setObjectName(QLatin1String(kFilter));
    }
    static const char *const kMark = "rvEnterPresses";
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->property(kMark).toBool())
            continue;
        b->setProperty(kMark, true);
        b->installEventFilter(filter);
    }
}

void UseEntryKeys(QWidget *field)
{
    static const char *const kMark = "rvEntryKeys";
    if (!field || field->property(kMark).toBool())
        return;
    field->setProperty(kMark, true);
    new EntryKeys(field);
}

bool EnterToTab(QWidget *control, int qtKey)
{
    bool forward = true;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        break;
    case Qt::Key_Up:
        forward = false;
        break;
    default:
        return false;
    }
    if (!control)
        return true;
    // The window moves the focus as it does for a typed Tab; the field itself never sees the
    // key, so a multi-line box does not insert a tab character.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(control->window(), &tab);
    return true;
}

void SetEditColors(QWidget *form)
{
    if (!form)
        return;
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (isTextBox(w)) {
            const bool tabStop = w->focusPolicy() & Qt::TabFocus;
            setReadOnly(w, !tabStop);
            setBack(w, tabStop ? kEditBack : kReadOnlyBack);
        } else if (qobject_cast<QComboBox *>(w)) {
            w->setEnabled(true);
            setBack(w, kEditBack);
        } else if (qobject_cast<QRadioButton *>(w)) {
            w->setEnabled(true);
        }
    }
}

void ClearInputs(QWidget *form)
{
    if (!form)
        return;
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString name = w->objectName();
        if (!name.startsWith(QLatin1String("txt")) && !name.startsWith(QLatin1String("cbo")))
            continue;
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentText(QString());   // a list-only box keeps its choice, as it has no text to empty
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->clear();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->clear();
        else if (w->metaObject()->indexOfProperty("text") >= 0)
            w->setProperty("text", QString());
    }
}

} // namespace rv::app
