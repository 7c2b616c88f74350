// From the files to the screen: a form owns a skin manager whose skin is a folder written by the
// test, or its packed twin; the skinned check box on it shows the section's colour and the glyph
// of the file in the pixels read back from its window. A hue offset shifts those pixels, another
// skin repaints the form, and a damaged packed file leaves the previous skin on the screen.

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "skin/controls/vCheckBox.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnSkinPack.h"
#include "tests/skin/files/ErrorBoxes.h"
#include "tests/skin/files/PackedFiles.h"
#include "tests/skin/files/SkinFolders.h"
#include "tests/skin/files/TempFolder.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

using namespace skinfolder;
using filetest::TempFolder;

namespace {

// The section colour (50, 100, 200): largest channel blue, hue 240 + (R - G) / (max - min) x 60
// = 240 - 50 / 150 x 60 = 220 degrees, V = 200, S = 150 / 200.
constexpr Rgb kCool{50, 100, 200};
// The first frame of the unchecked glyph is kWarm, of hue 20 degrees.

// Window pixels read back as 0x00BBGGRR.
constexpr COLORREF kCoolPixel = 0x00C86432, kWarmPixel = 0x003264C8;
// Hue offset 120: the section colour moves to 340 degrees, sector 5 (300-360) with
// f = 40 / 60 = 2/3: (v, p, q) = (200, 200 x (1 - 0.75), 200 x (1 - 0.75 x 2/3)) = (200, 50, 100).
constexpr COLORREF kCoolShifted = 0x006432C8;
// The glyph colour moves to 140 degrees, sector 2 (120-180) with f = 1/3:
// (p, v, t) = (50, 200, 200 x (1 - 0.75 x 2/3)) = (50, 200, 100).
constexpr COLORREF kWarmShifted = 0x0064C832;

// 30 x 20: the unchecked glyph's three 10 x 10 frames in the top row (warm, grey, grey), the
// checked glyph's in the bottom row (blue, grey, grey).
Bytes checkBoxMaster() {
    return bmp24(30, 20, [](int x, int y) {
        if (x < 10) return y < 10 ? kWarm : kBlue;
        return kGrey;
    });
}

// COLOR is the section colour as a decimal TColor (0x00BBGGRR): 0xC86432 = 13132850.
std::string checkBoxOptions(const char* color = "13132850") {
    const std::string colorLine = std::string("COLOR=") + color;
    return lines({"[GLOBALINFO]", "VERSION=8.10", "AUTHOR=Quaymor tests", "MASTERBITMAP=MASTER.BMP",
                  "BOXUNCHECKED=@0000 0000 0030 0010 3 0", "BOXCHECKED=@0000 0010 0030 0020 3 0",
                  "[CHECKBOX]", colorLine.c_str(), "HOTCOLOR=8421504", "FONTCOLOR=0", "STATES=2"});
}

class SkinnedFormEndToEndTest : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        writeSkin(folders.str(), "Test", checkBoxOptions(), {{"MASTER.BMP", checkBoxMaster()}});
        PackDir(folders / "Test", packed / "Test.vsz");
        form = new TForm(Application);  // the manager's broadcasts reach the application's forms
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 100);
        form->SetColor(static_cast<TColor>(0x00FFFFFF));
        manager = new TvSkinManager(form);
        box = new TvCheckBox(form);
        box->SetAutoSize(false);
        box->SetBounds(10, 10, 40, 20);
        box->SetParent(form);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        ClearGlows(true);
        form->Free();
        vcl::takeShownMessages();
        filetest::takeShownErrors();
        DesktopFixture::TearDown();
    }
    void useSkin(const std::string& directory, const char* name) {
        manager->SetSkinDirectory(directory);
        manager->SetSkinName(name);
        testing_support::pumpMessages();
    }
    // The glyph, 10 x 10, lies at the margin 2 from the box's left and (20 - 10) div 2 = 5 from its
    // top: its centre is (7, 10). The caption is empty, so (30, 2) shows the section's background.
    COLORREF glyph() const { return testing_support::windowPixel(box->Handle(), POINT{7, 10}) & 0x00FFFFFFu; }
    COLORREF background() const { return testing_support::windowPixel(box->Handle(), POINT{30, 2}) & 0x00FFFFFFu; }

    TempFolder folders{"folders"}, packed{"packed"};
    TForm* form = nullptr;
    TvSkinManager* manager = nullptr;
    TvCheckBox* box = nullptr;
};

}  // namespace

TEST_F(SkinnedFormEndToEndTest, FolderAndPackedTwinShowTheSamePixels) {
    useSkin(folders.str(), "Test");
    ASSERT_TRUE(manager->SkinData()->SkinActive);
    EXPECT_FALSE(manager->SkinIsPacked);
    EXPECT_EQ(glyph(), kWarmPixel);
    EXPECT_EQ(background(), kCoolPixel);

    useSkin(packed.str(), "Test");
    EXPECT_TRUE(manager->SkinIsPacked);
    EXPECT_EQ(glyph(), kWarmPixel);
    EXPECT_EQ(background(), kCoolPixel);

    // Checked, the box shows the first frame of the other glyph.
    box->SetChecked(true);
    testing_support::pumpMessages();
    EXPECT_EQ(glyph(), 0x00FF0000u);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
}

TEST_F(SkinnedFormEndToEndTest, HueOffsetShiftsTheCapturedColours) {
    useSkin(packed.str(), "Test");
    manager->SetHueOffset(120);
    testing_support::pumpMessages();
    EXPECT_EQ(glyph(), kWarmShifted);
    EXPECT_EQ(background(), kCoolShifted);
    manager->SetHueOffset(0);
    testing_support::pumpMessages();
    EXPECT_EQ(glyph(), kWarmPixel);
    EXPECT_EQ(background(), kCoolPixel);
}

TEST_F(SkinnedFormEndToEndTest, AnotherSkinRepaintsTheForm) {
    // The same skin with a red section (TColor 255).
    writeSkin(folders.str(), "Red", checkBoxOptions("255"), {{"MASTER.BMP", checkBoxMaster()}});
    useSkin(folders.str(), "Test");
    ASSERT_EQ(background(), kCoolPixel);
    useSkin(folders.str(), "Red");
    EXPECT_EQ(manager->SkinName(), "Red");
    EXPECT_EQ(background(), 0x000000FFu);
    EXPECT_EQ(glyph(), kWarmPixel);
}

// A glow image whose borders claim 2000 pixels around its 10 x 10 picture, and a margin that
// would widen the glow by four thousand million pixels: opposite borders share the picture's 10
// pixels as 5 and 5 and the margin stands at 0, so the mouse brings up a glow 5 pixels around the
// box at (10, 10)-(50, 30): (5, 5)-(55, 35) on the screen, its corners from the warm picture.
TEST_F(SkinnedFormEndToEndTest, AHostileGlowIsHeldToItsPicture) {
    const std::string text =
        checkBoxOptions() + lines({"GLOW=1", "GLOWMARGIN=-2147483647", "GLOW0=^0000 0000 0010 0010 2000 2000 2000 2000 1 0 0 0"});
    writeSkin(folders.str(), "Glowing", text, {{"MASTER.BMP", checkBoxMaster()}});
    useSkin(folders.str(), "Glowing");
    ASSERT_TRUE(filetest::takeShownErrors().empty());
    ASSERT_EQ(manager->SkinSections()[static_cast<std::size_t>(manager->GetSkinIndex("CHECKBOX"))].GlowMargin, 0);

    testing_support::InputInjector input;
    input.moveTo(POINT{30, 20});
    const int glow = box->SkinData()->GlowIndex;
    ASSERT_GE(glow, 0);
    RECT window{};
    GetWindowRect(vnGlowList[static_cast<std::size_t>(glow)]->GlowWindow->Handle(), &window);
    EXPECT_EQ(window, RECT(5, 5, 55, 35));
    EXPECT_EQ(testing_support::screenPixel(POINT{7, 7}), kWarmPixel) << "the glow's top-left corner";
    EXPECT_EQ(testing_support::screenPixel(POINT{52, 32}), kWarmPixel) << "its bottom-right corner";
    EXPECT_EQ(testing_support::screenPixel(POINT{3, 3}), 0x00FFFFFFu) << "beyond the glow, the form";
    input.moveTo(POINT{150, 80});
    EXPECT_EQ(box->SkinData()->GlowIndex, -1);
}

TEST_F(SkinnedFormEndToEndTest, DamagedPackedSkinKeepsThePreviousNameAndPixels) {
    useSkin(packed.str(), "Test");
    Bytes damaged = filetest::readFile(packed / "Test.vsz");
    damaged.resize(damaged.size() / 2);
    filetest::writeFile(packed / "Damaged.vsz", damaged);

    useSkin(packed.str(), "Damaged");
    EXPECT_EQ(filetest::takeShownErrors().size(), 1u);
    EXPECT_EQ(manager->SkinName(), "Test");
    // Painted again after the failed change, the box still shows the old skin.
    box->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(glyph(), kWarmPixel);
    EXPECT_EQ(background(), kCoolPixel);
}
