/*
 * Shows and edits the settings behind the seating suggestions: measured dining times, table
 * combinations, a cap on arrivals and the preferred areas. The two grids are filled from the
 * database each time the panel is shown, while the cap and areas are read from the board settings
 * when it is built and saved as they change. Adding or removing a combination writes to the
 * database first and then reloads, so the grid reflects what is stored. Grid rows and the list of
 * combination numbers run in parallel and must be rebuilt together.
 */
#include "booking/finder_settings.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "booking/date_picker_form.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "finder/combinations.h"
#include "finder/turn_times.h"
#include "platform/clock.h"
#include "platform/settings_keys.h"
#include "widgets/grid.h"
#include "widgets/window_helpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rv::booking {

namespace {

namespace settings = platform::settings;

constexpr int kTouch = 40; // a finger's target, in pixels

// Auto-default is off so that Enter in a text box does not also press one of these buttons when
// the panel sits in a dialog.
QPushButton *touchButton(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(kTouch);
    b->setAutoDefault(false);
    return b;
}

// TblInfo's tables by area and number, and by name for what the host types.
struct Names {
    QHash<QString, QString> byKey; // "area|tblNo" -> name
    QHash<QString, QPair<QString, QString>> byName; // upper-case name -> (area, tblNo)
};
// Builds both lookups in one pass. Area and table number are reduced to plain integers first, so
// the keys have one form: table 5 of area 2 named A1 gives "2|5" -> A1 and A1 -> (2, 5). If two
// tables share a name, byName keeps the one read last.
Names readNames(data::Connection &cn)
{
    Names n;
    for (auto rs = cn.Open(QStringLiteral("Select AreaNo , TblNo , TblName From TblInfo")); !rs.eof(); rs.moveNext()) {
        const QString area = QString::number(app::LeadingInteger(rs.value(0)));
        const QString no = QString::number(app::LeadingInteger(rs.value(1)));
        n.byKey.insert(area + QLatin1Char('|') + no, rs.value(2).trimmed());
        n.byName.insert(rs.value(2).trimmed().toUpper(), {area, no});
    }
    return n;
}

} // namespace

FinderSettings::FinderSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraFinder"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto *turns = new QGroupBox(QStringLiteral("用餐時間（依本店紀錄）"), this);
    auto *tv = new QVBoxLayout(turns);
    m_turnStamp = new QLabel(turns);
    m_turnStamp->setObjectName(QStringLiteral("lblTurnStamp"));
    m_turnStamp->setWordWrap(true);
    tv->addWidget(m_turnStamp);
    m_turnTimes = new data::FlexGrid(turns);
    m_turnTimes->setObjectName(QStringLiteral("fgTurnTimes"));
    // The headings also fix the column count at six, which showTurnTimes() must match with its
    // tab-separated fields.
    m_turnTimes->setFormatString(QStringLiteral("時段|人數|星期|筆數|分鐘|範圍"));
    m_turnTimes->setMinimumHeight(120);
    tv->addWidget(m_turnTimes, 1);
    auto *again = touchButton("cmdTurnRecompute", "重新計算", turns);
    connect(again, &QPushButton::clicked, this, &FinderSettings::recompute);
    tv->addWidget(again, 0, Qt::AlignLeft);
    v->addWidget(turns, 1);

    auto *combos = new QGroupBox(QStringLiteral("併桌組合"), this);
    auto *cg = new QGridLayout(combos);
    m_combos = new data::FlexGrid(combos);
    m_combos->setObjectName(QStringLiteral("fgCombos"));
    m_combos->setFormatString(QStringLiteral("組合|區域|桌"));
    m_combos->setMinimumHeight(100);
    cg->addWidget(m_combos, 0, 0, 1, 3);
    m_comboTables = new QLineEdit(combos);
    m_comboTables->setObjectName(QStringLiteral("txtComboTables"));
    m_comboTables->setPlaceholderText(QStringLiteral("桌名，例：A1+A2"));
    m_comboTables->setMinimumHeight(kTouch);
    // Enter adds the group typed here, as the button does (not the entry forms' move-on).
    connect(m_comboTables, &QLineEdit::returnPressed, this, &FinderSettings::addCombo);
    cg->addWidget(m_comboTables, 1, 0);
    auto *add = touchButton("cmdComboAdd", "新增併桌", combos);
    connect(add, &QPushButton::clicked, this, &FinderSettings::addCombo);
    cg->addWidget(add, 1, 1);
    auto *remove = touchButton("cmdComboRemove", "刪除所選", combos);
    connect(remove, &QPushButton::clicked, this, &FinderSettings::removeCombo);
    cg->addWidget(remove, 1, 2);
    m_comboMsg = new QLabel(combos);
    m_comboMsg->setObjectName(QStringLiteral("lblComboMsg"));
    cg->addWidget(m_comboMsg, 2, 0, 1, 3);
    v->addWidget(combos, 1);

    auto *pace = new QGroupBox(QStringLiteral("帶位建議"), this);
    auto *pg = new QGridLayout(pace);
    m_cap = new QSpinBox(pace);
    m_cap->setObjectName(QStringLiteral("spnPacingCap"));
    m_cap->setRange(0, 999);
    // Qt shows this text in place of the minimum, so a cap of 0 reads as no limit.
    m_cap->setSpecialValueText(QStringLiteral("不限"));
    m_cap->setMinimumHeight(kTouch);
    m_cap->setMinimumWidth(110);
    // Set before the signal is connected, so loading the stored value does not write it back.
    m_cap->setValue(PacingCap());
    // Saves on each change. With Qt's default keyboard tracking that includes typing: entering 12
    // stores 1 and then 12.
    connect(m_cap, &QSpinBox::valueChanged, this, [](int cap) {
        app::RunTrail(QStringLiteral("fmRV_PacingCap_Change"),
                      [&] { SaveBoardSetting(settings::PacingCap, QString::number(cap)); });
    });
    auto *capLabel = new QLabel(QStringLiteral("每15分鐘入座上限："), pace);
    capLabel->setBuddy(m_cap);
    pg->addWidget(capLabel, 0, 0, Qt::AlignRight);
    pg->addWidget(m_cap, 0, 1);
    m_areas = new QLineEdit(pace);
    m_areas->setObjectName(QStringLiteral("txtSuggestAreas"));
    m_areas->setPlaceholderText(QStringLiteral("區域編號，例：2,1"));
    m_areas->setMinimumHeight(kTouch);
    m_areas->setText(SuggestAreas().join(QLatin1Char(',')));
    app::UseEntryKeys(m_areas);
    // Cleans the list when editing ends: plain and full-width commas and blanks all separate, and
    // entries without a positive number are dropped. "2，0 1" becomes "2,1". The order is kept, as
    // are repeated areas, and the box then shows exactly what is saved.
    connect(m_areas, &QLineEdit::editingFinished, this, [this] {
        QStringList areas;
        for (const QString &a :
             m_areas->text().split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts))
            if (app::LeadingInteger(a) > 0)
                areas << QString::number(app::LeadingInteger(a));
        m_areas->setText(areas.join(QLatin1Char(',')));
        app::RunTrail(QStringLiteral("fmRV_SuggestAreas_Change"),
                      [&] { SaveBoardSetting(settings::SuggestAreas, areas.join(QLatin1Char(','))); });
    });
    auto *areaLabel = new QLabel(QStringLiteral("優先區域："), pace);
    areaLabel->setBuddy(m_areas);
    pg->addWidget(areaLabel, 1, 0, Qt::AlignRight);
    pg->addWidget(m_areas, 1, 1);
    v->addWidget(pace);
}

// A negative stored value counts as 0, the value the spin box shows as no limit.
int FinderSettings::PacingCap()
{
    return static_cast<int>(std::max(0LL, app::LeadingInteger(BoardSetting(settings::PacingCap))));
}

// Splits at the plain comma alone, the form the box saves, and applies the same positive-number
// test, so an unusable stored entry is skipped.
QStringList FinderSettings::SuggestAreas()
{
    QStringList out;
    for (const QString &a : BoardSetting(settings::SuggestAreas).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (app::LeadingInteger(a) > 0)
            out << QString::number(app::LeadingInteger(a));
    return out;
}

// The constructor leaves both grids empty; loading here puts off the database work until the panel
// is seen and refreshes it at each showing.
void FinderSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

// Used for loaded and for freshly computed times alike, so both look the same.
void FinderSettings::showTurnTimes(const finder::TurnTimes &t)
{
    m_turnStamp->setText(
        QStringLiteral("計算日 %1；每格至少 %2 筆才採用，不足時依全週、再依預設（%3）")
            .arg(t.computedOn().isValid() ? t.computedOn().toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("—"))
            .arg(finder::TurnTimes::kEnoughSittings)
            .arg([] {
                // Lists the default minutes of each party-size band, to fill the last placeholder
                // of the text above.
                QStringList d;
                for (int b = 0; b < finder::kBandCount; ++b)
                    d << finder::BandName(b) + QStringLiteral("人 ") + QString::number(finder::DefaultMinutes(b));
                return d.join(QStringLiteral("、"));
            }()));
    // Cuts the grid back to its head row, so the lines below replace the old ones instead of
    // adding to them.
    m_turnTimes->setRows(1);
    // Fields 0 to 5 of a line fill the six columns. A field after them is not shown itself; when
    // it is not empty, the last column gets the mark for too few sittings.
    for (const QString &line : finder::TurnTimeLines(t))
        m_turnTimes->AddItem(line.section(QLatin1Char('\t'), 0, 4) + QLatin1Char('\t')
                             + line.section(QLatin1Char('\t'), 5, 5)
                             + (line.section(QLatin1Char('\t'), 6).isEmpty() ? QString() : QStringLiteral(" 不足")));
    m_turnTimes->AutoSize(0, 5);
}

// Without an open connection it returns before anything is cleared, so the grids keep their
// contents. The message label is not touched, which lets addCombo() and removeCombo() set their
// text before reloading.
void FinderSettings::reload()
{
    app::RunTrail(QStringLiteral("fmRV_FinderSettings"), [&] {
        auto &cn = data::gCN();
        if (!cn.isOpen())
            return;
        showTurnTimes(finder::TurnTimes::Load(cn, platform::Clock::today()));
        const Names names = readNames(cn);
        m_combos->setRows(1);
        // Cleared together with the rows: entry i of this list belongs to grid row i + 1, and
        // removeCombo() relies on it.
        m_comboNos.clear();
        for (const finder::Combo &c : finder::LoadCombos(cn)) {
            QStringList tables;
            // A table number that TblInfo does not have in this area appears as # and the number,
            // so the combination stays visible and can be removed.
            for (const QString &no : c.tblNos)
                tables << names.byKey.value(c.areaNo + QLatin1Char('|') + no, QStringLiteral("#") + no);
            m_combos->AddItem(QString::number(c.comboNo) + QLatin1Char('\t') + c.areaNo + QLatin1Char('\t')
                              + tables.join(QLatin1Char('+')));
            m_comboNos << c.comboNo;
        }
        m_combos->AutoSize(0, 2);
    });
}

// Shows the object just computed and stored, without loading it again; the combinations are left
// as they are.
void FinderSettings::recompute()
{
    app::RunTrail(QStringLiteral("fmRV_TurnRecompute"), [&] {
        finder::TurnTimes t = finder::TurnTimes::Compute(data::gCN(), platform::Clock::today());
        t.store(data::gCN());
        showTurnTimes(t);
    });
}

// Turns typed table names into one combination. Names are matched without regard to case and
// against a fresh read of the tables, so "a1+A2" finds A1 and A2. Nothing is stored unless all
// checks pass, and on a problem the typed text stays for correction.
void FinderSettings::addCombo()
{
    app::RunTrail(QStringLiteral("fmRV_ComboAdd"), [&] {
        auto &cn = data::gCN();
        const Names names = readNames(cn);
        finder::Combo combo;
        QStringList unknown;
        bool oneArea = true;
        for (const QString &typed :
             m_comboTables->text().split(QRegularExpression(QStringLiteral("[+＋,，\\s]+")), Qt::SkipEmptyParts)) {
            const auto it = names.byName.constFind(typed.trimmed().toUpper());
            if (it == names.byName.cend()) {
                unknown << typed.trimmed();
                continue;
            }
            // The first known table sets the area; one later table from another area is enough to
            // turn oneArea false for good.
            if (combo.areaNo.isEmpty())
                combo.areaNo = it->first;
            oneArea = oneArea && combo.areaNo == it->first;
            combo.tblNos << it->second;
        }
        QString problem;
        // Unknown names are reported first, as the area test covers just the tables that were
        // found. Empty input passes both tests and reaches ComboProblem() with no tables.
        if (!unknown.isEmpty())
            problem = QStringLiteral("沒有此桌：") + unknown.join(QStringLiteral("、"));
        else if (!oneArea)
            problem = QStringLiteral("併桌組合的桌位須在同一區域");
        else
            problem = finder::ComboProblem(combo);
        if (!problem.isEmpty()) {
            m_comboMsg->setText(problem);
            return;
        }
        finder::AddCombo(cn, combo);
        // Reads the box before the next line clears it.
        m_comboMsg->setText(QStringLiteral("已新增：") + m_comboTables->text().trimmed());
        m_comboTables->clear();
        reload();
    });
}

void FinderSettings::removeCombo()
{
    app::RunTrail(QStringLiteral("fmRV_ComboRemove"), [&] {
        const int row = m_combos->Row();
        // Row 0 is the head and the numbers start at row 1, so the last valid row equals the size
        // of the list. With no combinations each row is refused.
        if (row < 1 || row > m_comboNos.size()) {
            m_comboMsg->setText(QStringLiteral("請先點選要刪除的組合"));
            return;
        }
        // Taken before the reload, which rebuilds the grid and may put another combination in this
        // row.
        const QString text = m_combos->TextMatrix(row, 2);
        // Deletes by the stored number, not by the row: grid row 1 is entry 0 of the list.
        finder::RemoveCombo(data::gCN(), m_comboNos.at(row - 1));
        m_comboMsg->setText(QStringLiteral("已刪除：") + text);
        reload();
    });
}

} // namespace rv::booking
