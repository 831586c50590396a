#pragma once
#include <QString>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTimer;

namespace rv::data { class ElasticPanel; class FlexGrid; }

namespace rv::booking {

struct TableRef;

// The booking list (" 批次輸入"): the TblBook rows of one business date, optionally one meal
// period, edited cell by cell, by typing or by tapping a cell and answering a picker or keypad.
// Owns its date and period boxes, its three buttons and the grid fgList; reports on the status
// line it is given (its own when none). Every change is written to its row at once.
class HistoryWindow;

class ListTab final : public QWidget {
    Q_OBJECT
public:
    // Columns of fgList.
    enum Col {
        ColOPDate = 0, ColBookTerm = 1, ColBookNo = 2, ColTblName = 3, ColCustName = 4, ColTel = 5,
        ColBookCust = 6, ColCustTotal = 7, ColBookTime = 8, ColContact = 9, ColSalesRep = 10, ColCFlag = 11,
        ColCustMark = 12, ColStatus = 13, ColRNo = 14, ColAreaNo = 15, ColAreaName = 16, ColTblNo = 17,
        ColCount = 18
    };

    explicit ListTab(data::ElasticPanel *statusLine = nullptr, QWidget *parent = nullptr);
    ~ListTab() override;

    // Uses another status line (the main form's) from now on.
    void setStatusLine(data::ElasticPanel *statusLine);

    // The first load when the main form starts: the date box takes the board's date, the list is
    // filtered by the board's period while the period box stays empty.
    void InitList(const QString &date, const QString &termCode);

    // Operator actions, callable from tests as the controls raise them.
    void cmdQuery_Click();
    void cmdAddNew_Click();
    void cmdDelete_Click();
    // "歷程": the current row's booking history, in the window the search shows it in.
    void cmdHistory_Click();
    HistoryWindow *historyWindow() const { return m_history; }
    void txtOPDate_DblClick();
    void txtBookTerm_DblClick();
    // A tap on a cell (the cell under the mouse when the grid reports its click).
    void fgList_Click();
    void tapCell(int row, int col);

    // The time check: "" gives pbAllowNull; otherwise "HHMM" (or "HH:MM" as the cell shows it)
    // becomes "HH:MM" in pvTime.
    static bool CheckTime(QString &pvTime, QString &pvErrMsg, bool pbAllowNull);

    data::FlexGrid &fgList() const { return *m_grid; }
    QLineEdit &txtOPDate() const { return *m_txtOPDate; }
    QLineEdit &txtBookTerm() const { return *m_txtBookTerm; }
    QString termCode() const { return m_termCode; }
    data::ElasticPanel &statusLine() const { return *m_status; }
    // The board's date (storage form) and holiday flag: on that date the tables offered are the
    // ones the board shows now; on other dates those it would show (IsHolidayDate).
    void setBoardDay(const QString &date, bool holiday);
    // The booking rows may have changed elsewhere: the list reads its rows again soon while it is
    // shown, keeping the current cell and the scroll, never under an open cell editor or a
    // picker; when it is not shown, as soon as it is shown again.
    void noteChange();
    // Loads run by noteChange since the tab was made.
    int liveRefreshCount() const { return m_liveRefreshes; }
    // How long a message of this tab stays on the status line when nothing else replaces it.
    void setMessageTime(int ms);

signals:
    // A row of TblBook was written, added or deleted from this tab: the board of the same
    // workstation repaints at once rather than wait for its periodic check.
    void rowsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The grid's keys the list handles before it: leaving it, and Space on 目前狀態.
    bool gridKey(const QKeyEvent *key);
    void showEvent(QShowEvent *event) override;

private:
    // keep: a failed read leaves the rows shown (a live refresh) instead of emptying the list.
    void query(const QString &date, const QString &termCode, bool keep = false);
    void runLiveRefresh();
    void reloadKeepingPlace();
    bool holidayOf(const QString &date) const;
    void appendRow(const QStringList &cells);
    void fitColumns();
    void fitColumn(int col);
    void say(const QString &text);
    bool mayUpdate() const;
    long long rnoOf(int row) const;
    QString storageDate(int row) const;
    void showNotice(const QString &text);

    // In-cell editing.
    void beforeEdit(int row, int col, bool &cancel);
    void validateEdit(int row, int col, bool &cancel);
    void afterEdit(int row, int col);
    void onKeyDown(int &key, Qt::KeyboardModifiers shift);
    // Shows again what the database holds for a cell of the row; the fallback text when the
    // database cannot be read.
    void restoreCell(int row, int col, const std::optional<QString> &fallback = std::nullopt);

    enum class WriteResult { Written, Taken, Gone, Hidden, Seated };
    // Writes "update tblbook set ..." + " where rno = " + RNo in one transaction. When the row
    // holds a table afterwards (table, date and period as changed), the table's write lock is
    // taken first and no other row of that date and period may hold it.
    WriteResult writeRow(long long rno, const QString &setSql, const std::optional<TableRef> &newTable,
                         const std::optional<QString> &newDate, const std::optional<QString> &newTerm);
    // A status edit: every row of the row's booking on its date and period takes the status, in
    // one transaction under the booking's lock; none when the POS has the party seated (Seated),
    // nor when a party that had left would come back to a table another booking holds now
    // (Taken). changed receives how many rows did, onTables how many of them are on a table.
    WriteResult writeStatus(long long rno, const QString &status, int &changed, int &onTables);
    // Runs writeStatus; on success the list's rows of that booking show it and the status line
    // says how many tables changed.
    bool writeStatusChecked(int row, const QString &status);
    // Runs writeRow and tells the operator about a refusal; true when the row was written.
    bool writeChecked(long long rno, const QString &setSql, const std::optional<TableRef> &newTable,
                      const std::optional<QString> &newDate, const std::optional<QString> &newTerm);

    data::ElasticPanel *m_status = nullptr;
    data::ElasticPanel *m_ownStatus = nullptr;
    QLineEdit *m_txtOPDate = nullptr;
    QLineEdit *m_txtBookTerm = nullptr;
    QPushButton *m_cmdQuery = nullptr;
    QPushButton *m_cmdAddNew = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdHistory = nullptr;
    HistoryWindow *m_history = nullptr;   // made on first use
    data::FlexGrid *m_grid = nullptr;
    QString m_termCode;

    // What the running in-cell edit found while it was checked, for the write after it closes.
    struct PendingEdit {
        QString value;
        QString areaNo, tblNo, areaName;
        bool failed = false;
        QString failure;
        bool refused = false;   // the check refused the text: the cell shows what is stored
    };
    PendingEdit m_pending;
    QString m_textBeforeEdit;
    const QObject *m_tappedBox = nullptr;   // the filter box a tap opened a picker for
    QTimer *m_sayTimer = nullptr;   // takes this tab's last message off the status line
    QString m_hiddenReason;         // why writeRow refused a table the board does not show
    QString m_boardDate;
    bool m_boardHoliday = false;
    // The filter of the rows shown (InitList may filter by a period the period box does not show).
    QString m_shownDate, m_shownTerm;
    bool m_loaded = false;
    bool m_stale = false;           // a change was noted that the rows shown may not have
    int m_busy = 0;                 // an operator action is running (it may hold row numbers)
    int m_liveRefreshes = 0;
    QTimer *m_liveTimer = nullptr;
    QString m_said;
};

} // namespace rv::booking
