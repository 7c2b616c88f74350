// A message box shown while a skin is active: the dialog hook skins it (frame, caption band,
// caption button, client background from the skin) and the box still answers its keys.
#include <gtest/gtest.h>

#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "tests/skin/dialogs/DialogFixture.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::screenPixel;
using testing_support::windowPixel;

TEST_F(DialogSkinning, MessageBoxIsDrawnFromTheSkinAndEnterAnswersOk) {
    // Statics take the "CHECKBOX" section: a clear one, as skins have it, so the dialog's own
    // background shows behind the text.
    TvGeneralData clear;
    clear.SectionName = "CHECKBOX";
    clear.StateCount = 1;
    clear.Transparency = clear.Props[0].Transparency = 100;
    manager()->SkinSections().push_back(clear);
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    struct Sample {
        const char* what;
        POINT at;  // in the window
        COLORREF expected;
    };
    std::vector<Sample> samples;
    std::vector<COLORREF> seen;
    std::vector<COLORREF> seenOnScreen;
    RECT bounds{};
    HWND box = nullptr;
    bool skinned = false;
    bool buttonAdapted = false, textAdapted = false;
    COLORREF buttonFace = 0, textBackground = 0;
    // What lies under the box's top-left corner before it comes: the box is centred on the
    // screen, so the desktop's own colour.
    const COLORREF desktop = screenPixel(POINT{0, 0});
    const int answer = ShowMessageBox("The skinned text", [&](HWND shown) {
        box = shown;
        skinned = adapterOf(box) != nullptr;
        GetWindowRect(box, &bounds);
        const int w = bounds.Width(), h = bounds.Height();
        samples = {
            // The dialog section's border picture, nine-sliced over the window: its 4-pixel
            // corners are copied as they are, so the bottom-left window pixel (3, h - 3) is
            // picture pixel (3, 17), and (w - 3, h - 3) is picture pixel (17, 17).
            {"bottom-left corner", POINT{3, h - 3}, rgbOf(dialogBorderPixel(3, 17))},
            {"bottom-right corner", POINT{w - 3, h - 3}, rgbOf(dialogBorderPixel(17, 17))},
            // The title band covers the top of the frame: (3, 3) lies in it.
            {"top-left in the band", POINT{3, 3}, rgbOf(kDialogTitleHotColor)},
            // The caption band (frame 3 + caption 19 = 22 rows) in the title section's active
            // colour, left of the close button: x = w - 3 - 16 - 4.
            {"caption band", POINT{w - 23, 12}, rgbOf(kDialogTitleHotColor)},
            // The close button: a message box has only the system menu; the skin has no small
            // images, so the big close image (16 x 14) stands at the right: right edge w - 3,
            // top (19 - 14 + 3) / 2 = 4. Its frame 0 pixel (5, 5) lies at (w - 19 + 5, 9).
            {"close button", POINT{w - 19 + 5, 4 + 5}, rgbOf(buttonPixel(CloseButton, 0, 5, 5))},
            // The client background: the dialog section's colour, one pixel inside the client
            // (client origin: frame 3, header 3 + 19 = 22).
            {"client", POINT{kDialogFrame + 1, kDialogFrame + kCaption + 1}, rgbOf(kDialogColor)},
        };
        for (const Sample& s : samples) seen.push_back(windowPixel(box, s.at));
        // The children took the adapters of their classes from the dialog's class table.
        if (HWND ok = FindWindowEx(box, nullptr, "button", "OK")) {
            buttonAdapted = GetProp(ok, "ACSBSC") != nullptr;
            RECT r;
            GetClientRect(ok, &r);
            // Left of the caption, inside the 3-pixel frame the plain button section has none of.
            buttonFace = windowPixel(ok, POINT{4, r.Bottom / 2});
        }
        if (HWND text = FindWindowEx(box, nullptr, "static", "The skinned text")) {
            textAdapted = GetProp(text, "ACSBSC") != nullptr;
            RECT r;
            GetClientRect(text, &r);
            // Past the end of the text: the skinned background shows through.
            textBackground = windowPixel(text, POINT{r.Right - 1, r.Bottom - 1});
        }
        // The see-through top-left corner is cut out of the window: the desktop shows there.
        seenOnScreen = {screenPixel(POINT{bounds.Left + 1, bounds.Top + 1}), screenPixel(POINT{bounds.Left + 2, bounds.Top + 2})};
    });
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(skinned);
    EXPECT_TRUE(buttonAdapted);
    EXPECT_TRUE(textAdapted);
    // The OK button has the focus, so it is painted in the "BUTTON" section's hot colour; the
    // static text stands on the dialog section's colour.
    EXPECT_EQ(buttonFace, rgbOf(kHotColor)) << std::hex << buttonFace;
    EXPECT_EQ(textBackground, rgbOf(kDialogColor)) << std::hex << textBackground;
    ASSERT_EQ(seen.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(seen[i], samples[i].expected) << samples[i].what << std::hex << " got 0x" << seen[i];
    // The picture's see-through 2 x 2 corner is cut out of the window's region.
    EXPECT_EQ(seenOnScreen[0], desktop);
    EXPECT_EQ(seenOnScreen[1], rgbOf(kDialogTitleHotColor));
    // The box is gone and so is its provider, at the next destruction the hook sees.
    EXPECT_FALSE(IsWindow(box));
}

}  // namespace
