#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace rv::data {
class FlexGrid;
} // namespace rv::data
namespace rv::finder {
class TurnTimes;
} // namespace rv::finder

namespace rv::booking {

// The settings tab's part for the table finder: the turn times learned from the restaurant's own
// history (read-only, recomputed on request), the groups of tables that may be joined (added as
// names typed "T1+T2", all of one area, removed by row), the cap on guests starting per 15
// minutes and the areas the suggestion prefers. The groups live in the database, shared by every
// workstation; the cap and the areas in the per-user settings store, stored as changed. Read
// from the database each time the part is shown.
class FinderSettings final : public QWidget {
    Q_OBJECT
public:
    explicit FinderSettings(QWidget *parent = nullptr);

    // Reads the groups, the table names and the turn times (cached: recomputed at most once a day).
    void reload();
    // Adds the group typed in txtComboTables; removes the group of the grid's current row.
    void addCombo();
    void removeCombo();
    void recompute();

    data::FlexGrid &fgTurnTimes() const { return *m_turnTimes; }
    data::FlexGrid &fgCombos() const { return *m_combos; }
    QLineEdit &txtComboTables() const { return *m_comboTables; }
    QLabel &lblComboMsg() const { return *m_comboMsg; }
    QSpinBox &spnPacingCap() const { return *m_cap; }

    // The stored cap (0: none) and preferred areas, for the board.
    static int PacingCap();
    static QStringList SuggestAreas();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTurnTimes(const finder::TurnTimes &t);
    data::FlexGrid *m_turnTimes = nullptr;
    data::FlexGrid *m_combos = nullptr;
    QLineEdit *m_comboTables = nullptr;
    QLineEdit *m_areas = nullptr;
    QLabel *m_comboMsg = nullptr;
    QLabel *m_turnStamp = nullptr;
    QSpinBox *m_cap = nullptr;
    QList<int> m_comboNos; // the group number of each grid row
};

} // namespace rv::booking
