/*
 * Runs one booking search and writes the hits to a stream as tab-separated lines. The
 * workstation's target is opened first, the runner takes the request through ask() and hands back
 * its answer through wait(), and printing starts only after that.
 */
#include "rvsuite/search.h"

#include "app/text_helpers.h"
#include "booking/booking_search.h"
#include "booking/search_runner.h"
#include "data/connection.h"
#include "rvsuite/target.h"

#include <QStringList>

namespace rv::suite {

namespace {
QString dayWithWeekday(const QString &storage)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    const QDate d = QDate::fromString(storage, QStringLiteral("yyyy/MM/dd"));
    // Text that is no yyyy/MM/dd date is shown as stored.
    if (!d.isValid())
        return storage;
    // Qt counts Monday as 1 and Sunday as 7: a Wednesday is 3 and takes index 2, "三".
    return app::DBDateDisp(storage) + QStringLiteral(" (") + weekdays.at(d.dayOfWeek() - 1) + QLatin1Char(')');
}
} // namespace

int PrintSearch(const Workstation &ws, const QString &text, const QDate &today, bool includeCancelled, int limit,
                std::ostream &out)
{
    data::Connection cn;
    OpenTarget(ws.target, cn);
    booking::SearchRunner runner(cn);
    const booking::SearchRunner::Answer a = runner.wait(runner.ask({text, today, includeCancelled, limit}));
    // An error the search caught is thrown again here, before any output.
    if (a.error)
        std::rethrow_exception(a.error);
    for (const booking::BookingHit &h : a.found.hits) {
        const QStringList cells{dayWithWeekday(h.opDate),
                                h.termName.isEmpty() ? h.bookTerm : h.termName,
                                h.bookTime,
                                h.tables.join(QLatin1Char(',')),
                                h.custName,
                                h.tel,
                                h.bookCust,
                                booking::StatusWords(h.status)};
        out << cells.join(QLatin1Char('\t')).toStdString() << "\n";
    }
    if (a.found.hits.isEmpty())
        out << "查無訂位\n";
    if (a.found.more)
        out << "更多…\n";
    // Counts the lines listed, not the further matches that "more" stands for.
    return static_cast<int>(a.found.hits.size());
}

} // namespace rv::suite
