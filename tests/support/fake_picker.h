#pragma once
#include "dialogs/file_dialog.h"
#include "dialogs/picker.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>

namespace rv::test {

// One call of a picker or of the file dialog, as the program made it.
struct PickerCall {
    QString form;             // "frmCombo", "frmPickF2", "frmSelect", "FileDialog"
    QString method;           // "PickRST", "PickItem", "SelectItem", "SaveFileName"
    QStringList heads;        // the list's column heads (labels, or the record set's field names)
    QList<QStringList> rows;  // the rows offered
    QString text;             // PickItem: the query; frmSelect: pvHead; FileDialog: folder|filter|name
    QString title;            // frmSelect: the title; FileDialog: the title
    bool operator==(const PickerCall &o) const = default;
};

// Scripted pickers and file dialog. Each form takes its answers from its own queue; a call with
// nothing queued fails the test and answers "no pick". Every call is recorded and must be taken
// by the test (takeCalls); RvTest fails a test that leaves calls or answers behind.
class FakePickers final : public dialogs::IFrmCombo,
                          public dialogs::IFrmPickF2,
                          public dialogs::IFrmSelect,
                          public dialogs::IFileDialog {
public:
    static FakePickers &instance();
    static void installGlobal();

    void pickCombo(const QString &item, const QString &f2 = QString()) { queue("frmCombo", true, item, f2); }
    void cancelCombo() { queue("frmCombo", false); }
    void pickF2(const QString &code, const QString &dscp = QString()) { queue("frmPickF2", true, code, dscp); }
    void cancelF2() { queue("frmPickF2", false); }
    void pickSelect(const QString &code, const QString &dscp = QString()) { queue("frmSelect", true, code, dscp); }
    void cancelSelect() { queue("frmSelect", false); }
    // filter: the position of the file type chosen in the dialog's filter.
    void saveAs(const QString &path, int filter = 0) { queue("FileDialog", true, path, QString::number(filter)); }
    void cancelSave() { queue("FileDialog", false); }

    QList<PickerCall> takeCalls();
    const QList<PickerCall> &calls() const { return m_calls; }
    void reset();
    void verifyAllTaken();

    // The list frmCombo.SelectItem would show (set by SetList).
    QString listHeading() const { return m_listHeading; }
    QStringList listItems() const { return m_listItems; }

    bool PickRST(data::Recordset &pRST, QString &pvItem, QString *pvF2, const QString &pvLabel1,
                 const QString &pvLabel2) override;
    bool PickItem(const QString &pvSQL, QString &pvItem) override;
    bool SelectItem(QString &pvItem) override;
    void SetList(const QString &heading, const QStringList &items) override;

    bool PickRST(data::Recordset &pRST, const QString &pvColHead1, const QString &pvColHead2,
                 const QString &current) override;
    bool PickRST(data::Recordset &pRST, const QString &pvHead, const QString &pvTitle, bool pbSingleButton) override;
    QString PickCode() const override { return m_code; }
    QString PickDscp() const override { return m_dscp; }

    bool SaveFileName(QString &path, const QString &folder, const QString &filter, const QString &proposedName,
                      const QString &title) override;
    int SelectedFilter() const override { return m_selectedFilter; }

private:
    struct Answer {
        bool picked;
        QString first, second;
    };
    void queue(const char *form, bool picked, const QString &a = QString(), const QString &b = QString())
    {
        m_answers[QString::fromLatin1(form)].push_back({picked, a, b});
    }
    Answer next(const QString &form, const QString &method);

    std::map<QString, std::deque<Answer>> m_answers;
    QList<PickerCall> m_calls;
    QString m_code, m_dscp;
    QString m_listHeading;
    QStringList m_listItems;
    int m_selectedFilter = 0;
};

} // namespace rv::test
