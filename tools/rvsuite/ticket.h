#pragma once
#include <QStringList>

namespace rv::suite {

// rvsuite ticket <folder> <database> [options]: a stand-in for the ticket and membership program.
// Waits for IN.txt in the folder, answers a "MOHT"/"QUERY" for a telephone number from the
// members table (Cust) in OUT.txt, and keeps serving until it has been idle for a while or the
// folder is gone. Returns the process exit code.
int RunTicket(const QStringList &args);

} // namespace rv::suite
