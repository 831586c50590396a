#pragma once
#include <QString>
#include <QVariant>

namespace rv::app {

// The program title: window title of the board and title of every error box.
inline const QString kProgramTitle = QStringLiteral("訂位登入作業");

// Process-wide values set at start-up and read everywhere (the suite's g-prefixed globals).
// One instance lives for the whole run; tests reset it with SharedValues::reset().
struct SharedValues {
    QString gvMsg;                 // text of the next box; procedures overwrite it freely
    QVariant gvTemp;               // scratch value
    QString gsUserID;              // current user, written to xxAPLOG and changed records
    QString gsLoginWS;             // computer name
    QString gsOPDate;              // business date "YYYY/MM/DD"
    QString gsPOSID;               // workstation POS ID
    QString gsLogoFile;
    QString gsCustName;            // shop name
    QString gsCalendar = QStringLiteral("YYYY/MM/DD");
    QString gsDateSep = QStringLiteral("/");
    QString gsCustApp;             // site edition code, upper-cased
    QString gsDateQuote = QStringLiteral("'");   // set again by the connection's dialect
    QString gsInvEMode;            // electronic-invoice mode: "", "Y" or "ML"
    QString gsCDType, gsCDPort;    // customer display
    // Files chosen by InitGlobal.
    QString gsIniFile;
    QString gsLogFile;
    QString gsErrFile;

    static void reset();
};

SharedValues &G();

} // namespace rv::app
