#pragma once
#include "platform/settings_keys.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLineEdit;

namespace rv::data { class FlexGrid; }

namespace rv::booking {

// The board's settings tab "設定": the workstation's board options, the board colours, the
// captions of the booking dialog's two flags and the guest totals. Options, colours and captions
// live in the per-user settings store ("DO35", section = the executable name); each is stored the
// moment the operator changes it, and the board reads them from this tab, so a change is obeyed
// at once. The totals are filled by the board (CalcTotalCust).
class SettingsTab final : public QWidget {
    Q_OBJECT
public:
    // One colour of the board: its settings key (also the key of the box), box name, caption,
    // default (&HBBGGRR) and its setting, which gives the key and the default.
    struct Colour {
        const char *key;
        const char *box;
        const char *caption;
        quint32 def;
        const platform::settings::Setting *setting;
    };
    static const QList<Colour> &Colours();
    // The colour a stored text gives: its number (decimal, or &H hexadecimal); a missing value or
    // 0 gives the default, so pure black cannot be kept from one start to the next.
    static quint32 StoredColour(const QString &text, quint32 def);
    // &HBBGGRR of a colour.
    static quint32 BgrOf(const QColor &c);

    explicit SettingsTab(QWidget *parent = nullptr);

    // Reading the settings store (the board calls these as it initialises and on SetForm).
    void LoadFlagCaptions();
    void LoadOption(const platform::settings::Setting &option); // EnterToday, MsgDisplayTbl, GenCheck
    // The eight colours with their defaults. A colour picked on this tab during this run stays as
    // picked while the store still holds it, black included.
    void LoadColours();
    // The item grid's columns and alignment; header row only.
    void PrepareCustList();

    // Double-click on a colour box: the colour dialog, starting from the box's colour. The chosen
    // colour becomes the box's colour and is stored; a cancelled dialog changes nothing.
    void PickColour(const QString &key);
    // The focus left a flag caption box: its trimmed text is stored.
    void FlagCaptionLeft(QLineEdit *box);

    bool enterToday() const;
    bool msgDisplayTbl() const;
    bool genCheck() const;
    // The colour of a key ("BookColor" ...), as its box shows it.
    quint32 colourValue(const QString &key) const;
    QColor colour(const QString &key) const;

    // The totals boxes by name ("txtTotalCust" ...).
    void setTotal(const QString &name, long long value);
    QString totalText(const QString &name) const;

    data::FlexGrid &fgCustList() const { return *m_fgCustList; }
    QCheckBox &checkBox(const QString &name) const;
    QLineEdit &colourBox(const QString &key) const;
    QLineEdit &txtTFlag() const { return *m_txtTFlag; }
    QLineEdit &txtJFlag() const { return *m_txtJFlag; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildColours();
    QWidget *buildOptions();
    QWidget *buildTotals();
    void addTotal(QGridLayout *layout, int row, const char *name, const char *caption, bool shown);
    void showColour(const QString &key, quint32 bgr);

    QHash<QString, QCheckBox *> m_options;
    QHash<QString, QLineEdit *> m_colourBoxes;   // key -> box
    QHash<QString, quint32> m_picked;            // colours picked on this tab in this run
    QHash<QString, QLineEdit *> m_totals;
    QLineEdit *m_txtTFlag = nullptr;
    QLineEdit *m_txtJFlag = nullptr;
    data::FlexGrid *m_fgCustList = nullptr;
};

} // namespace rv::booking
