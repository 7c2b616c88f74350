// A skinned form with extended borders on a real X display with a compositing manager: the soft
// shadow of its border window is blended with what lies beneath, not shown as a black band.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/vcl/Forms.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/MessagePump.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

namespace {

using namespace testskin;

class FormShadowX11 : public testing_support::X11Fixture {};

TEST_F(FormShadowX11, TheShadowOfASkinnedFormIsBlendedOnACompositedDisplay) {
    runCompositor();
    if (HasFatalFailure()) return;
    testing_support::X11Screen screen(serverName());
    ASSERT_TRUE(screen.connected());
    const RECT around = Bounds(40, 40, 420, 320);
    screen.showBackdrop(around, RGB(224, 224, 224));
    formtest::FormsSkin skin(true);
    Owned<TForm> form{new TForm(nullptr)};
    form->SetBounds(100, 100, 300, 200);
    form->SetCaption("MMMM");
    auto* provider = new TvSkinProvider(form.get());
    provider->SetShowAppIcon(false);
    form->Show();
    testing_support::pumpMessages();

    // The border window stands at (90, 91), 320 x 219, its shadow 8 pixels wide (FormsTestSkin.h):
    // left of the frame at (94, 200) the backdrop's grey shows through black at alpha 64,
    // 224 x 191 / 255 = 167.8; outside the border window the backdrop itself.
    const COLORREF shadow = screen.pixelNear(POINT{94, 200}, RGB(168, 168, 168), 2);
    EXPECT_NEAR(GetRValue(shadow), 168, 2);
    EXPECT_NEAR(GetGValue(shadow), 168, 2);
    EXPECT_NEAR(GetBValue(shadow), 168, 2);
    EXPECT_EQ(screen.pixel(POINT{85, 200}), RGB(224, 224, 224));
    // A picture for a person to look at, when asked for.
    if (const char* folder = std::getenv("QUAYMOR_SCREENSHOT_DIR")) {
        EXPECT_TRUE(screen.savePng((std::filesystem::path(folder) / "form_shadow.png").string(), around));
    }
}

}  // namespace
