// Colour changes of a loaded skin that the reload tests do not reach: the title icons that keep
// their hue (BIKEEPHUE), the brightness change, and images and textures replaced from files; and
// the manager's events around a change of skin.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/Jpeg.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/files/SkinFolders.h"
#include "tests/skin/files/TempFolder.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/support/DesktopFixture.h"

using filetest::TempFolder;

namespace {

using bmptest::px;

// Pure red, scan-line order 0xAARRGGBB. A hue turn of 120 degrees makes it pure green: hue 0 +
// 120, with value 255 and saturation 1, is (0, 255, 0).
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

TBitmap* filled(int width, int height, std::uint32_t value) {
    TBitmap* bitmap = CreateBmp32(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px(*bitmap, x, y) = value;
    return bitmap;
}

// A skin made in code: a red master bitmap of 30 x 10 holding the close icon (0..10) and a
// button border (10..20); the maximize icon, its glow, the close icon's glow and another button
// image, and the small help icon (not a kept title icon), with red bitmaps of their own.
class RedSkin {
public:
    RedSkin() {
        TBitmap* master = manager.MasterBitmap();
        master->SetPixelFormat(pf32bit);
        master->SetSize(30, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x) px(*master, x, y) = kRed;
        add("GLOBALINFO", "BICONCLOSE", TRect{0, 0, 10, 10}, false);
        add("BUTTON", "BORDERSMASK", TRect{10, 0, 20, 10}, false);
        add("GLOBALINFO", "BICONMAX", TRect{0, 0, 4, 4}, true);
        add("GLOBALINFO", "BICONMAXGLOW0", TRect{0, 0, 4, 4}, true);
        add("GLOBALINFO", "BICONCLOSEGLOW0", TRect{0, 0, 4, 4}, true);
        add("GLOBALINFO", "SICONHELP", TRect{0, 0, 4, 4}, true);
        add("BUTTON", "OTHER", TRect{0, 0, 4, 4}, true);
        TvGeneralData button;
        button.SectionName = "BUTTON";
        button.Color = button.Props[0].Color = 0x00336699;
        button.TCLeft = -1;
        manager.SkinSections().push_back(button);
        manager.SkinData()->Shadow1Color = 0x00102030;
        manager.SkinData()->SkinActive = true;
    }
    // The first pixel of the image's picture: in the master bitmap or its own bitmap.
    std::uint32_t imagePixel(const char* section, const char* key) {
        const int index = manager.GetMaskIndex(section, key);
        EXPECT_GE(index, 0) << key;
        const TvMaskData& md = manager.SkinImages()[static_cast<std::size_t>(index)];
        return md.ImageBitmap ? px(*md.ImageBitmap, 0, 0) : px(*manager.MasterBitmap(), md.SrcRect.Left, md.SrcRect.Top);
    }
    TvSkinManager manager{nullptr};

private:
    void add(const char* section, const char* key, const TRect& r, bool ownBitmap) {
        TvMaskData md;
        md.SectionName = section;
        md.KeyName = key;
        md.SrcRect = r;
        md.FrameCount = 1;
        md.OwnerManager = &manager;
        if (ownBitmap) md.ImageBitmap = filled(r.Width(), r.Height(), kRed);
        manager.SkinImages().push_back(md);
    }
};

using ColourChange = testing_support::DesktopFixture;

TEST_F(ColourChange, TitleIconsKeepTheirHueAsTheSkinAsks) {
    struct Case {
        int keepHue;
        std::uint32_t close, closeGlow, max, maxGlow, border, other;
    };
    // The small help icon is not among the kept title icons: it turns green in every case.
    // 1: every title icon and its glow keeps red; 2: only the close icons; 0: nothing.
    const Case cases[] = {
        {1, kRed, kRed, kRed, kRed, kGreen, kGreen},
        {2, kRed, kRed, kGreen, kGreen, kGreen, kGreen},
        {0, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        RedSkin skin;
        skin.manager.SkinData()->BIKeepHue = static_cast<std::int16_t>(c.keepHue);
        ChangeSkinHue(&skin.manager, 120);
        EXPECT_EQ(skin.imagePixel("GLOBALINFO", "BICONCLOSE"), c.close) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("GLOBALINFO", "BICONCLOSEGLOW0"), c.closeGlow) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("GLOBALINFO", "BICONMAX"), c.max) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("GLOBALINFO", "BICONMAXGLOW0"), c.maxGlow) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("BUTTON", "BORDERSMASK"), c.border) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("BUTTON", "OTHER"), c.other) << c.keepHue;
        EXPECT_EQ(skin.imagePixel("GLOBALINFO", "SICONHELP"), kGreen) << c.keepHue;
    }
}

// +100 moves every channel all the way to 255; the key colour and the top byte stay, and so do
// the states' copies, the shadow and the border colour.
TEST_F(ColourChange, FullBrightnessWhitensAllButTheKeyColour) {
    RedSkin skin;
    TBitmap* master = skin.manager.MasterBitmap();
    px(*master, 25, 5) = 0x00FF00FFu;
    px(*master, 26, 5) = 0x80123456u;
    ChangeSkinBrightness(&skin.manager, 100);
    EXPECT_EQ(px(*master, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px(*master, 25, 5), 0x00FF00FFu);
    EXPECT_EQ(px(*master, 26, 5), 0x80FFFFFFu);
    EXPECT_EQ(skin.imagePixel("BUTTON", "OTHER"), 0xFFFFFFFFu);
    const TvGeneralData& button = skin.manager.SkinSections().back();
    EXPECT_EQ(button.Color, 0x00FFFFFF);
    EXPECT_EQ(button.TCLeft, -1);
    EXPECT_EQ(button.Props[0].Color, 0x00336699);
    EXPECT_EQ(skin.manager.SkinData()->Shadow1Color, 0x00102030);
    // Nothing for 0.
    ChangeSkinBrightness(&skin.manager, 0);
    EXPECT_EQ(button.Color, 0x00FFFFFF);
}

// A texture named "pattern" of section "form" from a ".bmp" file becomes an image of section
// FORM, taking the JPEG texture's place; a ".JPG" file for the same key turns it back into a JPEG
// texture.
TEST_F(ColourChange, TexturesAreReplacedByImagesAndBack) {
    TempFolder folder{"textures"};
    std::unique_ptr<TBitmap> source(filled(4, 3, kRed));
    source->SetPixelFormat(pf24bit);
    const std::string bmpFile = folder / "Texture.bmp", jpgFile = folder / "TEXTURE.JPG";
    source->SaveToFile(bmpFile);
    TJPEGImage jpeg;
    jpeg.Assign(source.get());
    jpeg.SaveToFile(jpgFile);

    RedSkin skin;
    auto* old = new TJPEGImage();
    old->Assign(source.get());
    skin.manager.SkinTextures().push_back(TvPatternData{old, "FORM", "PATTERN"});
    const std::size_t images = skin.manager.SkinImages().size();

    EXPECT_TRUE(ChangeImageInSkin("form", "pattern", bmpFile, &skin.manager));
    EXPECT_TRUE(skin.manager.SkinTextures().empty());
    ASSERT_EQ(skin.manager.SkinImages().size(), images + 1);
    const TvMaskData& image = skin.manager.SkinImages().back();
    EXPECT_EQ(image.SectionName, "FORM");
    EXPECT_EQ(image.KeyName, "PATTERN");
    EXPECT_EQ(image.SrcRect, (TRect{0, 0, 4, 3}));
    EXPECT_EQ(image.FrameCount, 1);
    EXPECT_EQ(image.EntryType, itisaTexture);
    ASSERT_NE(image.ImageBitmap, nullptr);
    EXPECT_EQ(px(*image.ImageBitmap, 3, 2), kRed);

    EXPECT_TRUE(ChangeImageInSkin("FORM", "PATTERN", jpgFile, &skin.manager));
    EXPECT_EQ(skin.manager.SkinImages().size(), images);
    ASSERT_EQ(skin.manager.SkinTextures().size(), 1u);
    EXPECT_EQ(skin.manager.SkinTextures()[0].SectionName, "FORM");
    EXPECT_EQ(skin.manager.SkinTextures()[0].Image->Width(), 4);

    // Another key needs ".BMP" in upper case and an image of that section and key (both names
    // upper-cased); nothing is added for one that is not there.
    EXPECT_FALSE(ChangeImageInSkin("BUTTON", "OTHER", bmpFile, &skin.manager));
    const std::string upper = folder / "OTHER.BMP";
    std::unique_ptr<TBitmap> blue(filled(2, 2, 0xFF0000FFu));
    blue->SetPixelFormat(pf24bit);
    blue->SaveToFile(upper);
    EXPECT_FALSE(ChangeImageInSkin("EDIT", "OTHER", upper, &skin.manager));
    EXPECT_EQ(skin.manager.SkinImages().size(), images);
    EXPECT_TRUE(ChangeImageInSkin("button", "other", upper, &skin.manager));
    EXPECT_EQ(skin.imagePixel("BUTTON", "OTHER"), 0xFF0000FFu);
    EXPECT_FALSE(ChangeImageInSkin("BUTTON", "OTHER", folder / "missing.BMP", &skin.manager));
}

// A file that cannot be read raises its error and leaves the image or texture it was meant for as
// it was: an image cut from the master bitmap keeps its place there, an own bitmap its pixels,
// a texture its picture, and no new entry comes of it.
TEST_F(ColourChange, UnreadableFilesLeaveTheSkinAsItWas) {
    TempFolder folder{"broken"};
    const std::string bmpFile = folder / "BROKEN.BMP", jpgFile = folder / "BROKEN.JPG";
    filetest::writeFile(bmpFile, skinfolder::Bytes{'B', 'M', 1, 2, 3});
    filetest::writeFile(jpgFile, std::string("not a picture"));
    RedSkin skin;
    std::unique_ptr<TBitmap> source(filled(4, 3, kRed));
    auto* old = new TJPEGImage();
    old->Assign(source.get());
    skin.manager.SkinTextures().push_back(TvPatternData{old, "FORM", "HOTPATTERN"});
    const std::size_t images = skin.manager.SkinImages().size();

    EXPECT_ANY_THROW(ChangeImageInSkin("BUTTON", "BORDERSMASK", bmpFile, &skin.manager));
    const TvMaskData& cut = skin.manager.SkinImages()[static_cast<std::size_t>(skin.manager.GetMaskIndex("BUTTON", "BORDERSMASK"))];
    EXPECT_EQ(cut.ImageBitmap, nullptr);
    EXPECT_EQ(cut.SrcRect, (TRect{10, 0, 20, 10}));

    EXPECT_ANY_THROW(ChangeImageInSkin("BUTTON", "OTHER", bmpFile, &skin.manager));
    EXPECT_EQ(skin.imagePixel("BUTTON", "OTHER"), kRed);

    EXPECT_ANY_THROW(ChangeImageInSkin("FORM", "PATTERN", bmpFile, &skin.manager));
    EXPECT_EQ(skin.manager.SkinImages().size(), images);

    EXPECT_ANY_THROW(ChangeImageInSkin("FORM", "HOTPATTERN", jpgFile, &skin.manager));
    ASSERT_EQ(skin.manager.SkinTextures().size(), 1u);
    ASSERT_NE(skin.manager.SkinTextures()[0].Image, nullptr);
    EXPECT_EQ(skin.manager.SkinTextures()[0].Image->Width(), 4);
}

// The events of a change of skin: before it starts, and after it ended with the new skin there;
// an inactive manager changes its name without either.
TEST_F(ColourChange, ChangeEventsBracketASkinChange) {
    TempFolder folder{"skins"};
    skinfolder::writeSkin(folder.str(), "Plain", skinfolder::lines({"[GLOBALINFO]", "VERSION=8.10", "[BUTTON]", "COLOR=255"}),
                          {});
    TvSkinManager manager(nullptr);
    manager.SetSkinDirectory(folder.str());
    std::vector<std::string> events;
    manager.OnBeforeChange = [&](TObject*) { events.push_back("before " + std::to_string(manager.GetSkinIndex("BUTTON"))); };
    manager.OnActivate = [&](TObject*) { events.push_back("activate"); };
    manager.OnAfterChange = [&](TObject*) {
        events.push_back("after " + std::to_string(manager.GetSkinIndex("BUTTON")) + (manager.SkinData()->SkinActive ? " active" : ""));
    };
    manager.SetSkinName("Plain");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "before -1");
    EXPECT_EQ(events[1], "activate");
    EXPECT_EQ(events[2].substr(0, 6), "after ");
    EXPECT_NE(events[2], "after -1 active");
    EXPECT_NE(events[2].find(" active"), std::string::npos);
    events.clear();
    manager.SetActive(false);
    manager.SetSkinName("Plain");
    EXPECT_TRUE(events.empty());
}

}  // namespace
