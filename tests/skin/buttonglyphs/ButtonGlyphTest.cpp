// Button glyphs: the frame of the state, blend, grey and reflection of alpha glyphs into the cache
// and onto another canvas, the repair of glyphs without alpha, image-list glyphs with the disabled
// looks, tool-button images and the skipped window classes.
//
// Expected pixels follow the 32-bit copy's arithmetic: a colour byte over a target byte t with
// weight m (0..256) is (s * m + t * (256 - m)) >> 8. Targets are white with alpha 0, so an opaque
// source (m = 255) lands exactly: (s * 255 + 255) >> 8 = s.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/vcl/ComCtrls.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/TestSkin.h"

namespace {

using bmptest::px;

constexpr std::uint32_t kWhite = 0x00FFFFFFu;
// Glyph frames are 4 x 4 at (2, 2) of a 12 x 12 control.
constexpr int kFrame = 4;
const TRect kGlyphRect(2, 2, 6, 6);

// Frame f, row y: blue 0x11 * (f + 1), green 0x40 * y, opaque.
constexpr std::uint32_t stripPixel(int frame, int y) {
    return 0xFF000000u | (0x40u * static_cast<std::uint32_t>(y)) << 8 | 0x11u * static_cast<std::uint32_t>(frame + 1);
}

std::unique_ptr<TBitmap> strip(int frames) {
    auto b = bmptest::solid(frames * kFrame, kFrame, 0);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) px(*b, f * kFrame + x, y) = stripPixel(f, y);
    return b;
}

// A control whose glyph is drawn: it answers with `info`, its own skin data filled in.
class TGlyphProbe : public TGraphicControl, public TvGlyphButton {
public:
    explicit TGlyphProbe(TvSkinManager* manager) : TGraphicControl(nullptr), data(this, true) {
        SetBounds(0, 0, 12, 12);
        if (manager) {
            data.SetSkinManager(manager);
            data.SetSkinSection("BUTTON");
        }
        InitCacheBmp(&data);
        whiten(*data.CacheBitmap);
        info.GlyphRect = kGlyphRect;
    }
    void GetBtnGlyphInfo(TvBtnGlyphInfo& out) override {
        out = info;
        out.SkinData = &data;
    }
    static void whiten(TBitmap& b) {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) px(b, x, y) = kWhite;
    }
    TBitmap& cache() { return *data.CacheBitmap; }

    TvCommonData data;
    TvBtnGlyphInfo info;
};

class ButtonGlyphs : public ::testing::Test {
protected:
    testskin::TestSkin skin;
};

TEST_F(ButtonGlyphs, AlphaGlyphFrameIsTheStateClampedToTheStrip) {
    auto glyph = strip(4);
    TGlyphProbe button(skin.manager.get());
    ASSERT_TRUE(button.data.Skinned());
    button.info.Glyph = glyph.get();
    button.info.NumGlyphs = 2;
    button.info.State = 3;  // min(3, 2 - 1) = frame 1
    DrawBtnGlyph(&button, nullptr);
    EXPECT_EQ(px(button.cache(), 2, 2), stripPixel(1, 0));
    EXPECT_EQ(px(button.cache(), 5, 5), stripPixel(1, 3));
    EXPECT_EQ(px(button.cache(), 6, 6), kWhite);
    EXPECT_EQ(px(button.cache(), 1, 2), kWhite);
}

TEST_F(ButtonGlyphs, BlendKeepsItsShareOfOpacityInTheNormalStateOnly) {
    auto glyph = strip(4);
    // Blend 30: weight (100 - 30) * 255 / 100 = 178 over white.
    // Blue 0x11: (17 * 178 + 255 * 78) >> 8 = 22916 >> 8 = 89 (0x59); red, green: 19890 >> 8 = 77 (0x4D).
    constexpr std::uint32_t blendedColour = 0x4D4D59u;
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.NumGlyphs = 4;
    button.info.Blend = 30;
    DrawBtnGlyph(&button, nullptr);
    // Into the cache the target keeps its own alpha.
    EXPECT_EQ(px(button.cache(), 2, 2), blendedColour);

    // On another canvas the picture's alpha becomes 255 * 70 / 100 = 178 (0xB2) and is blended alike.
    auto other = bmptest::solid(12, 12, kWhite);
    DrawBtnGlyph(&button, other->Canvas());
    EXPECT_EQ(px(*other, 2, 2), 0xB2000000u | blendedColour);

    // Hot: no blend, frame 1.
    button.info.State = 1;
    TGlyphProbe::whiten(button.cache());
    DrawBtnGlyph(&button, nullptr);
    EXPECT_EQ(px(button.cache(), 2, 2), stripPixel(1, 0));
}

TEST_F(ButtonGlyphs, GrayedGlyphTakesTheSectionColourInTheCacheAndPlainGreyElsewhere) {
    auto glyph = bmptest::solid(kFrame, kFrame, 0xFF306090u);
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.Grayed = true;
    DrawBtnGlyph(&button, nullptr);
    // Level (0x90 + 0x60 + 0x30) / 3 = 96 tinted by the section colour 0x336699 (red 0x99, green
    // 0x66, blue 0x33): red round(96 * 153 / 255) = 58, green round(96 * 102 / 255) = 38, blue
    // round(96 * 51 / 255) = 19; a tinted copy leaves the target's alpha.
    EXPECT_EQ(px(button.cache(), 3, 3), 0x003A2613u);

    auto other = bmptest::solid(12, 12, kWhite);
    DrawBtnGlyph(&button, other->Canvas());
    // The picture itself turned grey (96), drawn opaque.
    EXPECT_EQ(px(*other, 3, 3), 0xFF606060u);
}

TEST_F(ButtonGlyphs, ReflectionMirrorsTheGlyphBelowItFadingOut) {
    auto glyph = strip(2);
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.NumGlyphs = 2;
    button.info.State = 1;
    button.info.Reflected = true;
    DrawBtnGlyph(&button, nullptr);
    // Half the glyph's height (2) less one: one mirrored row, a row below the glyph's bottom (6),
    // taken from glyph row 2 (blue 0x22, green 0x80) with weight 255 * (255 / 3) / 255 = 85:
    // blue (34 * 85 + 255 * 171) >> 8 = 181, green (128 * 85 + 43605) >> 8 = 212, red 43605 >> 8 = 170.
    EXPECT_EQ(px(button.cache(), 6, 6), kWhite);
    EXPECT_EQ(px(button.cache(), 2, 7), 0x00AAD4B5u);
    EXPECT_EQ(px(button.cache(), 2, 8), kWhite);
}

TEST_F(ButtonGlyphs, DisabledGlyphWithoutAlphaBecomesAnOpaque24BitGlyphSilently) {
    auto glyph = bmptest::solid(kFrame, kFrame, 0x00306090u);
    px(*glyph, 0, kFrame - 1) = 0x00FFFFFFu;  // the transparent colour of a plain glyph
    int changes = 0;
    glyph->OnChange = [&changes](TObject*) { ++changes; };
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.Enabled = false;
    DrawBtnGlyph(&button, nullptr);
    EXPECT_EQ(glyph->PixelFormat(), pf24bit);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(glyph->OnChange != nullptr);
    EXPECT_NE(px(button.cache(), 3, 3), kWhite);
}

TEST_F(ButtonGlyphs, PlainStripShowsTheHotPictureForStateThree) {
    // Three 4 x 4 pictures in 24 bits: blue 0x11, 0x22, 0x33; each bottom-left pixel is the
    // picture's transparent colour.
    auto glyph = bmptest::solid(3 * kFrame, kFrame, 0);
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x)
                px(*glyph, f * kFrame + x, y) = x == 0 && y == kFrame - 1 ? 0x00FF00FFu : 0x11u * (f + 1);
    glyph->SetPixelFormat(pf24bit);
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.NumGlyphs = 3;
    button.info.State = 3;
    DrawBtnGlyph(&button, nullptr);
    EXPECT_EQ(bmptest::rgb(px(button.cache(), 3, 3)), 0x22u);
    EXPECT_EQ(px(button.cache(), 2, 5), kWhite);  // the transparent corner
}

TEST_F(ButtonGlyphs, StripWithoutFramesDrawsNothing) {
    auto glyph = strip(2);
    TGlyphProbe button(skin.manager.get());
    button.info.Glyph = glyph.get();
    button.info.NumGlyphs = 0;
    DrawBtnGlyph(&button, nullptr);
    auto other = bmptest::solid(12, 12, kWhite);
    DrawBtnGlyph(&button, other->Canvas());
    EXPECT_EQ(px(button.cache(), 2, 2), kWhite);
    EXPECT_EQ(px(*other, 2, 2), kWhite);
}

TEST_F(ButtonGlyphs, NothingIsDrawnWithoutAGlyphSourceOrForOtherControls) {
    TGlyphProbe button(skin.manager.get());
    DrawBtnGlyph(&button, nullptr);
    TImageList list(nullptr);
    button.info.Images = &list;  // empty: index 0 is outside it
    button.info.ImageIndex = 0;
    DrawBtnGlyph(&button, nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(px(button.cache(), x, y), kWhite);

    TGraphicControl plain(nullptr);
    auto canvas = bmptest::solid(12, 12, kWhite);
    DrawBtnGlyph(&plain, canvas->Canvas());
    EXPECT_EQ(px(*canvas, 2, 2), kWhite);
    EXPECT_EQ(GetImageCount(nullptr), 0);
}

// ---- Alpha image lists ----

std::vector<std::uint8_t> pngChunk(const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n >> s));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(crc >> s));
    return out;
}

// A w x h RGBA PNG of one colour.
std::vector<std::uint8_t> solidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) raw.insert(raw.end(), {r, g, b, a});
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const std::vector<std::uint8_t> header{0, 0, 0, static_cast<std::uint8_t>(w), 0, 0, 0, static_cast<std::uint8_t>(h),
                                           8, 6, 0, 0, 0};
    for (const auto& part : {pngChunk("IHDR", header), pngChunk("IDAT", packed), pngChunk("IEND", {})})
        png.insert(png.end(), part.begin(), part.end());
    return png;
}

class AlphaListGlyphs : public ButtonGlyphs {
protected:
    void SetUp() override {
        list.SetWidth(kFrame);
        list.SetHeight(kFrame);
        list.AfterConstruction();
        const auto png = solidPng(kFrame, kFrame, 0x30, 0x60, 0x90, 0xFF);
        list.AddItem(ifPNG, png.data(), static_cast<int>(png.size()));
        list.GenerateStdList();
    }
    TvAlphaImageList list{nullptr};
};

TEST_F(AlphaListGlyphs, DisabledBlendedGlyphIsHalfTransparent) {
    TGlyphProbe button(skin.manager.get());
    button.info.Images = &list;
    button.info.ImageIndex = 0;
    button.info.Enabled = false;
    button.info.DisabledKind = dgBlended;
    DrawBtnGlyph(&button, nullptr);
    // Blend max(50, 0): weight 50 * 255 / 100 = 127. Blue (144 * 127 + 255 * 129) >> 8 = 199,
    // green (96 * 127 + 32895) >> 8 = 176, red (48 * 127 + 32895) >> 8 = 152.
    EXPECT_EQ(px(button.cache(), 2, 2), 0x0098B0C7u);
}

TEST_F(AlphaListGlyphs, DisabledGrayedGlyphIsTintedNotBlended) {
    TGlyphProbe button(skin.manager.get());
    button.info.Images = &list;
    button.info.ImageIndex = 0;
    button.info.Enabled = false;
    button.info.DisabledKind = dgGrayed;
    DrawBtnGlyph(&button, nullptr);
    // Level 96 tinted by the section colour, as for the grayed host glyph.
    EXPECT_EQ(px(button.cache(), 2, 2), 0x003A2613u);
}

TEST_F(AlphaListGlyphs, SkinnedButtonDrawsIntoItsCacheWhateverCanvasIsGiven) {
    TGlyphProbe button(skin.manager.get());
    button.info.Images = &list;
    button.info.ImageIndex = 0;
    auto other = bmptest::solid(12, 12, kWhite);
    DrawBtnGlyph(&button, other->Canvas());
    EXPECT_EQ(px(*other, 2, 2), kWhite);
    EXPECT_EQ(bmptest::rgb(px(button.cache(), 2, 2)), 0x306090u);

    // Unskinned, the given canvas gets it.
    TGlyphProbe plain(nullptr);
    ASSERT_FALSE(plain.data.Skinned());
    plain.info.Images = &list;
    plain.info.ImageIndex = 0;
    DrawBtnGlyph(&plain, other->Canvas());
    EXPECT_EQ(bmptest::rgb(px(*other, 2, 2)), 0x306090u);
}

// ---- Tool buttons ----

std::unique_ptr<TBitmap> solidImage(TColor color) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(kFrame, kFrame);
    b->Canvas()->Brush()->SetColor(color);
    b->Canvas()->FillRect(TRect(0, 0, kFrame, kFrame));
    return b;
}

class ToolButtonImages : public ::testing::Test {
protected:
    void SetUp() override {
        images.SetWidth(kFrame);
        images.SetHeight(kFrame);
        hot.SetWidth(kFrame);
        hot.SetHeight(kFrame);
        auto red = solidImage(0x0000FF);
        auto green = solidImage(0x00FF00);
        images.Add(red.get(), nullptr);
        images.Add(red.get(), nullptr);
        hot.Add(green.get(), nullptr);
        bar.SetImages(&images);
        bar.SetHotImages(&hot);
        button.SetImageIndex(0);
    }
    // Where the image landed: the top-left of the drawn square in a white 23 x 22 picture.
    TPoint draw(TCustomDrawState state, std::uint32_t* colour = nullptr) {
        picture = bmptest::solid(button.Width(), button.Height(), kWhite);
        TTBCustomDrawFlags flags;
        CopyToolBtnGlyph(&bar, &button, state, cdPrePaint, flags, picture.get());
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                if (px(*picture, x, y) != kWhite) {
                    if (colour) *colour = bmptest::rgb(px(*picture, x, y));
                    return TPoint(x, y);
                }
        return TPoint(-1, -1);
    }

    TImageList images{nullptr};
    TImageList hot{nullptr};
    TToolBar bar{nullptr};
    TToolButton button{nullptr};
    std::unique_ptr<TBitmap> picture;
};

TEST_F(ToolButtonImages, ImageSitsByStateStyleAndCaptions) {
    ASSERT_EQ(button.Width(), 23);
    ASSERT_EQ(button.Height(), 22);
    std::uint32_t colour = 0;
    // (23 - 4) div 2 + 1 = 10, (22 - 4) div 2 = 9; disabled alone draws as normal.
    EXPECT_EQ(draw(TCustomDrawState{cdsDisabled}, &colour), TPoint(10, 9));
    EXPECT_EQ(colour, 0xFF0000u);
    // Hot: the hot list, no offset.
    EXPECT_EQ(draw(TCustomDrawState{cdsHot}, &colour), TPoint(10, 9));
    EXPECT_EQ(colour, 0x00FF00u);
    // Checked: pressed, one pixel right and down.
    EXPECT_EQ(draw(TCustomDrawState{cdsChecked}), TPoint(11, 10));
    // A drop-down button's image is 8 pixels further left.
    button.SetStyle(tbsDropDown);
    EXPECT_EQ(draw(TCustomDrawState{}), TPoint(2, 9));
    button.SetStyle(tbsButton);
    // Captions under the image: (22 - 4 - (th + 3)) div 2.
    bar.SetShowCaptions(true);
    auto measure = bmptest::solid(1, 1, 0);
    const int th = measure->Canvas()->TextHeight("A");
    EXPECT_EQ(draw(TCustomDrawState{}).Y, (22 - 4 - (th + 3)) / 2);
    // A list bar puts it 5 pixels from the left.
    bar.SetShowCaptions(false);
    bar.SetList(true);
    EXPECT_EQ(draw(TCustomDrawState{}), TPoint(5, 9));
}

TEST_F(ToolButtonImages, HotListWithTooFewImagesIsNotUsed) {
    button.SetImageIndex(1);
    std::uint32_t colour = 0;
    draw(TCustomDrawState{cdsHot}, &colour);
    EXPECT_EQ(colour, 0xFF0000u);
}

TEST_F(ToolButtonImages, LibraryBarTakesItsDisabledListForADisabledButton) {
    TImageList disabled{nullptr};
    disabled.SetWidth(kFrame);
    disabled.SetHeight(kFrame);
    auto blue = solidImage(0xFF0000);
    disabled.Add(blue.get(), nullptr);
    bar.SetDisabledImages(&disabled);
    button.SetEnabled(false);
    TvCommonData barData(&bar);  // no section: an unskinned library bar
    picture = bmptest::solid(button.Width(), button.Height(), kWhite);
    TTBCustomDrawFlags flags;
    CopyToolBtnGlyph(&bar, &barData, &button, TCustomDrawState{cdsDisabled}, cdPrePaint, flags, picture.get());
    EXPECT_EQ(bmptest::rgb(px(*picture, 10, 9)), 0x0000FFu);
    // The host bar's form has no disabled list: its own Images.
    std::uint32_t colour = 0;
    draw(TCustomDrawState{cdsDisabled}, &colour);
    EXPECT_EQ(colour, 0xFF0000u);
}

TEST_F(ButtonGlyphs, ForeignSuiteHearsOfNewAndRemovedSkins) {
    std::vector<int> calls;  // 1 applied, 0 removed, 2 refresh
    InitDevEx = [&calls](bool applied) { calls.push_back(applied ? 1 : 0); };
    RefreshDevEx = [&calls] { calls.push_back(2); };
    ASSERT_EQ(DefaultManager, skin.manager.get());
    skin.manager->SendNewSkin(false);
    skin.manager->SendRemoveSkin();
    InitDevEx = nullptr;
    RefreshDevEx = nullptr;
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 0}));
}

TEST(ThirdPartySkipForms, StartUpListsTheTwoClassesSorted) {
    ASSERT_NE(ThirdPartySkipForms, nullptr);
    ASSERT_EQ(ThirdPartySkipForms->Count(), 2);
    EXPECT_EQ(ThirdPartySkipForms->Strings(0), "TApplication");
    EXPECT_EQ(ThirdPartySkipForms->Strings(1), "TfcPopup");
}

}  // namespace
