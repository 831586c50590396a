/*
 * Holds the list of named settings to the names and defaults already in use. One test walks
 * settings::All() for duplicates and blanks, one compares chosen entries with literal copies of
 * their app, section, key and default, and one shows how NameOf() replaces placeholders with
 * run-time parts. The last goes through SettingsStore, writing with plain strings and reading with
 * typed entries, then the other way round, so both kinds of call have to end at the same stored
 * value.
 */
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

#include <QSet>

#include <gtest/gtest.h>

namespace settings = rv::platform::settings;
using rv::platform::SettingsStore;

namespace {

// Joins app, section and key with slashes, as in SYS/ID/APID, to give one text for the duplicate
// check and for the failure messages.
QString nameText(const settings::Setting &s)
{
    return QString::fromUtf8(s.app) + QLatin1Char('/') + QString::fromUtf8(s.section) + QLatin1Char('/')
           + QString::fromUtf8(s.key);
}

// Two entries under one name would read and write one value under two meanings.
TEST(SettingsKeys, EveryNameOnceAndEveryEntryExplained)
{
    QSet<QString> seen;
    for (const settings::Setting *s : settings::All()) {
        const QString name = nameText(*s);
        EXPECT_FALSE(seen.contains(name.toLower())) << name.toStdString();
        seen.insert(name.toLower()); // the store and the workstation file ignore case
        // Looks at the first character of each C string, so an empty text fails here; the pointers
        // themselves have to be non-null.
        EXPECT_TRUE(*s->app && *s->section && *s->key) << name.toStdString();
        EXPECT_TRUE(*s->purpose) << name.toStdString();
    }
    // An empty list would run the loop zero times and pass the checks above.
    EXPECT_FALSE(seen.isEmpty());
}

// The names are other programs' and existing users' files: a rename here loses their values.
TEST(SettingsKeys, StoredNamesAndDefaultsStayAsTheyAre)
{
    const struct {
        // A reference, not a copy: the search in All() below compares addresses, and a copy would
        // not be found there.
        const settings::Setting &setting;
        const char *app, *section, *key, *def;
    } cases[] = {
        {settings::Calendar, "IDPARAM.INI", "PARAM", "Calendar", "YYYY/MM/DD"},
        {settings::DateSep, "IDPARAM.INI", "PARAM", "DateSep", "/"},
        {settings::DevConnection, "IDPARAM.INI", "PARAM", "GCNT", ""},
        {settings::MessageDb, "IDPARAM.INI", "PARAM", "IDMSG", "IDMSG.MDB"},
        {settings::Apid, "SYS", "ID", "APID", ""},
        {settings::AppConnection, "DI_DIZ", "ADOCntStr", "<APID>", ""},
        {settings::AppPassword, "DI_DIZ", "DBPWD", "<APID>", ""},
        {settings::HandOverMenu, "SYS", "ID", "IDMENUCNTSTR", ""},
        {settings::ReportUser, "RV", "Report", "UserID", ""},
        {settings::SqlServerOdbcDriver, "RV", "Data", "SqlServerOdbcDriver", "ODBC Driver 17 for SQL Server"},
        {settings::CodePage, "RV", "Platform", "CodePage", "Big5"},
        {settings::PosId, "QN3", "SYS", "POSID", "WS01"},
        {settings::CustomerDisplayPort, "QN3", "CD", "CDport", ""},
        {settings::MLInvoiceFolder, "RV", "Paths", "MLInvoiceFolder",
         "C:\\551inv\\green_inv_tran\\InvoiceData\\Receiver"},
        {settings::CtkProgram, "SYS", "CTK", "Program", ""},
        {settings::SaveFolder, "DO35", "<program>", "SaveFolder", ""},
        {settings::BookTermCode, "DO35", "<program>", "BookTermCode", ""},
        {settings::HolidayFlag, "DO35", "<program>", "<date>", ""},
        {settings::EnterToday, "DO35", "<program>", "chkEnterToday", ""},
        {settings::BookColor, "DO35", "<program>", "BookColor", "12648447"}, // &HC0FFFF
        {settings::NormalDayColor, "DO35", "<program>", "NormalDayColor", "16761024"}, // &HFFC0C0
    };
    for (const auto &c : cases) {
        const std::string name = c.key;
        EXPECT_STREQ(c.setting.app, c.app) << name;
        EXPECT_STREQ(c.setting.section, c.section) << name;
        EXPECT_STREQ(c.setting.key, c.key) << name;
        EXPECT_STREQ(c.setting.defaultValue, c.def) << name;
        // The default is checked twice, as the raw C string and as the QString that Default()
        // gives, so an error in the conversion shows as well.
        EXPECT_EQ(settings::Default(c.setting), QString::fromUtf8(c.def)) << name;
        // Finds the entry by address, not by content. begin() and end() come from separate calls,
        // so All() has to return the same container each time.
        EXPECT_NE(std::find(settings::All().begin(), settings::All().end(), &c.setting), settings::All().end())
            << name << " is missing from the list";
    }
}

// A placeholder gives way to the part passed for its position: SaveFolder has one as its section,
// and ofSection("RV") makes it DO35/RV/SaveFolder. ofKey() serves entries whose key is the
// placeholder, and a braced pair gives the section first, then the key, as HolidayFlag needs both.
TEST(SettingsKeys, PlaceholdersTakeTheRunTimeParts)
{
    const struct {
        const settings::Setting &setting;
        settings::Parts parts;
        QString app, section, key;
    } cases[] = {
        {settings::AppConnection, settings::Parts::ofKey(QStringLiteral("QN")), QStringLiteral("DI_DIZ"),
         QStringLiteral("ADOCntStr"), QStringLiteral("QN")},
        {settings::HolidayFlag,
         {QStringLiteral("RV"), QStringLiteral("2026/02/14")},
         QStringLiteral("DO35"),
         QStringLiteral("RV"),
         QStringLiteral("2026/02/14")},
        {settings::SaveFolder, settings::Parts::ofSection(QStringLiteral("RV")), QStringLiteral("DO35"),
         QStringLiteral("RV"), QStringLiteral("SaveFolder")},
        // A fixed name keeps its own parts, whatever a caller passes.
        {settings::PosId,
         {QStringLiteral("X"), QStringLiteral("Y")},
         QStringLiteral("QN3"),
         QStringLiteral("SYS"),
         QStringLiteral("POSID")},
    };
    for (const auto &c : cases) {
        const settings::Name n = settings::NameOf(c.setting, c.parts);
        EXPECT_EQ(n.app, c.app) << c.setting.key;
        EXPECT_EQ(n.section, c.section) << c.setting.key;
        EXPECT_EQ(n.key, c.key) << c.setting.key;
    }
}

// The typed calls reach the very values the string triples of the suite's other programs hold.
TEST(SettingsKeys, TypedCallsShareTheStoredValues)
{
    // WS07 differs from the entry's default WS01, so reading it back proves that the stored value
    // was found.
    SettingsStore::save(QStringLiteral("QN3"), QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("WS07"));
    EXPECT_EQ(SettingsStore::get(settings::PosId), QStringLiteral("WS07"));

    SettingsStore::save(settings::AppConnection, settings::Parts::ofKey(QStringLiteral("QN")), QStringLiteral("cnt"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QN")),
              QStringLiteral("cnt"));
    // Nothing was saved under the key RV, so the empty default comes back.
    EXPECT_EQ(SettingsStore::get(settings::AppConnection, settings::Parts::ofKey(QStringLiteral("RV"))), QString())
        << "another application's connection";

    // Flag and booking date share the section DO35/RV, one under its date as key and the other
    // under BookDate. Removing the flag may take that one key only.
    SettingsStore::save(settings::HolidayFlag, {QStringLiteral("RV"), QStringLiteral("2026/02/14")},
                        QStringLiteral("Y"));
    SettingsStore::save(settings::BookDate, settings::Parts::ofSection(QStringLiteral("RV")),
                        QStringLiteral("2026/02/14"));
    SettingsStore::remove(settings::HolidayFlag, {QStringLiteral("RV"), QStringLiteral("2026/02/14")});
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DO35"), QStringLiteral("RV"), QStringLiteral("2026/02/14")),
              QString());
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DO35"), QStringLiteral("RV"), QStringLiteral("BookDate")),
              QStringLiteral("2026/02/14"))
        << "removing one flag leaves the section";
}

} // namespace
