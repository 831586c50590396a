/*
 * Writes one INI file as Big5 bytes into a temporary folder and reads it back value by value,
 * covering letter case, trimming, quotes, a length limit and entries that are absent.
 */
#include "platform/codepage.h"
#include "platform/ini_reader.h"
#include "support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using rv::platform::ReadIniValue;

namespace {

TEST(IniReader, ReadsSectionParamLikeTheProfileReader)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("IDPARAM.INI"));
    // Written in Big5 with CR LF, as the workstation's editor saves it.
    QByteArray bytes = rv::platform::CodePage::fromUnicode(QStringLiteral(
        "; workstation settings\r\n"
        "[Other]\r\n"
        "CustName=wrong section\r\n"
        "[param]\r\n"
        "CustName = 王小明餐廳 \r\n"
        "calendar=CC/MM/DD\r\n"
        "IDMSG=\"IDMSG.MDB\"\r\n"
        "Empty=\r\n"));
    // 300 characters go in and the table expects 255 back: a long value is cut, not refused.
    bytes += "Long=" + QByteArray(300, 'x') + "\r\n";
    rv::test::WriteBytes(ini, bytes);

    // CustName also stands in [Other], ahead of [param], so a reader that ignored sections would
    // return the wrong text. An empty value, an absent key and an absent section all give an empty
    // string.
    const struct { const char *section, *key; QString expected; } cases[] = {
        {"PARAM", "CustName", QStringLiteral("王小明餐廳")},
        {"PARAM", "CUSTNAME", QStringLiteral("王小明餐廳")},
        {"Param", "Calendar", QStringLiteral("CC/MM/DD")},
        {"PARAM", "IDMSG", QStringLiteral("IDMSG.MDB")},
        {"PARAM", "Long", QString(255, QLatin1Char('x'))},
        {"PARAM", "Empty", QString()},
        {"PARAM", "DateSep", QString()},
        {"Missing", "CustName", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadIniValue(ini, QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.expected)
            << c.section << "/" << c.key;

    EXPECT_EQ(ReadIniValue(dir.filePath(QStringLiteral("NONE.INI")), QStringLiteral("PARAM"),
                           QStringLiteral("CustName")), QString());
}

} // namespace
