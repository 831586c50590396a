/*
 * Builds the booking board's settings page, which shows stored colours, options and flag captions
 * and saves each change as the operator makes it. The constructor creates the widgets and files
 * most of them in maps, by setting key or object name, through which the other methods find them.
 * Values come in from BoardSetting through the Load methods and go out through SaveBoardSetting,
 * from a check box click or from eventFilter. After construction the colour boxes show just their
 * defaults, so the Load methods must run before the page reflects the store. The totals are
 * display only and are filled through setTotal.
 */
#include "booking/settings_tab.h"
#include "widgets/touch.h"
#include "app/error_trail.h"
#include "widgets/window_helpers.h"
#include "booking/booking_row.h"
#include "booking/date_picker_form.h"
#include "booking/finder_settings.h"
#include "widgets/grid.h"
#include "dialogs/color_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace rv::booking {
namespace {

namespace settings = platform::settings;

// An option's setting key is also its check box's name.
struct Option {
    const settings::Setting &setting;
    const char *caption;
    // An option that is not shown still gets a check box, so its setting can be loaded and read
    // like the others.
    bool shown;
};
const Option kOptions[] = {
    {settings::EnterToday, "進入時預設今日餐期", true},
    {settings::MsgDisplayTbl, "訊息列顯示入座桌數", false},
    {settings::GenCheck, "產生帳單", false},
};

// A colour's default as the table stores it (a decimal &HBBGGRR).
constexpr quint32 defaultBgr(const settings::Setting &s)
{
    // Takes the text digit by digit, "255" growing as 2, 25, 255. There is no handling of a sign,
    // a blank or a "&H" prefix, so the default must be plain decimal digits.
    quint32 v = 0;
    for (const char *p = s.defaultValue; *p; ++p)
        v = v * 10 + static_cast<quint32>(*p - '0');
    return v;
}

constexpr SettingsTab::Colour colourOf(const settings::Setting &s, const char *box, const char *caption)
{
    // Keeps the address of the setting, which must therefore live as long as the static colour
    // list.
    return {s.key, box, caption, defaultBgr(s), &s};
}

const settings::Setting *colourSetting(const QString &key)
{
    for (const SettingsTab::Colour &c : SettingsTab::Colours())
        if (key == QLatin1String(c.key))
            return c.setting;
    // A key outside the colour list has no Setting; PickColour then saves under the bare key.
    return nullptr;
}

QString styleFor(quint32 bgr)
{
    return QStringLiteral("QLineEdit { background-color: %1; }").arg(app::VbColor(bgr).name());
}

} // namespace

const QList<SettingsTab::Colour> &SettingsTab::Colours()
{
    // Built once, on the first call, and shared by reference afterwards. The order here is the
    // order of the rows in the colour frame.
    static const QList<Colour> colours = {
        colourOf(settings::BookColor, "txtBookColor", "訂位"),
        colourOf(settings::HolidayColor, "txtHolidayColor", "假日"),
        colourOf(settings::NormalDayColor, "txtNormalDayColor", "平日"),
        colourOf(settings::SeatColor, "txtSeatColor", "入座"),
        colourOf(settings::CheckColor, "txtCheckColor", "已結帳"),
        colourOf(settings::NotSeatColor, "txtNotSeatColor", "過時未入座"),
        colourOf(settings::ContinueColor, "txtContinueColor", "跨餐"),
        colourOf(settings::PayContinueColor, "txtPayContinueColor", "跨餐且已結帳"),
    };
    return colours;
}

// Reads both notations a setting may hold: "&H80FF&" loses its prefix and trailing ampersand and
// gives 33023, the same as the decimal text "33023". Empty, unreadable, negative and zero values
// all end as 0 and return def. A stored black is thus indistinguishable from no colour, which
// LoadColours makes up for.
quint32 SettingsTab::StoredColour(const QString &text, quint32 def)
{
    const QString t = text.trimmed();
    bool ok = false;
    unsigned long v = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        v = t.mid(2).remove(QLatin1Char('&')).toULong(&ok, 16);
    else
        v = static_cast<unsigned long>(std::max(0LL, LeadingNumber(t)));
    // The mask keeps the three colour bytes and drops anything above them.
    return v == 0 ? def : static_cast<quint32>(v & 0xFFFFFF);
}

// Blue goes into the high byte and red into the low one, the reverse of the usual RGB order. Red
// 255, green 128, blue 0 gives 0x0080FF, or 33023.
quint32 SettingsTab::BgrOf(const QColor &c)
{
    return (static_cast<quint32>(c.blue()) << 16) | (static_cast<quint32>(c.green()) << 8)
           | static_cast<quint32>(c.red());
}

SettingsTab::SettingsTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabSettings"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(24);
    auto *left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(buildColours());
    left->addWidget(buildOptions());
    left->addStretch(1);
    h->addLayout(left);
    h->addWidget(buildTotals());
    // The finder's part scrolls where the screen is short (800×600) rather than squeezing its lists.
    auto *finderPart = new QScrollArea(this);
    finderPart->setWidgetResizable(true);
    finderPart->setFrameShape(QFrame::NoFrame);
    finderPart->setWidget(new FinderSettings(finderPart));
    // The stretch factor gives the spare width to the finder's part, leaving the other two columns
    // at their natural size.
    h->addWidget(finderPart, 1);
    // Comes last, when the child widgets of the page have been built.
    widgets::TouchAll(this);
}

QWidget *SettingsTab::buildColours()
{
    auto *frame = new QGroupBox(QStringLiteral("設定顏色"), this);
    frame->setObjectName(QStringLiteral("fraColor"));
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(8);
    int r = 0;
    for (const Colour &c : Colours()) {
        auto *label = new QLabel(QString::fromUtf8(c.caption), frame);
        auto *box = new QLineEdit(frame);
        box->setObjectName(QString::fromLatin1(c.box));
        box->setReadOnly(true);
        box->setFixedWidth(110);
        // Typing is no use in a colour box; the keyboard opens the dialog like a double-click.
        box->setFocusPolicy(Qt::StrongFocus);
        box->setCursor(Qt::PointingHandCursor);
        // The box has no click signal to connect to; double-clicks and keys reach PickColour
        // through eventFilter.
        box->installEventFilter(this);
        label->setBuddy(box);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(box, r, 1);
        // Must come before showColour, which takes the box from this map without checking that it
        // is there.
        m_colourBoxes.insert(QString::fromLatin1(c.key), box);
        showColour(QString::fromLatin1(c.key), c.def);
        ++r;
    }
    return frame;
}

QWidget *SettingsTab::buildOptions()
{
    auto *w = new QWidget(this);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    for (const Option &o : kOptions) {
        auto *chk = new QCheckBox(QString::fromUtf8(o.caption), w);
        const QString name = QString::fromLatin1(o.setting.key);
        // The click handler outlives this loop, so it captures the name and this pointer by value.
        // The pointer stays good because it leads to the setting itself, not to the loop variable.
        const settings::Setting *setting = &o.setting;
        chk->setObjectName(name);
        chk->setVisible(o.shown);
        // Only the operator's click stores: loading the settings into the box does not.
        connect(chk, &QCheckBox::clicked, this, [name, setting](bool on) {
            app::RunTrail(QStringLiteral("fmRV_") + name + QStringLiteral("_Click"),
                          [&] { SaveBoardSetting(*setting, on ? QStringLiteral("1") : QStringLiteral("0")); });
        });
        m_options.insert(name, chk);
        // Hidden options use up no grid row. With one option shown, the two caption boxes below
        // land in rows 1 and 2.
        if (o.shown)
            grid->addWidget(chk, r++, 0, 1, 2);
    }
    // Makes one labelled entry box in the next free row; r is captured by reference and moves on
    // with each call.
    const auto caption = [&](const char *name, const char *label) {
        auto *box = new QLineEdit(w);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(180);
        app::UseEntryKeys(box);
        // Lets eventFilter see the focus leave the box, which is the moment the caption is saved.
        box->installEventFilter(this);
        auto *l = new QLabel(QString::fromUtf8(label), w);
        l->setBuddy(box);
        grid->addWidget(l, r, 0, Qt::AlignRight);
        grid->addWidget(box, r++, 1);
        return box;
    };
    m_txtTFlag = caption("txtTFlag", "特殊備註(T)：");
    m_txtJFlag = caption("txtJFlag", "特殊備註(J)：");
    return w;
}

void SettingsTab::addTotal(QGridLayout *layout, int row, const char *name, const char *caption, bool shown)
{
    auto *label = new QLabel(QString::fromUtf8(caption));
    auto *box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    // Keeps the tab key and the mouse from stopping at a box that only displays a figure.
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(90);
    layout->addWidget(label, row, 0, Qt::AlignRight);
    layout->addWidget(box, row, 1);
    label->setVisible(shown);
    box->setVisible(shown);
    // Hidden totals are filed as well, so setTotal and totalText work on them in the same way.
    m_totals.insert(box->objectName(), box);
}

QWidget *SettingsTab::buildTotals()
{
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    addTotal(grid, 0, "txtTotalTblSeat", "座位總計：", true);
    addTotal(grid, 1, "txtTotalCust", "本時段總人數：", true);
    addTotal(grid, 2, "txtTotalBookCust", "訂位人數：", true);
    addTotal(grid, 3, "txtTotalSeatCust", "入座未結帳人數：", false);
    addTotal(grid, 4, "txtTotalLeaveCust", "離場人數：", false);
    addTotal(grid, 5, "txtTotalCheckCust", "結帳人數：", false);
    addTotal(grid, 6, "txtTotalBookNotSeat", "訂位未入座人數：", false);
    addTotal(grid, 7, "txtTotalDayCust", "本日入座人數累計：", false);
    // The empty third column takes the spare width, so captions and figures stay close together.
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    m_fgCustList = new data::FlexGrid(w);
    m_fgCustList->setObjectName(QStringLiteral("fgCustList"));
    m_fgCustList->setMinimumWidth(260);
    v->addWidget(m_fgCustList, 1);
    // Needs m_fgCustList to exist, since it dereferences the pointer at once.
    PrepareCustList();
    return w;
}

void SettingsTab::PrepareCustList()
{
    data::FlexGrid &g = *m_fgCustList;
    g.setFormatString(QStringLiteral("名稱|數量"));
    // Cuts the grid back to a single row, so a repeated call drops the entries listed before.
    g.setRows(1);
    g.setFixedAlignment(0, data::FlexGrid::Align::Centre);
    g.setFixedAlignment(1, data::FlexGrid::Align::Centre);
    g.setColAlignment(0, data::FlexGrid::Align::Left);
    g.setColAlignment(1, data::FlexGrid::Align::Right);
    g.AutoSize(0, 1);
}

void SettingsTab::LoadFlagCaptions()
{
    // Setting the text does not save it: the captions are stored when the focus leaves the box,
    // not when the text changes.
    m_txtJFlag->setText(BoardSetting(settings::JFlag));
    m_txtTFlag->setText(BoardSetting(settings::TFlag));
}

void SettingsTab::LoadOption(const platform::settings::Setting &option)
{
    // An option without a check box on this page is ignored.
    QCheckBox *chk = m_options.value(QString::fromLatin1(option.key));
    if (!chk)
        return;
    bool ok = false;
    const int v = BoardSetting(option).trimmed().toInt(&ok);
    // Only text that reads as a whole number other than zero ticks the box: "1" does, while "0",
    // an empty value or "abc" clears it.
    chk->setChecked(ok && v != 0);
}

void SettingsTab::LoadColours()
{
    for (const Colour &c : Colours()) {
        const QString key = QString::fromLatin1(c.key);
        const QString stored = BoardSetting(*c.setting);
        quint32 bgr = StoredColour(stored, c.def);
        // m_picked remembers the colours chosen on this page. If black was picked, the store holds
        // "0", which StoredColour turns into the default; the remembered value brings the black
        // back.
        const auto picked = m_picked.constFind(key);
        if (picked != m_picked.cend()) {
            // Compares with the exact decimal text PickColour saved, so the remembered colour
            // counts only while the store still holds that choice.
            if (stored.trimmed() == QString::number(*picked))
                bgr = *picked;
            else
                m_picked.erase(picked);   // changed elsewhere since: the store has the last word
        }
        showColour(key, bgr);
    }
}

void SettingsTab::showColour(const QString &key, quint32 bgr)
{
    QLineEdit *box = m_colourBoxes.value(key);
    // The property holds the value that colourValue reads back; the style sheet only paints it.
    // Both are set here so that they cannot drift apart.
    box->setProperty("bgr", bgr);
    box->setStyleSheet(styleFor(bgr));
}

void SettingsTab::PickColour(const QString &key)
{
    // colourBox dereferences its result, so the key must belong to a box on this page.
    app::RunTrail(QStringLiteral("fmRV_") + colourBox(key).objectName() + QStringLiteral("_DblClick"), [&] {
        QColor c = colour(key);
        // A cancelled dialog leaves the store, the box and m_picked as they were.
        if (!dialogs::ColorDialog().ChooseColor(c) || !c.isValid())
            return;
        const quint32 bgr = BgrOf(c);
        if (const settings::Setting *s = colourSetting(key))
            SaveBoardSetting(*s, QString::number(bgr));
        else
            SaveBoardSetting(key, QString::number(bgr));
        // Done after the save, so if saving throws, the page goes on showing the previous colour.
        m_picked.insert(key, bgr);
        showColour(key, bgr);
    });
}

void SettingsTab::FlagCaptionLeft(QLineEdit *box)
{
    app::RunTrail(QStringLiteral("fmRV_") + box->objectName() + QStringLiteral("_LostFocus"), [&] {
        const QString text = box->text().trimmed();
        // Writes the trimmed text back only when it differs, since setText also moves the cursor
        // and clears the undo history.
        if (box->text() != text)
            box->setText(text);
        // Any box other than m_txtTFlag is saved as the J caption; eventFilter passes in just
        // these two. The save happens on every leave, changed or not.
        SaveBoardSetting(box == m_txtTFlag ? settings::TFlag : settings::JFlag, text);
    });
}

// The three option getters dereference the box unchecked. This holds because buildOptions makes
// one for each entry of kOptions, hidden ones included, so removing an entry means removing its
// getter.
bool SettingsTab::enterToday() const { return m_options.value(QLatin1String(settings::EnterToday.key))->isChecked(); }
bool SettingsTab::msgDisplayTbl() const
{
    return m_options.value(QLatin1String(settings::MsgDisplayTbl.key))->isChecked();
}
bool SettingsTab::genCheck() const { return m_options.value(QLatin1String(settings::GenCheck.key))->isChecked(); }

quint32 SettingsTab::colourValue(const QString &key) const
{
    QLineEdit *box = m_colourBoxes.value(key);
    // Returns 0 for an unknown key, which is also the value of black; colour() tells the two apart
    // by returning an invalid QColor.
    return box ? box->property("bgr").toUInt() : 0;
}

QColor SettingsTab::colour(const QString &key) const
{
    return m_colourBoxes.contains(key) ? app::VbColor(colourValue(key)) : QColor();
}

void SettingsTab::setTotal(const QString &name, long long value)
{
    // A name without a box is passed over silently.
    if (QLineEdit *box = m_totals.value(name))
        box->setText(QString::number(value));
}

QString SettingsTab::totalText(const QString &name) const
{
    QLineEdit *box = m_totals.value(name);
    return box ? box->text() : QString();
}

// Returns a reference, so the name must be the key of an existing option; the same goes for
// colourBox and its colour key.
QCheckBox &SettingsTab::checkBox(const QString &name) const { return *m_options.value(name); }
QLineEdit &SettingsTab::colourBox(const QString &key) const { return *m_colourBoxes.value(key); }

bool SettingsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtTFlag || watched == m_txtJFlag) {
        if (event->type() == QEvent::FocusOut)
            FlagCaptionLeft(static_cast<QLineEdit *>(watched));
        // The event is passed on even after the save, so the line edit still does its own focus
        // handling.
        return QWidget::eventFilter(watched, event);
    }
    // The map runs from key to box, so the key for the watched box is found by walking through the
    // values.
    for (auto it = m_colourBoxes.cbegin(); it != m_colourBoxes.cend(); ++it) {
        if (it.value() != watched)
            continue;
        if (event->type() == QEvent::MouseButtonDblClick) {
            PickColour(it.key());
            // Returning true ends the event here, so the line edit does not also act on the
            // double-click; the keys below are treated alike.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
                PickColour(it.key());
                return true;
            }
        }
        // The box was found but the event is of no interest, so it goes to the base class. Tab,
        // for example, still moves the focus.
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace rv::booking
