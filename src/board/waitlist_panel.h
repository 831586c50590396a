#pragma once
#include "guests/waitlist.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace rv::board {

// The host stand's 候位 panel beside the area grids: the period's waiting parties, each counting
// down to its quote and then up in red, marked with the free table that seats it (in queue
// order, the smallest that fits), a party put on the list with a quote replayed from the floor,
// one tap or Enter to book the marked party onto its table, and its removal as left or as no
// longer waiting. It collapses to its header so 800×600 keeps the grids. It owns its fields and
// the entries it last read; the board tells it what it shows and when to read again.
class WaitlistPanel final : public QFrame {
public:
    // What the board gives it: its date and period, the tables free on its grids now (seats,
    // numbers, names), its refresh after a booking, and its status line.
    struct Host {
        std::function<QString()> date;
        std::function<QString()> term;
        std::function<QList<guests::FloorTable>()> freeTables;
        std::function<void()> refreshBoard;
        std::function<void(const QString &)> status;
        guests::TurnTime turn;
        // The board's command frame for the panel's writes (trail, body, whether the board is
        // read again after it): the link is asked first and the board held while it runs, as
        // for every command. Without it the body runs on its own.
        std::function<void(const QString &, const std::function<void()> &, bool)> command;
    };
    explicit WaitlistPanel(Host host, QWidget *parent = nullptr);

    // Reads the period's entries and no-show count again (two statements) and marks the free
    // tables; the board calls it at its refresh and when another workstation changed the list.
    void reload();
    // The marks again, from the board's free tables, without reading the entries.
    void remark();
    // Books the selected waiting party (or the first one marked) onto its marked table.
    bool seatMarked();
    // Takes the selected party off: as left on its own, or as no longer waiting.
    bool removeSelected(bool left);
    // Changes the selected party's quote by `minutes`.
    bool changeQuote(int minutes);
    void setCollapsed(bool collapsed);
    bool collapsed() const;
    // The button that folds and opens it ("候位 (n)"); the board may place it in its button row.
    QPushButton *toggle() const { return m_toggle; }

    const QList<guests::WaitEntry> &waiting() const { return m_waiting; }
    // The free table each waiting party is marked with ("" for none), in queue order.
    QStringList marks() const;
    // The lines as the list shows them, and whether each is past its quote.
    QStringList lines() const;
    QList<bool> overdue() const;
    int noShows() const { return m_noShows; }

private:
    void build();
    void paintLines();
    void addParty();
    void proposeQuote();
    void showGuest();
    int selectedIndex() const;
    // Runs one write of the panel through the host's command frame; the field or list that had
    // the focus keeps it.
    void command(const QString &trail, const std::function<void()> &body, bool refreshBoard);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Host m_host;
    QPushButton *m_toggle = nullptr;
    QWidget *m_body = nullptr;
    QLineEdit *m_name = nullptr, *m_tel = nullptr, *m_party = nullptr, *m_quote = nullptr;
    QLabel *m_guest = nullptr, *m_figure = nullptr;
    QListWidget *m_list = nullptr;
    QTimer *m_tick = nullptr;
    QList<guests::WaitEntry> m_waiting;
    QList<guests::FloorTable> m_free;
    QList<int> m_seat; // per waiting entry: index in m_free, -1 none
    QString m_figureText;
    int m_noShows = 0;
    std::optional<bool> m_history; // RV's booking history is kept here (read once)
    bool m_quoteTyped = false;
};

} // namespace rv::board
