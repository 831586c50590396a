#pragma once
#include "booking/booking_search.h"
#include "booking/search_runner.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace rv::booking { class HistoryWindow; }

namespace rv::board {

class FmRV;

// The booking search in the board's header: the field txtSearch (Ctrl+F or F3 puts the focus
// there), "含已取消", and "查詢", which asks for the text on the on-screen keypad for touch.
// Results follow the typing in the list lstSearch under the field; Enter or a click jumps the
// board to the booking, Esc goes back to where the host was. Owns the field, the list and the
// typing pause timer; the jump itself is the board's (FmRV::showBooking).
class BoardSearch final : public QWidget {
    Q_OBJECT
public:
    BoardSearch(FmRV &form, QWidget *parent);

    // The pause after the last key before the search runs.
    static constexpr int kPauseMs = 150;
    static constexpr int kPage = 50;

    QLineEdit &txtSearch() const { return *m_txtSearch; }
    QCheckBox &chkCancelled() const { return *m_chkCancelled; }
    QPushButton &cmdSearch() const { return *m_cmdSearch; }
    QTableWidget &lstSearch() const { return *m_list; }
    QPushButton &cmdHistory() const { return *m_cmdHistory; }
    booking::HistoryWindow &historyWindow() const { return *m_history; }
    const booking::BookingSearch &results() const { return m_found; }

    // Puts the focus in the field with its text selected (Ctrl+F, F3).
    void focusField();
    // "查詢": the text from the on-screen keypad, then its results with the focus on them.
    void cmdSearch_Click();
    // Runs the search for the field's text and shows its answer: waiting for it (Enter, "查詢",
    // the tick), or, from the typing pause, when it comes, the board working on meanwhile.
    void runSearch(bool wait = true);
    // The search's own thread and connection.
    booking::SearchRunner &runner() const { return *m_runner; }
    // Jumps to the result of a list row ("更多…" lists more instead).
    void activate(int row);
    // "歷程" (or Ctrl+H in the list): the history of the list's current booking.
    void cmdHistory_Click();
    // Esc: closes the list and returns the board to where the host stood when this search began.
    void leave();
    // Another tab is shown: the list, which floats over the board, goes; the typed text stays.
    void closeList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void take(const booking::SearchRunner::Answer &a);
    void placeList();
    bool isSearchWidget(const QWidget *w) const;
    // The focus moved within the board's window: entering the search from outside begins a search.
    void focusMoved(QWidget *now);

    FmRV &m_form;
    QLineEdit *m_txtSearch = nullptr;
    QCheckBox *m_chkCancelled = nullptr;
    QPushButton *m_cmdSearch = nullptr;
    QTableWidget *m_list = nullptr;
    QPushButton *m_cmdHistory = nullptr;
    booking::HistoryWindow *m_history = nullptr;
    QTimer *m_pause = nullptr;
    booking::BookingSearch m_found;
    int m_limit = kPage;
    booking::SearchRunner *m_runner = nullptr;
    quint64 m_wanted = 0;   // the question whose answer the list is to show; 0: none
    bool m_searching = false;   // the focus entered the search and has not left it for the board
};

} // namespace rv::board
