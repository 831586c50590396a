#pragma once
#include "booking/booking_search.h"
#include "data/connection.h"

#include <QDate>
#include <QObject>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rv::booking {

// The booking search off the GUI thread, on a connection of its own (opened at the first search
// as the board's was, closed with the runner): the board's connection is never used from two
// threads, and neither its live refresh nor the keys wait for a search. Only the newest question
// counts: a newer one cancels the statement of an older one still running, and an older answer
// never replaces a newer one.
class SearchRunner final : public QObject {
    Q_OBJECT
public:
    struct Question {
        QString typed;
        QDate today;
        bool includeCancelled = false;
        int limit = 50;
    };
    struct Answer {
        quint64 number = 0; // of the question it answers; 0: none yet
        BookingSearch found;
        std::exception_ptr error; // the search failed; found is empty
    };

    // `board`: the connection whose database and settings the search's own connection takes.
    explicit SearchRunner(data::Connection &board, QObject *parent = nullptr);
    ~SearchRunner() override;

    // Sends a question; its answer is announced by answered() unless a newer one came first.
    quint64 ask(const Question &q);
    // Waits for the answer of question `number` (an explicit search: Enter, "查詢").
    Answer wait(quint64 number);
    // The answer to the newest question, once it is there.
    Answer latest() const;
    quint64 newest() const;

    // Tests: runs on the search's thread and connection before each search.
    using BeforeSearch = std::function<void(data::Connection &, const Question &)>;
    static void setBeforeSearch(BeforeSearch hook);

signals:
    // The answer to the newest question is there (latest()).
    void answered(quint64 number);

private:
    void loop();

    data::Connection &m_board;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    quint64 m_asked = 0; // the newest question's number
    quint64 m_running = 0; // the question whose statements are out now
    bool m_pending = false;
    Question m_question;
    data::Connection::Target m_target;
    data::Connection *m_cn = nullptr; // the search's connection, owned by its thread
    Answer m_answer;
};

} // namespace rv::booking
