#pragma once
#include <QString>

#include <functional>

namespace rv::ticket {

// One exchange with the ticket and membership program: the request the caller fills in and the
// reply fields the exchange fills as far as it got.
struct CTKRec {
    QString ServiceCode;   // 4 characters; callers use "MOHT"
    QString Action;        // up to 8 characters; callers use "QUERY"
    QString InData;        // request data (for "MOHT" the 10-digit telephone number)
    QString VolkData;      // request data used instead of InData for the service "VOLK"
    QString RCode;         // reply return code, "0000" for success
    QString RMsg;          // reply message, or this side's reason for a failed read
    QString RLine;         // the whole reply line
    double RPoints = 0;    // points of a "GOTK" reply (never negative)
    QString ErrText;       // for the caller when the return code is not "0000"
};

// Where the exchange happens. The folder and the program are per-user settings (application
// "SYS", section "CTK", keys "Folder" and "Program"); the defaults are the suite's fixed paths on
// Windows and <workstation root>/CTK elsewhere. The file names are fixed: the ticket program
// relies on them.
QString CtkFolder();
QString CtkProgram();
QString CtkInFile();      // <folder>/IN.txt
QString CtkOutFile();     // <folder>/OUT.txt
QString CtkOutCopy();     // <folder>/OUT_2.txt

// What ProcCTK does besides reading and writing files. Tests shorten the wait and watch the
// program start; production keeps the defaults (60 polls half a second apart, one second extra
// when the program is already running).
struct CtkCalls {
    int polls = 60;
    int pollMs = 500;
    int runningWaitMs = 1000;
    // A reply line without its line end counts once the file has stayed unchanged this long: a
    // program that writes its line in pieces is not cut off between two of them.
    int settleMs = 3000;
    // Whether the ticket program (its full path) runs: by the suite's name test or by its path.
    std::function<bool(const QString &program)> isRunning;
    std::function<void(const QString &program, const QString &folder)> start;

    static CtkCalls &current();
    // The defaults again; an exchange given up earlier is forgotten.
    static void reset();
};

// The request line (without its line end) as it goes to IN.txt.
QString CtkRequestLine(const CTKRec &rec);

// Removes the old files and writes the request. False when the request was not written; a reply
// file that cannot be removed stops the request too, with the reason in RMsg.
bool WriteCTK_IN(CTKRec &rec);
// True when the reply file holds a complete first line: it ends with CR LF, or the file has not
// changed for the settling time since an earlier look.
bool CheckCTKOUT();
bool ReadCTK_Out(CTKRec &rec);

// One exchange: writes the request, makes sure the ticket program runs, waits for the reply and
// reads it. True only for a reply with the return code "0000". During the wait a small modal
// window ("查詢票券系統中…", seconds counting, "取消") keeps the operator informed while paints and
// timers go on; input meant for other windows is dropped, never replayed afterwards. An exchange
// the operator gave up stays outstanding: a reply that still comes is logged and discarded before
// the next request is written, never taken as that request's answer.
bool ProcCTK(CTKRec &rec);

// The wait window's object name, for tests and screenshots.
inline constexpr const char *kCtkWaitWindow = "frmCtkWait";

} // namespace rv::ticket
