#pragma once
#include "widgets/grid.h"
#include "dialogs/file_dialog.h"
#include "dialogs/picker.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace rv::dialogs {

// The pick-list forms. Each is one instance shared by all callers and only hidden when the
// operator answers, so the next call finds its list as the last one left it. The interface
// methods show the form modally; tests drive the same steps without exec(): Load..., Begin(),
// show(), then click and read Picked()/PickCode().

class FrmCombo final : public QDialog, public IFrmCombo {
    Q_OBJECT
public:
    explicit FrmCombo(QWidget *parent = nullptr);

    bool PickRST(data::Recordset &pRST, QString &pvItem, QString *pvF2, const QString &pvLabel1,
                 const QString &pvLabel2) override;
    bool PickItem(const QString &pvSQL, QString &pvItem) override;
    bool SelectItem(QString &pvItem) override;
    void SetList(const QString &heading, const QStringList &items) override;

    void LoadRST(data::Recordset &rs, const QString &label1 = QString(), const QString &label2 = QString());
    // Clears the pick, makes current's row current (see PickRST) and places the form in the
    // bottom-right corner.
    void Begin(const QString &current = QString());
    bool Picked() const { return m_picked; }
    QString Item() const { return m_item; }
    QString F2() const { return m_f2; }
    void PageDown();

    data::FlexGrid *fgCode() const { return m_grid; }
    QToolButton *cmdPageDown() const { return m_pageDown; }
    QPushButton *cmdExit() const { return m_exit; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onClick();
    // Picks the item of a row (none when the row is no item) and closes.
    void pickRow(int row);
    bool runModal(const QString &current);

    data::FlexGrid *m_grid;
    QToolButton *m_pageDown;
    QPushButton *m_exit;
    bool m_picked = false;
    QString m_item, m_f2;
};

class FrmPickF2 final : public QDialog, public IFrmPickF2 {
    Q_OBJECT
public:
    explicit FrmPickF2(QWidget *parent = nullptr);

    bool PickRST(data::Recordset &pRST, const QString &pvColHead1, const QString &pvColHead2,
                 const QString &current) override;
    QString PickCode() const override { return m_code; }
    QString PickDscp() const override { return m_dscp; }

    void Load(data::Recordset &rs, const QString &head1 = QString(), const QString &head2 = QString(),
              const QString &current = QString());
    bool Finish();   // reads the pick after the form was hidden; true when a row was picked
    bool Cancelled() const { return m_cancelled; }

    data::FlexGrid *fgCode() const { return m_grid; }
    QPushButton *cmdCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pick();

    data::FlexGrid *m_grid;
    QPushButton *m_cancel;
    bool m_cancelled = true;
    QString m_code, m_dscp;
};

class FrmSelect final : public QDialog, public IFrmSelect {
    Q_OBJECT
public:
    explicit FrmSelect(QWidget *parent = nullptr);

    bool PickRST(data::Recordset &pRST, const QString &pvHead, const QString &pvTitle, bool pbSingleButton) override;
    QString PickCode() const override { return m_code; }
    QString PickDscp() const override { return m_dscp; }

    // Fills and prepares the form; false (nothing to show) when the record set is closed or empty.
    bool Load(data::Recordset &rs, const QString &head = QString(), const QString &title = QString(),
              bool singleButton = false);
    bool Cancelled() const { return m_cancelled; }

    data::FlexGrid *fgCode() const { return m_grid; }
    QPushButton *cmdOK() const { return m_ok; }
    QPushButton *cmdCancel() const { return m_cancel; }
    QPushButton *cmdSave() const { return m_save; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ok(const QString &trail);
    void save();

    data::FlexGrid *m_grid;
    QPushButton *m_save, *m_ok, *m_cancel;
    QCheckBox *m_all;
    bool m_cancelled = true;
    QString m_code, m_dscp;
};

// Creates the pickers and the file dialog once and installs them into the dialog registry.
// Call after QApplication exists (main calls it beside InstallProductionDialogs).
void InstallProductionPickers();

} // namespace rv::dialogs
