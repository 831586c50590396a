#include "widgets/desktop.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/system.h"
#include "support/test_util.h"

namespace rp = rv::platform;

namespace {

// Which of the two hooks a beep reaches: a test's handler wins over the sound, an emptied handler
// gives the sound back, and an emptied sound is silence rather than a call through nothing.
TEST(Desktop, BeepReachesTheHandlerElseTheSound)
{
    int sounds = 0, handled = 0;
    rp::SetBeepSound([&] { ++sounds; });
    const struct { const char *step; std::function<void()> handler, sound; int sounds, handled; } steps[] = {
        {"sound only", {}, [&] { ++sounds; }, 1, 0},
        {"a handler replaces the sound", [&] { ++handled; }, [&] { ++sounds; }, 1, 1},
        {"an empty handler restores the sound", {}, [&] { ++sounds; }, 2, 1},
        {"no sound: silent", {}, {}, 2, 1},
    };
    for (const auto &s : steps) {
        rp::SetBeepHandler(s.handler);
        rp::SetBeepSound(s.sound);
        rp::Beep();
        EXPECT_EQ(sounds, s.sounds) << s.step;
        EXPECT_EQ(handled, s.handled) << s.step;
    }
    rp::SetBeepHandler({});
    rp::UseSystemBeep();
}

// The error trail in the widget-free core beeps through the sound the widgets layer installs.
class DesktopTrailTest : public rv::test::RvTest {
protected:
    void TearDown() override
    {
        rp::UseSystemBeep();
        rv::app::SharedValues::reset();
        RvTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(DesktopTrailTest, TheErrorTrailBeepsThroughTheInstalledSound)
{
    rv::app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    int sounds = 0;
    rp::SetBeepSound([&] { ++sounds; });
    rv::app::ShowErr(QStringLiteral("Beeps"), {-1, QStringLiteral("boom")});
    EXPECT_EQ(sounds, 1);
    rv::app::ShowErr(QStringLiteral("Beeps"), {-1, QStringLiteral("link lost"), true});
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(dialogs().takePrompts().size(), 1);
}

TEST(Desktop, ClipboardRoundTrip)
{
    rp::SetClipboardText(QStringLiteral("訂位 A1"));
    EXPECT_EQ(rp::ClipboardText(), QStringLiteral("訂位 A1"));
}

} // namespace
