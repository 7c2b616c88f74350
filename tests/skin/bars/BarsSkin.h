#pragma once
// The skin of the bar tests, over the scroll-bar skin: tool bar, tool button, divider, status bar
// and track bar sections, each a plain colour per state, with images of their own whose pixels
// tell what they are:
//   tool button frame f (uniform, borders 2):   kButtonFrame[f]
//   divider (uniform 4 x 4, borders 1):        kDividerPixel
//   status panel frame (6 x 6, ring 1 wide):   kPanelRing around kPanelInside
//   down arrow glyph, frame f at (x, y):       arrowPixel(f, x, y), 7 x 4, black mask below
//   grip (GLOBALINFO/GRIPIMAGE), (x, y):       gripPixel(x, y), 8 x 8, black mask below
//   track bar channel (one frame 10 x 5), thumb (two frames 11 x 23), tick (two frames 1 x 4):
//     uniform kChannelPixel, kThumbPixel[f], kTickPixel[f]
// Sections: a test looks a section or image up by name; `withPanelFrame` and the others let a
// test take an item away.

#include <cstdint>

#include "tests/skin/support/TestSkin.h"

namespace barskin {

using namespace testskin;

constexpr TColor kToolBarColor = 0x00406080, kToolBarHotColor = 0x00406081;
constexpr TColor kButtonColor = 0x00205070, kButtonHotColor = 0x00205071;
constexpr TColor kButtonFont = 0x00000001, kButtonHotFont = 0x00000002;
constexpr TColor kDividerColor = 0x00300030;
constexpr TColor kStatusColor = 0x00508030, kStatusHotColor = 0x00508031;
constexpr TColor kStatusFont = 0x00000003;
constexpr TColor kTrackColor = 0x00604020, kTrackHotColor = 0x00604021;
constexpr TColor kFormSectionColor = 0x00708090;

constexpr std::uint32_t kButtonFrame[3] = {0xFF111111u, 0xFF222222u, 0xFF333333u};
constexpr std::uint32_t kDividerPixel = 0xFF0A0B0Cu;
constexpr std::uint32_t kPanelRing = 0xFF445566u, kPanelInside = 0xFF778899u;
constexpr int kArrowWidth = 7, kArrowHeight = 4;
constexpr std::uint32_t arrowPixel(int frame, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(0x60 + frame) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           static_cast<std::uint32_t>(x);
}
constexpr std::uint32_t kChannelPixel = 0xFF123456u;
constexpr std::uint32_t kThumbPixel[2] = {0xFF654321u, 0xFF765432u};
constexpr std::uint32_t kTickPixel[2] = {0xFF0F1E2Du, 0xFF1F2E3Du};
constexpr int kThumbWidth = 11, kThumbHeight = 23, kChannelWidth = 10, kChannelHeight = 5;

// A 0xAARRGGBB image pixel as the COLORREF a DC reads.
constexpr COLORREF colorRef(std::uint32_t argb) {
    return static_cast<COLORREF>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}
constexpr COLORREF colorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

struct BarsSkinOptions {
    bool withPanelFrame = false;
    bool withButtonFrame = true;
    bool withArrow = true;
    bool withDivider = true;
    bool withTrackImages = true;
};

class BarsSkin : public ScrollBarSkin {
public:
    explicit BarsSkin(BarsSkinOptions options = {}) {
        TvSkinManager& m = *manager;
        auto section = [](const char* name, TColor normal, TColor hot, TColor font, TColor hotFont) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 3;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FontColor = s.Props[0].FontColor = font;
            s.HotFontColor = s.Props[1].FontColor = hotFont;
            return s;
        };
        m.SkinSections().push_back(section("TOOLBAR", kToolBarColor, kToolBarHotColor, 0, 0));
        m.SkinSections().push_back(section("TOOLBUTTON", kButtonColor, kButtonHotColor, kButtonFont, kButtonHotFont));
        m.SkinSections().push_back(section("DIVIDER", kDividerColor, kDividerColor, 0, 0));
        m.SkinSections().push_back(section("STATUSBAR", kStatusColor, kStatusHotColor, kStatusFont, kStatusFont));
        m.SkinSections().push_back(section("TRACKBAR", kTrackColor, kTrackHotColor, 0, 0));
        // A plain form section, so that a form with a skin provider is skinned.
        m.SkinSections().push_back(section("FORM", kFormSectionColor, kFormSectionColor, 0, 0));

        if (options.withButtonFrame) {
            auto frames = bmptest::solid(18, 6, 0);
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 6; ++x) bmptest::px(*frames, 6 * f + x, y) = kButtonFrame[f];
            add(image("TOOLBUTTON", "BORDERSMASK", frames.release(), 3, 0, 2));
        }
        if (options.withDivider) add(image("DIVIDER", "BORDERSMASK", bmptest::solid(4, 4, kDividerPixel).release(), 1, 0, 1));
        if (options.withPanelFrame) {
            auto ring = bmptest::solid(6, 6, kPanelRing);
            for (int y = 1; y < 5; ++y)
                for (int x = 1; x < 5; ++x) bmptest::px(*ring, x, y) = kPanelInside;
            add(image("STATUSBAR", "STATUSPANELMASK", ring.release(), 1, 0, 1));
        }
        if (options.withArrow) {
            // Three frames above a black (opaque) mask.
            auto arrow = bmptest::solid(3 * kArrowWidth, 2 * kArrowHeight, 0xFF000000u);
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < kArrowHeight; ++y)
                    for (int x = 0; x < kArrowWidth; ++x) bmptest::px(*arrow, f * kArrowWidth + x, y) = arrowPixel(f, x, y);
            add(glyph("SCROLLBTNBOTTOM", "GLYPHMASK", arrow.release(), 3));
        }
        // The size grip: one 8 x 8 frame above its black mask.
        auto grip = bmptest::solid(kGripSize, 2 * kGripSize, 0xFF000000u);
        for (int y = 0; y < kGripSize; ++y)
            for (int x = 0; x < kGripSize; ++x) bmptest::px(*grip, x, y) = gripPixel(x, y);
        add(glyph("GLOBALINFO", "GRIPIMAGE", grip.release(), 1));
        if (options.withTrackImages) {
            add(image("TRACKBAR", "SLIDERCHANNEL", bmptest::solid(kChannelWidth, kChannelHeight, kChannelPixel).release(), 1,
                      0, 2));
            auto thumb = bmptest::solid(2 * kThumbWidth, 2 * kThumbHeight, 0xFF000000u);
            for (int f = 0; f < 2; ++f)
                for (int y = 0; y < kThumbHeight; ++y)
                    for (int x = 0; x < kThumbWidth; ++x) bmptest::px(*thumb, f * kThumbWidth + x, y) = kThumbPixel[f];
            add(glyph("TRACKBAR", "SLIDERMASK", thumb.release(), 2));
            auto tick = bmptest::solid(2, 8, 0xFF000000u);
            for (int f = 0; f < 2; ++f)
                for (int y = 0; y < 4; ++y) bmptest::px(*tick, f, y) = kTickPixel[f];
            add(glyph("TRACKBAR", "TICKHORZ", tick.release(), 2));
        }
        m.InitConstantIndexes();
    }

    int sectionIndex(const char* name) const { return manager->GetSkinIndex(name); }
    TvGeneralData& section(const char* name) { return manager->SkinSections()[static_cast<std::size_t>(sectionIndex(name))]; }

private:
    TvMaskData image(const char* section, const char* key, TBitmap* bitmap, int frames, int maskKind, int border) {
        TvMaskData md;
        md.ImageBitmap = bitmap;
        md.SectionName = section;
        md.KeyName = key;
        md.SrcRect = TRect{0, 0, bitmap->Width(), bitmap->Height()};
        md.FrameCount = frames;
        md.MaskKind = maskKind;
        md.OwnerManager = manager.get();
        md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = border;
        return md;
    }
    TvMaskData glyph(const char* section, const char* key, TBitmap* bitmap, int frames) {
        TvMaskData md = image(section, key, bitmap, frames, 1, 0);
        md.EntryType = itisaGlyph;
        return md;
    }
    void add(const TvMaskData& md) { manager->SkinImages().push_back(md); }
};

}  // namespace barskin
