#pragma once
#include "data/link_state.h"

#include <QString>

#include <functional>

namespace rv::data {
class ElasticPanel;
} // namespace rv::data

namespace rv::board {

// The database link as the board sees it. While the link is down (the server or the file out of
// reach, or a server that takes no writes: a standby) the board keeps its last picture, says so
// on the status line in one plain state, refuses commands, and retries the connection through
// the whole connection string with a bounded back-off (data::ReconnectPlan); once a writable
// server is back the board refreshes. The command frame asks it before and after each command.
class LinkWatch final {
public:
    // What the watch needs of the board.
    struct Host {
        data::ElasticPanel &msg; // the status line
        data::ElasticPanel &clock; // the clock beside it
        std::function<bool()> draftKept; // a booking the host typed waits to be written
        std::function<bool()> commandRunning; // a command holds the board
        std::function<void()> repaint; // reads and paints the board again (QryData)
    };
    explicit LinkWatch(Host host);

    bool down() const { return m_down; }
    // Takes note of a link the connection found lost: status line, first retry planned.
    void note();
    // The link part of a board tick. Up: the tick may go on. Down: the board waits (a retry ran
    // when it was due). Back: a retry just succeeded; the board refreshes and the tick ends.
    enum class Tick { Up, Down, Back };
    Tick tick();
    // Before a command: true when the database is reachable; otherwise the command is refused
    // with a message (the operator's command is a good moment for an early retry).
    bool admit();
    // After a command the link was lost in: what was cut is not written; the operator is told.
    void cut();
    // The status line for the link's state: the outage, or that it is back.
    void show();
    // Called in the middle of a statement that waits on the server (Connection::
    // setServerWaitNotice).
    void showServerWait(bool waiting);
    // While a command holds the board, its timer is off: this still notices a server that went
    // away or stopped taking writes (called every second by the command's link timer). It only
    // looks; reconnecting waits until the command is over.
    void watchDuringCommand();
    QString downText() const;

private:
    bool reconnect();

    Host m_host;
    bool m_down = false;
    data::ReconnectPlan m_plan;
    bool m_draftForLink = false; // the draft was kept because the database went away
    QString m_captionBeforeWait; // the status line a wait on the server covers, put back after it
    bool m_serverWaitShown = false;
};

} // namespace rv::board
