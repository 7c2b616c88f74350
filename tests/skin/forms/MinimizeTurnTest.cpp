// Restoring a form whose minimize flight is still on its way turns the flight around: the picture
// flies back along the path it came and the form shows where it was.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/ClockDriver.h"

namespace formtest {
namespace {

class MinimizeTurn : public FormSkinning {};

TEST_F(MinimizeTurn, RestoringWhileTheFormStillFliesTurnsTheFlightAround) {
    showWith(std::make_unique<FormsSkin>());
    auto* minimizing = skin->manager->AnimEffects()->Minimizing();
    minimizing->Active = true;
    minimizing->Time = 200;
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    auto* timer = dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
    ASSERT_NE(timer, nullptr);
    // No taskbar: the flight goes to (0, 0) in 200 / 15 = 13 ticks, the alpha down by
    // 255 / 12 = 21.25 a tick, the centre (250, 200) by (-250 / 13, -200 / 13) = (-19.23, -15.38):
    // the 300 x 200 fly window's corner after tick k is (round(250 - 19.23 k) - 150,
    // round(200 - 15.38 k) - 100): (81, 85), (62, 69), (42, 54).
    time.advance(15 * 3);
    ASSERT_EQ(timer->Alpha, 192);
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    struct Tick {
        int alpha, left, top;
    };
    // Back by the same steps: 192 + 21.25 = 213.25 -> 213 at the tick-2 place, then
    // 213 + 21.25 = 234.25 -> 234 at the tick-1 place.
    const Tick back[] = {{213, 62, 69}, {234, 81, 85}};
    for (const Tick& t : back) {
        time.advance(15);
        ASSERT_NE(timer->FlyForm, nullptr);
        RECT r;
        GetWindowRect(timer->FlyForm->Handle(), &r);
        EXPECT_EQ(timer->Alpha, t.alpha);
        EXPECT_EQ(r.Left, t.left);
        EXPECT_EQ(r.Top, t.top);
    }
    // 234 + 21.25 = 255.25 reaches full alpha: the flight ends and the form is back where it was
    // (its end waits 20 ms on the clock, which the driver moves on).
    testing_support::ClockDriver driver(time.clock(), 5);
    time.advance(15);
    EXPECT_EQ(timer->Alpha, 255);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(provider->Flags & 0x500u, 0u);
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.Left, kLeft);
    EXPECT_EQ(r.Top, kTop);
}

}  // namespace
}  // namespace formtest
