#pragma once
#include <QStringList>

namespace rv::suite {

// rvsuite ticket <folder> <database> [options]: a stand-in for the ticket and membership program.
// Waits for IN.txt in the folder, answers a "MOHT"/"QUERY" for a telephone number from the
// members table (Cust) in OUT.txt, and keeps serving until it has been idle for a while or the
// folder is gone. Returns the process exit code.
int RunTicket(const QStringList &args);

// The usage lines of "rvsuite ticket", also shown by "rvsuite ticket --help".
inline constexpr const char *kTicketUsage =
    "  rvsuite ticket <folder> <database> [--delay MS] [--never] [--pieces MS] [--bare] [--stale]\n"
    "                 [--short] [--gotk POINTS] [--refuse-unknown] [--idle SECONDS]\n"
    "      a stand-in for the ticket and membership program: answers each request written to\n"
    "      <folder>/IN.txt in <folder>/OUT.txt from the members (Cust) of <database>. A \"MOHT\"\n"
    "      \"QUERY\" with a telephone number answers:\n"
    "        a member's number         0000 and \"<name>:<member number>\"\n"
    "        any other number from 0   0000 and \":\" (found, no name: the host types one)\n"
    "        a number not from 0       0002 and \"電話號碼不正確:<number>\" (a refusal)\n"
    "      One stand-in serves a folder; stop it (it says which process) to start one with other\n"
    "      options. The site demo's <root>/CTK/CTK passes its options on, so a person can start\n"
    "      it by hand with these before pressing 新增:\n"
    "      --delay MS        answers MS milliseconds late (past 30000 the host's wait runs out;\n"
    "                        a reply to a query the host cancelled is then discarded)\n"
    "      --never           takes each request but never answers\n"
    "      --pieces MS       writes each reply in two pieces MS milliseconds apart\n"
    "      --bare            writes replies without their line end (CR LF)\n"
    "      --stale           leaves an old reply in OUT.txt that cannot be removed (immutable\n"
    "                        where the system allows it, read-only otherwise) until it ends\n"
    "      --short           answers with the first 15 characters of the reply only\n"
    "      --gotk POINTS     answers every request with a \"GOTK\" points reply\n"
    "      --refuse-unknown  answers an unknown number with 0001 \"查無此電話的會員:<number>\"\n"
    "      --idle SECONDS    ends after that long without a request (default 60)\n";

} // namespace rv::suite
