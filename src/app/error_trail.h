#pragma once
#include <QDateTime>
#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

namespace rv::app {

// An error raised by the program: a number and a description. Database errors carry the
// driver's native code and text. linkLost marks an error that only says the database is out of
// reach: the connection has logged the outage once and the board shows it as its state.
class RvError : public std::runtime_error {
public:
    RvError(long number, const QString &description, bool linkLost = false)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description),
          m_linkLost(linkLost) {}
    long number() const { return m_number; }
    const QString &description() const { return m_description; }
    bool linkLost() const { return m_linkLost; }

private:
    long m_number;
    QString m_description;
    bool m_linkLost;
};

// The number and description of the error being handled.
struct ErrorInfo {
    long number = 0;
    QString description;
    bool linkLost = false;
};

// Reads the error out of an exception (RvError, std::exception or anything else).
ErrorInfo ErrorFrom(std::exception_ptr e);

// Lines 2 to 5 of an error entry: the text the warning box shows.
QString ErrorMessage(const QString &procedure, const ErrorInfo &err);
// The whole entry as appended to the error log, time stamp first.
QString ErrorEntry(const QString &procedure, const ErrorInfo &err, const QDateTime &when);

// The three error-trail operations. None of them throws. An error with linkLost set gets no
// beep, no box and no entry: the outage has its one entry already and the board shows its state.
void ShowErr(const QString &procedure, const ErrorInfo &err);   // beep, log, warning box
void WriteErr(const QString &procedure, const ErrorInfo &err);  // log only
int AskErr(const QString &procedure, const ErrorInfo &err);     // as ShowErr, returns the box's answer

enum class Trail { Show, Silent };

// Runs a procedure body under its trail name. An exception is reported (ShowErr, or WriteErr
// for Trail::Silent) and swallowed; the caller keeps whatever result it had set so far.
// Returns true when the body ran to its end.
template <class F>
bool RunTrail(const QString &procedure, F &&body, Trail mode = Trail::Show) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        const ErrorInfo err = ErrorFrom(std::current_exception());
        if (mode == Trail::Show)
            ShowErr(procedure, err);
        else
            WriteErr(procedure, err);
        return false;
    }
}

// A closing step that runs on every path out of a scope (re-enable a timer, close a record set).
template <class F>
class Finally final {
public:
    explicit Finally(F f) : m_f(std::move(f)) {}
    ~Finally() { if (m_armed) m_f(); }
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;
    void dismiss() { m_armed = false; }

private:
    F m_f;
    bool m_armed = true;
};

} // namespace rv::app
