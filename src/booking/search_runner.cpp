#include "booking/search_runner.h"

#include <QMetaObject>

namespace rv::booking {

namespace {
SearchRunner::BeforeSearch &beforeSearch()
{
    static SearchRunner::BeforeSearch hook;
    return hook;
}
} // namespace

void SearchRunner::setBeforeSearch(BeforeSearch hook) { beforeSearch() = std::move(hook); }

SearchRunner::SearchRunner(data::Connection &board, QObject *parent) : QObject(parent), m_board(board) {}

SearchRunner::~SearchRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_cn && m_running)
            m_cn->cancelRunning();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

quint64 SearchRunner::ask(const Question &q)
{
    std::lock_guard lock(m_mutex);
    m_question = q;
    m_pending = true;
    // Taken here, on the board's thread, at every question: a board that reconnected elsewhere
    // (another server of the connection string) takes its search along.
    m_target = m_board.target();
    const quint64 number = ++m_asked;
    // The older question's statement stops, so this one does not wait behind it.
    if (m_cn && m_running)
        m_cn->cancelRunning();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    m_wake.notify_all();
    return number;
}

SearchRunner::Answer SearchRunner::wait(quint64 number)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return m_answer.number >= number || m_asked > number || m_stop; });
    return m_answer;
}

SearchRunner::Answer SearchRunner::latest() const
{
    std::lock_guard lock(m_mutex);
    return m_answer.number == m_asked ? m_answer : Answer{};
}

quint64 SearchRunner::newest() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

void SearchRunner::loop()
{
    // The connection lives and dies on this thread, as Qt's SQL connections must.
    std::unique_ptr<data::Connection> cn;
    data::Connection::Target opened;
    for (;;) {
        Question q;
        quint64 number = 0;
        data::Connection::Target target;
        {
            std::unique_lock lock(m_mutex);
            m_running = 0;
            m_wake.wait(lock, [&] { return m_pending || m_stop; });
            if (m_stop)
                break;
            q = m_question;
            number = m_asked;
            target = m_target;
            m_pending = false;
            m_running = number;
        }
        Answer a;
        a.number = number;
        // A cancel meant for an older question may still reach this one's first statement: it
        // is asked once more while it is the newest.
        for (int attempt = 0; attempt < 2; ++attempt) {
            a.error = nullptr;
            try {
                if (!cn || target.database != opened.database || target.host != opened.host
                    || target.port != opened.port || target.user != opened.user) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_cn = nullptr;
                    }
                    cn.reset();
                    auto fresh = std::make_unique<data::Connection>();
                    fresh->openLike(target);
                    cn = std::move(fresh);
                    opened = target;
                    std::lock_guard lock(m_mutex);
                    m_cn = cn.get();
                }
                if (cn->isLost() && !cn->reopen())
                    cn->Open(QStringLiteral("SELECT 1")); // raises the outage as the board's own would
                if (const auto &hook = beforeSearch())
                    hook(*cn, q);
                a.found = FindBookings(*cn, q.typed, q.today, q.includeCancelled, q.limit);
                break;
            } catch (...) {
                a.error = std::current_exception();
            }
            std::lock_guard lock(m_mutex);
            if (m_asked != number || m_stop)
                break;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_asked != number)
                continue; // a newer question came: this answer is nobody's
            m_answer = std::move(a);
        }
        m_wake.notify_all();
        QMetaObject::invokeMethod(
            this, [this, number] { emit answered(number); }, Qt::QueuedConnection);
    }
    std::lock_guard lock(m_mutex);
    m_cn = nullptr;
    cn.reset();
}

} // namespace rv::booking
