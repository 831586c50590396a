/*
 * Checks the conversion between Qt strings and code page bytes in both directions, with the
 * default Big5 first and then after a switch to UTF-8 and back.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using rv::platform::CodePage;

namespace {

TEST(CodePage, Big5ByDefaultBothWays)
{
    EXPECT_EQ(CodePage::name(), QStringLiteral("Big5"));
    const struct { QString text; QByteArray bytes; } cases[] = {
        {QStringLiteral("訂位登入作業"), QByteArray::fromHex("ad71a6ecb56ea44aa740b77e")},
        {QStringLiteral("A1 王小明"), QByteArray("A1 ") + QByteArray::fromHex("a4fda470a9fa")},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CodePage::fromUnicode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(CodePage::toUnicode(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(CodePage, OverrideAndBack)
{
    CodePage::setName(QStringLiteral("UTF-8"));
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral("中")), QByteArray("\xE4\xB8\xAD"));
    // An empty name brings Big5 back. The name outlives the call that sets it, so leaving UTF-8 in
    // place would change later conversions in this process.
    CodePage::setName(QString());
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral("中")), QByteArray::fromHex("a4a4"));
}

} // namespace
