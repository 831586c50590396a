/*
 * Turns a caught exception into a number-and-description record and delivers it to the error log
 * and a warning box. RunTrail feeds it: ErrorFrom classifies the exception, then ShowErr or
 * WriteErr reports it, ShowErr by way of AskErr. The logged entry wraps the same ErrorMessage text
 * that the box shows. Failures while logging or showing are swallowed here, so reporting one error
 * does not raise another.
 */
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "platform/clock.h"
#include "platform/system.h"

#include <QGuiApplication>

namespace rv::app {

// Rethrows the exception to sort it by type. A null pointer rethrows nothing and falls through to
// the empty record with number 0.
ErrorInfo ErrorFrom(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const RvError &r) {
        // RvError is itself a std::exception, so this handler must stay first; the next one would
        // replace its number with -1 and drop linkLost.
        return {r.number(), r.description(), r.linkLost()};
    } catch (const std::exception &x) {
        return {-1, QString::fromLocal8Bit(x.what())};
    } catch (...) {
        return {-1, QStringLiteral("Unknown error")};
    }
    return {};
}

QString ErrorMessage(const QString &procedure, const ErrorInfo &err)
{
    // A number that is not negative gets a blank where the sign would stand.
    const QString num = (err.number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(err.number);
    // Number 75 prints as "代碼:  75" with two blanks, -1 as "代碼: -1".
    return QStringLiteral("處理程序: (") + procedure + QStringLiteral(")\r\n")
           + QStringLiteral("執行錯誤, 代碼: ") + num + QStringLiteral("\r\n")
           + QStringLiteral("訊息: \r\n")
           + QStringLiteral("     ") + err.description + QStringLiteral("\r\n\r\n");
}

QString ErrorEntry(const QString &procedure, const ErrorInfo &err, const QDateTime &when)
{
    return QStringLiteral("**記錄時間 - ") + when.toString(QStringLiteral("yy/MM/dd, HH:mm:ss"))
           + QStringLiteral(" \r\n") + ErrorMessage(procedure, err);
}

namespace {
void appendEntry(const QString &procedure, const ErrorInfo &err)
{
    try {
        // The path is empty until InitGlobal has set it; AppendAnsi then returns false and the
        // entry is dropped.
        AppendAnsi(G().gsErrFile, ErrorEntry(procedure, err, platform::Clock::now()));
    } catch (...) {
        // The error trail never raises; an unwritable log is skipped.
    }
}

int showBox(const QString &procedure, const ErrorInfo &err)
{
    // 1 stands for OK and is also the result when no box is registered or showing it throws.
    int answer = 1;
    try {
        if (DialogRegistry::has<ISysMsgBox>())
            answer = SysMsgBox().show(ErrorMessage(procedure, err), kProgramTitle, ISysMsgBox::Icon::Warning);
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            // Override cursors form a stack, so one restore would uncover the next; the loop
            // empties it.
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        }
    } catch (...) {
    }
    return answer;
}
} // namespace

void ShowErr(const QString &procedure, const ErrorInfo &err)
{
    AskErr(procedure, err);
}

void WriteErr(const QString &procedure, const ErrorInfo &err)
{
    if (err.linkLost)
        return;
    appendEntry(procedure, err);
}

int AskErr(const QString &procedure, const ErrorInfo &err)
{
    if (err.linkLost)
        return 1;   // the answer of an OK-only box
    platform::Beep();
    appendEntry(procedure, err);   // on disk before the box, so an entry exists while it is open
    return showBox(procedure, err);
}

} // namespace rv::app
