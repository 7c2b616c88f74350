// The skinned panel: its picture from the skin (border image, cut corners, fill), its caption
// placement, the section that follows the bevel, and the standard panel's behaviour without a skin.

#include <gtest/gtest.h>

#include "skin/controls/vPanel.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/panels/PanelSkin.h"

namespace paneltest {
namespace {

class Panel : public PanelFixture {};

// A 60 x 40 panel; its border image's pixels are copied 1:1 at the corners (borders 3), and the
// edges tile image rows (or columns) 3..8 from the panel's row (column) 3 on.
TEST_F(Panel, BorderImageWithCutCornersOverTheFill) {
    makeSkin();
    struct SectionCase {
        const char* section;
        BorderImage image;
        COLORREF inside;
    };
    // HALFPANEL is 30 percent transparent over the form: per channel 0.3 x 100 + 0.7 x 0 = 30.
    const SectionCase sections[] = {{"PANEL_LOW", LowBorder, colorRef(kLowColor)}, {"HALFPANEL", HalfBorder, 0x1E1E1E}};
    for (const SectionCase& s : sections) {
        SCOPED_TRACE(s.section);
        auto* panel = place<TvPanel>(TRect{20, 30, 80, 70});
        panel->SetCaption("");
        panel->SkinData()->SetSkinSection(s.section);
        repaint(panel);
        const PixelCase cases[] = {
            {"cut top-left corner", 0, 0, kFormBack},
            {"cut pixel right of it", 1, 0, kFormBack},
            {"cut pixel below it", 0, 1, kFormBack},
            {"top border", 2, 0, colorRef(borderPixel(s.image, 2, 0))},
            {"top-left corner inside", 2, 2, colorRef(borderPixel(s.image, 2, 2))},
            // Column 59 is image column 11; row 5 is image row 3 + (5 - 3).
            {"right edge", 59, 5, colorRef(borderPixel(s.image, 11, 5))},
            {"bottom edge", 57, 39, colorRef(borderPixel(s.image, 9, 11))},
            {"cut bottom-right corner", 59, 39, kFormBack},
            {"inside", 30, 20, s.inside},
        };
        for (const PixelCase& c : cases) EXPECT_EQ(pixel(panel, c.x, c.y), c.expected) << c.what;
        panel->Free();
    }
}

// Caption "AB" (16 x 16) on a 100 x 40 panel with BorderWidth 4 and one bevel of width 1: the
// caption rectangle is (5, 5, 95, 35). A glyph paints its cell's columns 1..6 and rows 1..11.
TEST_F(Panel, CaptionPlacementFollowsBothAlignments) {
    makeSkin();
    struct Case {
        TVerticalAlignment vertical;
        TAlignment horizontal;
        int firstX, firstY;  // the first font pixel of "A"
    };
    const Case cases[] = {
        // (30 - 16) div 2 + BorderWidth 4 = 11: centred from 4 pixels below the top, not 5.
        {taVerticalCenter, taLeftJustify, 5 + 1, 11 + 1},
        {taAlignTop, taLeftJustify, 5 + 1, 5 + 1},
        // Bottom 35 - 16 = 19.
        {taAlignBottom, taLeftJustify, 5 + 1, 19 + 1},
        // Right 95 - 16 = 79; centred 5 + (90 - 16) / 2 = 42.
        {taAlignTop, taRightJustify, 79 + 1, 5 + 1},
        {taAlignTop, taCenter, 42 + 1, 5 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " horizontal " << c.horizontal);
        auto* panel = place<TvPanel>(TRect{10, 10, 110, 50});
        panel->SkinData()->SetSkinSection("CHECKBOX");
        panel->SetBorderWidth(4);
        panel->SetBevelInner(bvNone);
        panel->SetBevelOuter(bvRaised);
        panel->SetVerticalAlignment(c.vertical);
        panel->SetAlignment(c.horizontal);
        panel->SetCaption("AB");
        repaint(panel);
        EXPECT_EQ(pixel(panel, c.firstX, c.firstY), colorRef(kCheckFont));
        EXPECT_EQ(pixel(panel, c.firstX - 1, c.firstY), colorRef(kCheckColor));
        EXPECT_EQ(pixel(panel, c.firstX, c.firstY - 1), colorRef(kCheckColor));
        // "B" starts one cell (8 pixels) further.
        EXPECT_EQ(pixel(panel, c.firstX + 8, c.firstY), colorRef(kCheckFont));
        panel->Free();
    }
}

TEST_F(Panel, SectionFollowsTheOuterBevelOnlyFromItsDefaults) {
    makeSkin();
    auto* panel = place<TvPanel>(TRect{10, 10, 110, 50});
    ASSERT_EQ(panel->SkinData()->SkinSection, "PANEL");
    struct Step {
        TBevelCut bevel;
        const char* section;
    };
    const Step steps[] = {
        {bvLowered, "PANEL_LOW"}, {bvRaised, "PANEL"},   {bvNone, "CHECKBOX"}, {bvLowered, "PANEL_LOW"},
        {bvNone, "CHECKBOX"},     {bvRaised, "PANEL"},   {bvSpace, "PANEL"},
        // From bvSpace no default applies.
        {bvLowered, "PANEL"},
    };
    for (const Step& step : steps) {
        panel->SetBevelOuter(step.bevel);
        EXPECT_EQ(panel->SkinData()->SkinSection, step.section) << "bevel " << step.bevel;
        EXPECT_EQ(panel->LastBevelOuter(), step.bevel);
    }
    panel->SkinData()->SetSkinSection("GROUPBOX");
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelOuter(bvNone);
    EXPECT_EQ(panel->SkinData()->SkinSection, "GROUPBOX");
}

// A fully transparent section without a border shows the parent's picture exactly: here a
// cached parent whose OnPaint paints row y in RGB(y, 0x40, 0x80).
TEST_F(Panel, TransparentSectionShowsTheParentsPicture) {
    makeSkin();
    auto* parent = place<TvPanel>(TRect{10, 10, 210, 110});
    stripe(parent);
    auto* child = place<TvPanel>(TRect{30, 20, 80, 50}, parent);
    child->SetCaption("");
    child->SkinData()->SetSkinSection("CLEAR");
    repaint(parent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; x += 7) ASSERT_EQ(pixel(child, x, y), RGB(20 + y, 0x40, 0x80)) << x << ", " << y;
}

// Without a skin manager the panel is the standard panel: OnPaint draws over it, the system's
// erase is left out while OnPaint draws, and WM_PRINT copies only what OnPaint drew.
TEST_F(Panel, WithoutSkinErasingAndPrintingDependOnOnPaint) {
    auto* panel = place<TvPanel>(TRect{10, 10, 50, 40});
    panel->SetColor(static_cast<TColor>(0x00123456));
    auto memory = bmptest::solid(40, 30, 0xFF0000FFu);
    HDC dc = memory->Canvas()->Handle();
    // Without OnPaint the erase fills with the panel's colour and printing draws nothing.
    SendMessage(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*memory, 5, 5)), 0x563412u);
    memory = bmptest::solid(40, 30, 0xFF0000FFu);
    dc = memory->Canvas()->Handle();
    SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*memory, 5, 5)), 0x0000FFu);

    int painted = 0;
    panel->OnPaint = [&](TObject*, TCanvas* canvas) {
        ++painted;
        canvas->Brush()->SetColor(static_cast<TColor>(0x00ABCDEF));
        canvas->FillRect(TRect{0, 0, 40, 30});
    };
    SendMessage(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*memory, 5, 5)), 0x0000FFu) << "the erase is swallowed";
    SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*memory, 5, 5)), 0xEFCDABu);
    EXPECT_EQ(painted, 1);
    repaint(panel);
    EXPECT_EQ(painted, 2);
    EXPECT_EQ(pixel(panel, 20, 20), 0xABCDEFu) << "OnPaint draws over the standard picture";
}

}  // namespace
}  // namespace paneltest
