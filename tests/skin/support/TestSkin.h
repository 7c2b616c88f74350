#pragma once
// A skin built in code: a master bitmap whose pictures tell where they came from, sections of
// distinct solid colours per state, and image entries with three frames and known borders.
//
// Picture pixels of frame f at (x, y) inside the frame are 0xFF000000 | f << 16 | y << 8 | x, so
// a drawn pixel names the frame pixel it was copied from. Section 0 is a dummy.

#include <memory>

#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGradient.h"
#include "tests/skin/support/BitmapTestSupport.h"

namespace testskin {

constexpr std::uint32_t framePixel(int frame, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(frame) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           static_cast<std::uint32_t>(x);
}

// Frame geometry of the plain (unmasked) border entry.
constexpr int kFrameWidth = 10, kFrameHeight = 10, kBorder = 3;
// The masked entry lies below the plain one: 3 frames of 10 x 10, masks 10 rows further down.
constexpr int kMaskedTop = 10;
// Section colours (TColor) per state.
constexpr TColor kNormalColor = 0x00336699, kHotColor = 0x00CC8844;

enum Section { DummySection = 0, ButtonSection = 1, PanelSection = 2 };
enum Image { PlainBorder = 0, MaskedBorder = 1, WideBorder = 2 };

class TestSkin {
public:
    TestSkin() : manager(std::make_unique<TvSkinManager>(nullptr)) {
        TBitmap* master = manager->MasterBitmap();
        master->SetSize(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) bmptest::px(*master, x, y) = 0xFF000000u;
        for (int f = 0; f < 3; ++f)
            for (int y = 0; y < kFrameHeight; ++y)
                for (int x = 0; x < kFrameWidth; ++x) {
                    bmptest::px(*master, f * kFrameWidth + x, y) = framePixel(f, x, y);
                    bmptest::px(*master, f * kFrameWidth + x, kMaskedTop + y) = framePixel(f, x, y);
                    // Mask: opaque (0) everywhere, except a see-through top-left pixel and a
                    // half mask on the pixel right of it.
                    std::uint32_t mask = 0xFF000000u;
                    if (x == 0 && y == 0) mask = 0xFFFFFFFFu;
                    if (x == 1 && y == 0) mask = 0xFF808080u;
                    bmptest::px(*master, f * kFrameWidth + x, kMaskedTop + kFrameHeight + y) = mask;
                }
        // The wide entry's area tells its own positions.
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 30; x < 50; ++x)
                bmptest::px(*master, x, y) = 0xFF800000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x - 30);
        // The plain entry's top-left corner pixel is the key colour in every frame.
        for (int f = 0; f < 3; ++f) bmptest::px(*master, f * kFrameWidth, 0) = 0x00FF00FFu;

        TvMaskData plain;
        plain.SectionName = "BUTTON";
        plain.KeyName = "BORDERSMASK";
        plain.SrcRect = TRect{0, 0, 3 * kFrameWidth, kFrameHeight};
        plain.FrameCount = 3;
        plain.MaskKind = 0;
        plain.OwnerManager = manager.get();
        plain.LeftBorder = plain.TopBorder = plain.RightBorder = plain.BottomBorder = kBorder;
        plain.CornerKind = 1;
        manager->SkinImages().push_back(plain);

        TvMaskData masked = plain;
        masked.SectionName = "PANEL";
        masked.SrcRect = TRect{0, kMaskedTop, 3 * kFrameWidth, kMaskedTop + 2 * kFrameHeight};
        masked.MaskKind = 1;
        manager->SkinImages().push_back(masked);

        // One frame 20 wide with borders 7 and 6, for the shrinking of borders.
        TvMaskData wide = plain;
        wide.SectionName = "WIDE";
        wide.SrcRect = TRect{30, 0, 50, kFrameHeight};
        wide.FrameCount = 1;
        wide.LeftBorder = 7;
        wide.RightBorder = 6;
        wide.CornerKind = 0;
        manager->SkinImages().push_back(wide);

        auto section = [](const char* name, TColor normal, TColor hot) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 3;
            s.Color = normal;
            s.HotColor = hot;
            s.Props[0].Color = normal;
            s.Props[1].Color = hot;
            s.Props[0].FontColor = 0x000000FF;
            s.Props[1].FontColor = 0x0000FF00;
            return s;
        };
        manager->SkinSections().push_back(section("DUMMY", 0, 0));
        manager->SkinSections().push_back(section("BUTTON", kNormalColor, kHotColor));
        manager->SkinSections().push_back(section("PANEL", 0x00102030, 0x00405060));
        manager->SkinSections()[ButtonSection].BorderIndex = -1;
        manager->SkinSections()[PanelSection].BorderIndex = MaskedBorder;
        manager->SkinData()->SkinActive = true;
    }

    TvMaskData& image(Image i) { return manager->SkinImages()[i]; }
    TvGeneralData& section(Section s) { return manager->SkinSections()[s]; }

    std::unique_ptr<TvSkinManager> manager;
};

enum EngineSection {
    GlobalSection = 3,   // GLOBALINFO
    ProbeSection,        // PROBE: plain colour, two states
    GlowSection,         // PROBEGLOW: plain colour with a glow
    ContainerSection,    // CONTAINER: a vertical gradient, so it keeps a cache
    ClearSection,        // CLEAR: fully transparent
    HalfSection,         // HALF: 30 percent transparent
};
enum EngineImage { GlowImage = 3 };

constexpr TColor kGlobalColor = 0x00C8C8C8;
constexpr TColor kProbeColor = 0x00224466, kProbeHotColor = 0x00446688;
// The container's gradient runs from red at the top to blue at the bottom (colours as TColor).
constexpr TColor kGradientTop = 0x000000FF, kGradientBottom = 0x00FF0000;
// The glow image: 20 x 20, an opaque green ring 8 pixels wide (premultiplied) around a
// transparent 4 x 4 centre.
constexpr int kGlowSize = 20, kGlowBorder = 8;
constexpr std::uint32_t kGlowPixel = 0xFF00C000u;
constexpr COLORREF kGlowColour = 0x0000C000;  // the ring's green as a COLORREF

class EngineSkin : public TestSkin {
public:
    EngineSkin() {
        auto section = [](const char* name, TColor normal, TColor hot, int states) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = states;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            return s;
        };
        TvSkinManager& m = *manager;
        m.SkinSections().push_back(section("GLOBALINFO", kGlobalColor, kGlobalColor, 1));
        m.SkinSections().push_back(section("PROBE", kProbeColor, kProbeHotColor, 2));
        TvGeneralData glow = section("PROBEGLOW", kProbeColor, kProbeHotColor, 2);
        glow.Glow = 1;
        m.SkinSections().push_back(glow);
        TvGeneralData container = section("CONTAINER", kGlobalColor, kGlobalColor, 1);
        container.GradientPercent = container.Props[0].GradientPercent = 100;
        container.GradientData = container.Props[0].GradientData =
            IntToStr(kGradientTop) + ";" + IntToStr(kGradientBottom) + ";100;0;0";
        PrepareGradArray(container.GradientData, container.GradientArray);
        container.Props[0].GradientArray = container.GradientArray;
        m.SkinSections().push_back(container);
        TvGeneralData clear = section("CLEAR", 0, 0, 1);
        clear.Transparency = clear.Props[0].Transparency = 100;
        m.SkinSections().push_back(clear);
        TvGeneralData half = section("HALF", 0, 0, 1);
        half.Transparency = half.Props[0].Transparency = 30;
        m.SkinSections().push_back(half);

        auto ring = bmptest::solid(kGlowSize, kGlowSize, kGlowPixel);
        for (int y = kGlowBorder; y < kGlowSize - kGlowBorder; ++y)
            for (int x = kGlowBorder; x < kGlowSize - kGlowBorder; ++x) bmptest::px(*ring, x, y) = 0;
        TvMaskData glowImage;
        glowImage.ImageBitmap = ring.release();
        glowImage.SectionName = "PROBEGLOW";
        glowImage.KeyName = "GLOW0";
        glowImage.SrcRect = TRect{0, 0, kGlowSize, kGlowSize};
        glowImage.FrameCount = 1;
        glowImage.EntryType = itisaGlow;
        glowImage.OwnerManager = manager.get();
        glowImage.LeftBorder = glowImage.TopBorder = glowImage.RightBorder = glowImage.BottomBorder = kGlowBorder;
        m.SkinImages().push_back(glowImage);
        m.InitConstantIndexes();
    }
};

// The sections of skinned scroll bars, each a plain colour per state (hot and pressed share the
// second), on top of the engine's skin. Arrows have no skin images, so their length is the
// library's button length.
constexpr TColor kTrackBeforeV = 0x00101080, kTrackAfterV = 0x00102080, kArrowTop = 0x00103080,
                 kArrowBottom = 0x00104080, kArrowBottomHot = 0x00105080, kThumbV = 0x00106080,
                 kThumbVHot = 0x00107080;
constexpr TColor kTrackBeforeH = 0x00801010, kTrackAfterH = 0x00802010, kArrowLeft = 0x00803010,
                 kArrowRight = 0x00804010, kArrowRightHot = 0x00805010, kThumbH = 0x00806010,
                 kThumbHHot = 0x00807010;

// Adds those sections to any skin (and renews its index cache).
inline void AddScrollBarSections(TvSkinManager& m) {
    auto section = [](const char* name, TColor normal, TColor hot) {
        TvGeneralData s;
        s.SectionName = name;
        s.StateCount = 3;
        s.Color = s.Props[0].Color = normal;
        s.HotColor = s.Props[1].Color = hot;
        return s;
    };
    m.SkinSections().push_back(section("SCROLLBAR1V", kTrackBeforeV, kTrackBeforeV));
    m.SkinSections().push_back(section("SCROLLBAR2V", kTrackAfterV, kTrackAfterV));
    m.SkinSections().push_back(section("SCROLLBTNTOP", kArrowTop, kArrowTop));
    m.SkinSections().push_back(section("SCROLLBTNBOTTOM", kArrowBottom, kArrowBottomHot));
    m.SkinSections().push_back(section("SCROLLSLIDERV", kThumbV, kThumbVHot));
    m.SkinSections().push_back(section("SCROLLBAR1H", kTrackBeforeH, kTrackBeforeH));
    m.SkinSections().push_back(section("SCROLLBAR2H", kTrackAfterH, kTrackAfterH));
    m.SkinSections().push_back(section("SCROLLBTNLEFT", kArrowLeft, kArrowLeft));
    m.SkinSections().push_back(section("SCROLLBTNRIGHT", kArrowRight, kArrowRightHot));
    m.SkinSections().push_back(section("SCROLLSLIDERH", kThumbH, kThumbHHot));
    m.InitConstantIndexes();
}

class ScrollBarSkin : public EngineSkin {
public:
    ScrollBarSkin() { AddScrollBarSections(*manager); }
};

// The sections and the border image that skinned menus read, over the engine's skin.
enum MenuSection { MainMenuSection = 9, MenuItemSection, MenuCaptionSection };
enum MenuImage { MenuBorderImage = 4 };

constexpr TColor kMenuColor = 0x00D0E0F0, kMenuItemColor = 0x00C0B0A0, kMenuItemHotColor = 0x00804020;
constexpr TColor kMenuItemFontColor = 0x00000000, kMenuItemHotFontColor = 0x00FFFFFF;
constexpr TColor kMenuCaptionColor = 0x00408060, kMenuDividerColor = 0x00563412;
// The border image: one 12 x 12 frame with 3-pixel borders of kMenuRingPixel; the three
// pixels at each outer corner (the corner and its two neighbours on the edges) are see-through.
constexpr int kMenuBorderSize = 12, kMenuBorder = 3;
constexpr std::uint32_t kMenuRingPixel = 0xFF203040u, kMenuInsidePixel = 0xFF777777u;

class MenuSkin : public EngineSkin {
public:
    MenuSkin() {
        auto section = [](const char* name, TColor normal, TColor hot, TColor font, TColor hotFont) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 2;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FontColor = s.Props[0].FontColor = font;
            s.HotFontColor = s.Props[1].FontColor = hotFont;
            return s;
        };
        TvSkinManager& m = *manager;
        m.SkinSections().push_back(section("MAINMENU", kMenuColor, kMenuColor, 0, 0));
        m.SkinSections().push_back(
            section("MENUITEM", kMenuItemColor, kMenuItemHotColor, kMenuItemFontColor, kMenuItemHotFontColor));
        m.SkinSections().push_back(section("MENUCAPTION", kMenuCaptionColor, kMenuCaptionColor, 0, 0));
        m.SkinData()->BorderColor = kMenuDividerColor;

        auto border = bmptest::solid(kMenuBorderSize, kMenuBorderSize, kMenuRingPixel);
        for (int y = kMenuBorder; y < kMenuBorderSize - kMenuBorder; ++y)
            for (int x = kMenuBorder; x < kMenuBorderSize - kMenuBorder; ++x) bmptest::px(*border, x, y) = kMenuInsidePixel;
        const int last = kMenuBorderSize - 1;
        for (int cx : {0, last})
            for (int cy : {0, last}) {
                const int nx = cx == 0 ? 1 : last - 1, ny = cy == 0 ? 1 : last - 1;
                bmptest::px(*border, cx, cy) = bmptest::px(*border, nx, cy) = bmptest::px(*border, cx, ny) = 0x00FF00FFu;
            }
        TvMaskData md;
        md.ImageBitmap = border.release();
        md.SectionName = "MAINMENU";
        md.KeyName = "BORDERSMASK";
        md.SrcRect = TRect{0, 0, kMenuBorderSize, kMenuBorderSize};
        md.FrameCount = 1;
        md.OwnerManager = manager.get();
        md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = kMenuBorder;
        md.BorderSize = kMenuBorder;
        md.CornerKind = 1;
        m.SkinImages().push_back(md);
        m.InitConstantIndexes();
    }
};

// A skin with a form frame: a "FORM" section with a two-frame border image (inactive, active)
// whose top-left and bottom-right 2 x 2 corners are the transparent key, a "FORMTITLE" section
// for the caption band, and the caption-button images of "GLOBALINFO". Every image has its own
// bitmap, so the master bitmap and the sections above stay as they are.
//
// Border pixel of frame f at (x, y): 0xFF000000 | (0x40 + f) << 16 | y << 8 | x.
// Button pixel of image k, frame f at (x, y): 0xFF000000 | (0x80 + 4k + f) << 16 | y << 8 | x.
constexpr int kFormFrame = 20, kFormBorder = 4, kButtonWidth = 16, kButtonHeight = 14;
constexpr TColor kFormColor = 0x00445566, kFormHotColor = 0x00556677;
constexpr TColor kTitleColor = 0x00803010, kTitleHotColor = 0x00C06020;
constexpr TColor kTitleFontColor = 0x00202080, kTitleHotFontColor = 0x0000FFFF;
enum FrameButton { CloseButton = 0, MaxButton, MinButton, NormButton, TitleButton };
// Grip pixel at (x, y): 0xFF30YYXX.
constexpr int kGripSize = 8;
constexpr std::uint32_t gripPixel(int x, int y) {
    return 0xFF300000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

constexpr std::uint32_t borderPixel(int frame, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(0x40 + frame) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           static_cast<std::uint32_t>(x);
}
constexpr std::uint32_t buttonPixel(int image, int frame, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(0x80 + 4 * image + frame) << 16) |
           (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

class FrameSkin : public EngineSkin {
public:
    // With `gradient` the form section runs from red at the top to blue at the bottom, so that
    // the form keeps the whole window's picture (frame and client) in its image.
    explicit FrameSkin(bool gradient = false) {
        TvSkinManager& m = *manager;
        TvGeneralData form;
        form.SectionName = "FORM";
        form.StateCount = 2;
        form.Color = form.Props[0].Color = kFormColor;
        form.HotColor = form.Props[1].Color = kFormHotColor;
        if (gradient) {
            form.GradientPercent = form.HotGradientPercent = form.Props[0].GradientPercent =
                form.Props[1].GradientPercent = 100;
            form.GradientData = form.Props[0].GradientData = form.Props[1].GradientData =
                IntToStr(kGradientTop) + ";" + IntToStr(kGradientBottom) + ";100;0;0";
            PrepareGradArray(form.GradientData, form.GradientArray);
            form.Props[0].GradientArray = form.Props[1].GradientArray = form.GradientArray;
        }
        m.SkinSections().push_back(form);
        TvGeneralData title;
        title.SectionName = "FORMTITLE";
        title.StateCount = 2;
        title.Color = title.Props[0].Color = kTitleColor;
        title.HotColor = title.Props[1].Color = kTitleHotColor;
        title.Props[0].FontColor = kTitleFontColor;
        title.Props[1].FontColor = kTitleHotFontColor;
        m.SkinSections().push_back(title);

        auto border = bmptest::solid(2 * kFormFrame, kFormFrame, 0);
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < kFormFrame; ++y)
                for (int x = 0; x < kFormFrame; ++x) {
                    const bool cut = (x < 2 && y < 2) || (x >= kFormFrame - 2 && y >= kFormFrame - 2);
                    bmptest::px(*border, f * kFormFrame + x, y) = cut ? 0x00FF00FFu : borderPixel(f, x, y);
                }
        TvMaskData frame;
        frame.ImageBitmap = border.release();
        frame.SectionName = "FORM";
        frame.KeyName = "BORDERSMASK";
        frame.SrcRect = TRect{0, 0, 2 * kFormFrame, kFormFrame};
        frame.FrameCount = 2;
        frame.OwnerManager = manager.get();
        frame.LeftBorder = frame.TopBorder = frame.RightBorder = frame.BottomBorder = kFormBorder;
        m.SkinImages().push_back(frame);

        const char* names[] = {"BICONCLOSE", "BICONMAX", "BICONMIN", "BICONNORM", "TITLEBUTTON"};
        for (int k = 0; k < 5; ++k) {
            // The frames, and below them their mask: black, every pixel opaque.
            auto picture = bmptest::solid(3 * kButtonWidth, 2 * kButtonHeight, 0xFF000000u);
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < kButtonHeight; ++y)
                    for (int x = 0; x < kButtonWidth; ++x)
                        bmptest::px(*picture, f * kButtonWidth + x, y) = buttonPixel(k, f, x, y);
            TvMaskData button;
            button.ImageBitmap = picture.release();
            button.SectionName = "GLOBALINFO";
            button.KeyName = names[k];
            button.SrcRect = TRect{0, 0, 3 * kButtonWidth, 2 * kButtonHeight};
            button.FrameCount = 3;
            button.MaskKind = 1;
            button.EntryType = itisaGlyph;
            button.OwnerManager = manager.get();
            m.SkinImages().push_back(button);
        }
        // The size grip: one 8 x 8 frame above its black mask.
        auto grip = bmptest::solid(kGripSize, 2 * kGripSize, 0xFF000000u);
        for (int y = 0; y < kGripSize; ++y)
            for (int x = 0; x < kGripSize; ++x) bmptest::px(*grip, x, y) = gripPixel(x, y);
        TvMaskData gripImage;
        gripImage.ImageBitmap = grip.release();
        gripImage.SectionName = "GLOBALINFO";
        gripImage.KeyName = "GRIPIMAGE";
        gripImage.SrcRect = TRect{0, 0, kGripSize, 2 * kGripSize};
        gripImage.FrameCount = 1;
        gripImage.MaskKind = 1;
        gripImage.EntryType = itisaGlyph;
        gripImage.OwnerManager = manager.get();
        m.SkinImages().push_back(gripImage);
        m.InitConstantIndexes();
    }
};

}  // namespace testskin
