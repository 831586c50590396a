/*
 * Keeps the settings as rows of one macro table, RV_SETTINGS, which is expanded twice: here into a
 * constexpr Setting constant per row, and in settings_keys.cpp into the array of their addresses
 * behind All(). Code passes such a constant to SettingsStore, with Parts when its section or key
 * is a placeholder; the store asks NameOf for the stored names and reads, writes or removes under
 * them. Defaults stay outside that path: a missing value reads as empty, and the caller then asks
 * Default() for the text to use.
 */
#pragma once
#include <QString>

#include <span>

// Every setting RV reads or writes, in one place: the per-user store's application / section /
// key triples and the workstation file's "PARAM" keys. The stored names are shared with the
// suite's other programs and with existing users' files: a name here is a file format, never
// rename one. A part written "<like this>" is filled in at run time (see Parts).
namespace rv::platform::settings {

// One row of the table. RV_SETTING_CONSTANT fills it by position, so the order of these five
// fields must match the order there: all are text pointers, and swapping two would still compile
// but send values to other names. They point at string literals, which need no freeing and are
// ready before any static object is constructed.
struct Setting {
    // Nothing in the type tells the two kinds apart. SettingsStore would take CustName's file name
    // for an application and, outside Windows, look in rvsuite/IDPARAM.INI.ini, so rows with
    // kWorkstationFile belong with ReadIniValue.
    const char *app; // the store's application, or the workstation file's name
    // The leading '<' alone marks a placeholder; the word after it is for the reader. A fixed
    // section or key therefore cannot begin with '<', and neither pointer may be null, because its
    // first character is read.
    const char *section;
    // HolidayFlag has placeholders in both section and key, which gives one stored value per
    // program and date.
    const char *key;
    // Text even for numbers, so the caller converts it. Colours are decimal with blue in the
    // highest byte: BookColor's 12648447 is 0xC0FFFF, that is blue 192, green 255, red 255.
    const char *defaultValue; // what the caller uses when the value is empty ("" when it has none)
    // Neither NameOf nor Default reads this, so its wording can change without affecting stored
    // values.
    const char *purpose;
};

// The run-time parts of a setting whose section or key is a placeholder.
struct Parts {
    // Used only when the row's own section is a placeholder; a part given for a fixed name is
    // ignored without notice. The same holds for the key.
    QString section;
    QString key;
    // Suits the board's rows: ofSection("RV") on BookDate gives DO35 / RV / BookDate. The key
    // stays empty, so HolidayFlag needs a Parts with both members filled.
    static Parts ofSection(const QString &section) { return {section, QString()}; }
    // Suits rows kept per application: ofKey("ABC") on AppConnection gives DI_DIZ / ADOCntStr /
    // ABC.
    static Parts ofKey(const QString &key) { return {QString(), key}; }
};

// The stored names of a setting, placeholders replaced by the parts given.
struct Name {
    // Selects the file or registry key: outside Windows, DO35 leads to rvsuite/DO35.ini in the
    // user's config folder.
    QString app;
    QString section;
    // Held as given; the store itself replaces '/' and '\' by '_' on each access. The keys "A/B"
    // and "A_B" therefore share one stored value.
    QString key;
};
// A placeholder without its part becomes an empty name, not an error. This matters most for
// removal: NameOf(AppConnection) has an empty key, and SettingsStore::remove takes an empty key to
// mean the whole section, here every application's connection string.
Name NameOf(const Setting &s, const Parts &parts = {});
// Converts the table's text and does not look into the store. SettingsStore::get by setting
// returns "" both for a missing value and for one stored empty, so a caller tests for empty first,
// as the code page does: an empty CodePage becomes "Big5".
QString Default(const Setting &s);

// The workstation file that InitGlobal opens.
inline constexpr const char *kWorkstationFile = "IDPARAM.INI";
// The application of the board's per-program settings; their section is the program's name.
inline constexpr const char *kBoardApp = "DO35";

// X(name, application, section, key, default, what it is for)
#define RV_SETTINGS(X)                                                                                          \
    /* Workstation file (IDPARAM.INI, section PARAM) */                                                         \
    X(CustName, kWorkstationFile, "PARAM", "CustName", "", "the restaurant's name on reports")                  \
    X(Calendar, kWorkstationFile, "PARAM", "Calendar", "YYYY/MM/DD", "the date format shown to staff")          \
    X(DateSep, kWorkstationFile, "PARAM", "DateSep", "/", "the separator of shown dates")                       \
    X(LogoFile, kWorkstationFile, "PARAM", "LogoFile", "", "the logo printed on reports")                       \
    X(DefUserID, kWorkstationFile, "PARAM", "DefUserID", "",                                                    \
      "the user before any login (else the system user's name)")                                                \
    X(DevConnection, kWorkstationFile, "PARAM", "GCNT", "", "the connection string in development mode")        \
    X(MessageDb, kWorkstationFile, "PARAM", "IDMSG", "IDMSG.MDB", "the message catalogue's file")               \
    /* The suite's connection and login hand-over */                                                            \
    X(Apid, "SYS", "ID", "APID", "", "the suite application whose database RV opens")                           \
    X(AppConnection, "DI_DIZ", "ADOCntStr", "<APID>", "", "the database connection string of an application")   \
    X(AppPassword, "DI_DIZ", "DBPWD", "<APID>", "", "the enciphered database password of an application")       \
    X(HandOverMenu, "SYS", "ID", "IDMENUCNTSTR", "",                                                            \
      "the menu program's hand-over: the rights database, used up at login")                                    \
    X(HandOverGroup, "SYS", "ID", "GrpID", "", "the menu program's hand-over: the user's group")                \
    X(HandOverUser, "SYS", "ID", "UserID", "", "the menu program's hand-over: the user")                        \
    X(ReportMenu, "RV", "Report", "IDMENUCNTSTR", "",                                                           \
      "the lasting report login: the rights database, kept between reports")                                    \
    X(ReportGroup, "RV", "Report", "GrpID", "", "the lasting report login: the user's group")                   \
    X(ReportUser, "RV", "Report", "UserID", "", "the lasting report login: the user")                           \
    /* Data layer */                                                                                            \
    X(PwdKey, "RV", "Data", "PwdKey", "", "the key of the stored passwords (else the suite's key)")             \
    X(SqlServerOdbcDriver, "RV", "Data", "SqlServerOdbcDriver", "ODBC Driver 17 for SQL Server",                \
      "the ODBC driver for SQL Server connections")                                                             \
    X(AccessOdbcDriver, "RV", "Data", "AccessOdbcDriver", "",                                                   \
      "the ODBC driver for Access files (else the one installed)")                                              \
    X(CodePage, "RV", "Platform", "CodePage", "Big5", "the workstation's ANSI code page")                       \
    /* Start-up (workstation devices) */                                                                        \
    X(PosId, "QN3", "SYS", "POSID", "WS01", "the workstation's POS ID, stored when missing")                    \
    X(InvoiceMode, "QN3", "SYS", "InvE", "", "electronic invoices (Y, N)")                                      \
    X(InvoicePrintType, "QN3", "IP", "InvPrintType", "", "the invoice printer (ML01: the ML folder)")           \
    X(MLInvoiceFolder, "RV", "Paths", "MLInvoiceFolder", "C:\\551inv\\green_inv_tran\\InvoiceData\\Receiver",   \
      "the ML electronic-invoice folder")                                                                       \
    X(CustomerDisplayType, "QN3", "CD", "CDtype", "", "the customer display (SCREEN or a device type)")         \
    X(CustomerDisplayPort, "QN3", "CD", "CDport", "", "the customer display's port")                            \
    /* Ticket program */                                                                                        \
    X(CtkFolder, "SYS", "CTK", "Folder", "", "the ticket program's folder (else the workstation's)")            \
    X(CtkProgram, "SYS", "CTK", "Program", "", "the ticket program (else the workstation's)")                   \
    /* Reports */                                                                                               \
    X(SaveFolder, kBoardApp, "<program>", "SaveFolder", "", "where a report was saved last")                    \
    /* The board (per program) */                                                                               \
    X(BookDate, kBoardApp, "<program>", "BookDate", "", "the date last picked for the board")                   \
    X(BookTerm, kBoardApp, "<program>", "BookTerm", "", "the period last picked (its name)")                    \
    X(BookTermCode, kBoardApp, "<program>", "BookTermCode", "", "the period last picked (its code)")            \
    X(HolidayFlag, kBoardApp, "<program>", "<date>", "", "Y: the shown date counts as a holiday")               \
    X(JFlag, kBoardApp, "<program>", "JFlag", "", "the caption of the J remark (none: hidden)")                 \
    X(TFlag, kBoardApp, "<program>", "TFlag", "", "the caption of the T remark (none: hidden)")                 \
    X(EnterToday, kBoardApp, "<program>", "chkEnterToday", "", "1: start on today's period")                    \
    X(MsgDisplayTbl, kBoardApp, "<program>", "chkMsgDisplayTbl", "", "1: the status line counts seated tables") \
    X(GenCheck, kBoardApp, "<program>", "chkGenCheck", "",                                                      \
      "1: bill times come from the checks (Ocheck), not the order heads")                                       \
    X(BookColor, kBoardApp, "<program>", "BookColor", "12648447", "the colour of booked tables (BGR)")          \
    X(HolidayColor, kBoardApp, "<program>", "HolidayColor", "12632319", "the colour of a holiday (BGR)")        \
    X(NormalDayColor, kBoardApp, "<program>", "NormalDayColor", "16761024", "the colour of a weekday (BGR)")    \
    X(SeatColor, kBoardApp, "<program>", "SeatColor", "16777215", "the colour of seated tables (BGR)")          \
    X(CheckColor, kBoardApp, "<program>", "CheckColor", "16777215", "the colour of paid tables (BGR)")          \
    X(NotSeatColor, kBoardApp, "<program>", "NotSeatColor", "16777215",                                         \
      "the colour of bookings past their time (BGR)")                                                           \
    X(ContinueColor, kBoardApp, "<program>", "ContinueColor", "16777215",                                       \
      "the colour of tables kept over from the last period (BGR)")                                              \
    X(PayContinueColor, kBoardApp, "<program>", "PayContinueColor", "16777215",                                 \
      "the colour of paid tables kept over from the last period (BGR)")                                         \
    X(PacingCap, kBoardApp, "<program>", "PacingCap", "0",                                                      \
      "the guests that may start in any 15 minutes of a period (0: no cap)")                                    \
    X(SuggestAreas, kBoardApp, "<program>", "SuggestAreas", "",                                                 \
      "the areas the table suggestion prefers, most wanted first (area numbers, comma-separated)")              \
    /* end */

#define RV_SETTING_CONSTANT(name, app, section, key, def, purpose) \
    inline constexpr Setting name{app, section, key, def, purpose};
// Defines one constant per row; two rows with the same name would not compile. Callers keep the
// settings:: qualifier, since a name such as CodePage is also a class in rv::platform.
RV_SETTINGS(RV_SETTING_CONSTANT)
#undef RV_SETTING_CONSTANT

// The whole table, for the tools and the tests.
std::span<const Setting *const> All();

} // namespace rv::platform::settings
