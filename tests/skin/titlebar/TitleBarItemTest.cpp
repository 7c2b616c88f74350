// The title bar component on its own: new items, the sizes auto-sized items take, the placing of
// items by alignment and style, tab groups, clicks, and the pixel routines of the unit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "skin/forms/vnTitleBar.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"

namespace titlebartest {
namespace {

class TitleBarItems : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        form.reset(new TForm(nullptr));
        bar = new TvTitleBar(form.get());
    }
    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    // An item whose caption is measured in the fixed test face: 7 x 14 pixels a character.
    TvnTitleBarItem* fixedItem() {
        TvnTitleBarItem* item = bar->Items()->Add();
        TvnFontData* font = item->FontData();
        font->Font()->SetName("QuaymorTestFixed");
        font->Font()->SetHeight(-14);
        font->SetBool(1, false);  // UseSysFontName
        font->SetBool(3, false);  // UseSysSize
        return item;
    }
    testskin::Owned<TForm> form;
    TvTitleBar* bar = nullptr;
};

TEST_F(TitleBarItems, ANewItemHasTheDeclaredDefaults) {
    TvnTitleBarItem* item = bar->Items()->Add();
    EXPECT_EQ(item->Width(), 22);
    EXPECT_EQ(item->Height(), 18);
    EXPECT_EQ(item->Name(), "TvnTitleBarItem");
    EXPECT_EQ(item->DisplayName(), "TvnTitleBarItem");
    EXPECT_EQ(item->Spacing(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(item->GetImageIndex(i), -1) << i;
    EXPECT_TRUE(item->Enabled);
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(item->AutoSize());
    EXPECT_EQ(item->Style(), bsButton);
    EXPECT_EQ(bar->ItemsMargin(), 3);
    EXPECT_FALSE(bar->ShowCaption());
    // The font data starts on the system's fonts, with a grey glow of size 0.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(item->FontData()->GetBool(i)) << i;
    EXPECT_EQ(item->FontData()->GlowColor(), static_cast<TColor>(0x808080));
    EXPECT_EQ(item->FontData()->GlowSize(), 0);
}

TEST_F(TitleBarItems, OnlyAFormMayOwnATitleBar) {
    TComponent owner(nullptr);
    try {
        TvTitleBar wrong(&owner);
        FAIL() << "no exception";
    } catch (const EAbort& e) {
        EXPECT_EQ(String(e.Message()), "TvTitleBar component may be used with forms only!");
    }
}

TEST_F(TitleBarItems, AutoSizedItemsFollowTheirContent) {
    auto glyph = [](int width, int height) {
        auto bitmap = bmptest::solid(width, height, 0xFF336699u);
        return bitmap;
    };
    auto menu = new TPopupMenu(form.get());
    menu->Items()->Add(new TMenuItem(form.get()));
    struct Case {
        const char* name;
        TvnBtnStyle style;
        int glyphWidth, glyphHeight, numGlyphs;
        const char* caption;
        bool dropdown;
        int width, height;
    };
    // Margin 3 on every side; the fixed face writes "AB" 14 wide and 14 high, the arrow of the
    // symbol face is a 14-pixel square.
    const std::vector<Case> cases{
        // Nothing inside: 2 x 3 + 0 = 6, raised to 16 both ways.
        {"empty", bsButton, 0, 0, 1, "", false, 16, 16},
        // 16 + spacing 4 + 14 = 34 by max(14, 16) = 16: 34 + 6 = 40 by 16 + 6 = 22.
        {"glyph and caption", bsButton, 16, 16, 1, "AB", false, 40, 22},
        // The menu style adds its inner margin 4 on each side, 4 before the arrow and the arrow
        // (14), and one row: 2 x (4 + 3) + 34 + 4 + 14 = 66 by 6 + 17 = 23.
        {"menu with drop-down", bsMenu, 16, 16, 1, "AB", true, 66, 23},
        // A plain button with a drop-down: 1 before the arrow: 6 + 34 + 1 + 14 = 55 by 22.
        {"button with drop-down", bsButton, 16, 16, 1, "AB", true, 55, 22},
        // A tab: caption 14 + 4 = 18 and one row more: 24 by 6 + 15 = 21.
        {"tab", bsTab, 0, 0, 1, "AB", false, 24, 21},
        // Two frames of 15 side by side: 6 + 15 = 21 by 6 + 12 = 18.
        {"two-frame glyph", bsButton, 30, 12, 2, "", false, 21, 18},
        // No frames at all: a glyph of no width (the division by the frame count gives 0), so
        // 16 by 6 + 12 = 18; nothing fails.
        {"no frames", bsButton, 30, 12, 0, "", false, 16, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvnTitleBarItem* item = fixedItem();
        item->SetStyle(c.style);
        if (c.dropdown) item->DropdownMenu = menu;
        item->SetNumGlyphs(c.numGlyphs);
        if (c.glyphWidth) item->SetGlyph(glyph(c.glyphWidth, c.glyphHeight).get());
        item->SetCaption(c.caption);
        item->UpdateSize();
        EXPECT_EQ(item->Width(), c.width);
        EXPECT_EQ(item->Height(), c.height);
    }
}

TEST_F(TitleBarItems, ASpacerKeepsTheSizeItWasGiven) {
    TvnTitleBarItem* item = bar->Items()->Add();
    item->SetStyle(bsSpacing);
    item->SetWidth(50);
    item->SetHeight(9);
    item->UpdateSize();
    EXPECT_EQ(item->Width(), 50);
    EXPECT_EQ(item->Height(), 9);
}

TEST_F(TitleBarItems, ItemsArePlacedByAlignmentAndStyle) {
    struct Case {
        TvnItemAlignment alignment;
        TvnBtnStyle style;
        int width, height;
        bool visible;
        TRect expected;
    };
    using A = TvnItemAlignment;
    // The band runs from 10 to 210 and from 0 to 30; centre line 15; the caption ends at 250.
    // Group widths: left 20 + 10 = 30, right 30 + 40 = 70, centre 24, in space 16.
    const std::vector<Case> cases{
        // Left group from 10 on; a button is centred on the line: 15 - 16 / 2 = 7.
        {A::taLeftJustify, bsButton, 20, 16, true, TRect{10, 7, 30, 23}},
        // Right group from 210 - 70 = 140; a menu button stands on the band's top.
        {A::taRightJustify, bsMenu, 30, 18, true, TRect{140, 0, 170, 18}},
        // Centred between 10 and 250: 10 + (250 - 10 - 24) / 2 = 118; a tab stands on the bottom.
        {A::taCenter, bsTab, 24, 20, true, TRect{118, 10, 142, 30}},
        // In the room between the groups: 10 + 30 + (210 - 10 - 70 - 30 - 16) / 2 = 82.
        {A::taCenterInSpace, bsButton, 16, 16, true, TRect{82, 7, 98, 23}},
        // The left group goes on edge to edge: 30; 15 - 10 / 2 = 10.
        {A::taLeftJustify, bsInfo, 10, 10, true, TRect{30, 10, 40, 20}},
        // 15 - 12 / 2 = 9.
        {A::taRightJustify, bsButton, 40, 12, true, TRect{170, 9, 210, 21}},
        // An invisible item takes no room and keeps its rectangle.
        {A::taLeftJustify, bsButton, 50, 16, false, TRect{1, 2, 3, 4}},
    };
    std::vector<TvnTitleBarItem*> items;
    for (const Case& c : cases) {
        TvnTitleBarItem* item = bar->Items()->Add();
        item->SetAutoSize(false);
        item->SetAlignment(c.alignment);
        item->SetStyle(c.style);
        item->SetWidth(c.width);
        item->SetHeight(c.height);
        item->SetVisible(c.visible);
        item->ItemRect = TRect{1, 2, 3, 4};
        items.push_back(item);
    }
    bar->ItemsArea = TRect{10, 0, 210, 30};
    bar->CenterY = 15;
    bar->RightLimit = 250;
    bar->CalcSizes();
    EXPECT_EQ(bar->WidthLeft, 30);
    EXPECT_EQ(bar->WidthRight, 70);
    EXPECT_EQ(bar->WidthCenter, 24);
    EXPECT_EQ(bar->WidthInSpace, 16);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(items[i]->ItemRect, cases[i].expected) << i;
}

TEST_F(TitleBarItems, TabsOfOneGroupExcludeEachOther) {
    std::vector<TvnTitleBarItem*> tabs;
    std::vector<int> clicks(3, 0);
    for (int i = 0; i < 3; ++i) {
        TvnTitleBarItem* tab = bar->Items()->Add();
        tab->SetStyle(bsTab);
        tab->SetGroupIndex(i < 2 ? 1 : 2);
        tab->OnClick = [&clicks, i](TObject*) { ++clicks[i]; };
        tabs.push_back(tab);
    }
    tabs[0]->SetDown(true);
    tabs[2]->SetDown(true);
    EXPECT_EQ(tabs[0]->GetState(), 2);
    // Pressing the second releases the first of its group only; the press is its click.
    tabs[1]->DoMouseDown(mbLeft, TShiftState{}, 0, 0);
    tabs[1]->DoMouseUp(mbLeft, TShiftState{}, 0, 0);
    EXPECT_FALSE(tabs[0]->Down());
    EXPECT_TRUE(tabs[1]->Down());
    EXPECT_TRUE(tabs[2]->Down());
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(tabs[0]->GetState(), 0);
    // A tab that is down does nothing.
    tabs[1]->DoMouseDown(mbLeft, TShiftState{}, 0, 0);
    tabs[1]->DoMouseUp(mbLeft, TShiftState{}, 0, 0);
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(tabs[1]->Down());
}

TEST_F(TitleBarItems, AButtonClicksOnReleaseAfterItsPressOnly) {
    TvnTitleBarItem* item = bar->Items()->Add();
    std::vector<String> events;
    item->OnClick = [&](TObject*) { events.push_back("click"); };
    item->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    item->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    // A release without a press; a press and its release; a second press before the release.
    item->DoMouseUp(mbLeft, TShiftState{}, 0, 0);
    item->DoMouseDown(mbLeft, TShiftState{}, 0, 0);
    item->DoMouseDown(mbLeft, TShiftState{}, 0, 0);
    item->DoMouseUp(mbLeft, TShiftState{}, 0, 0);
    EXPECT_EQ(events, (std::vector<String>{"up", "down", "up", "click"}));
    // A disabled item hears nothing.
    item->Enabled = false;
    item->DoMouseDown(mbLeft, TShiftState{}, 0, 0);
    item->DoMouseUp(mbLeft, TShiftState{}, 0, 0);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(TitleBarItems, TheDropDownButtonPictureIsPreparedFromTheProgramsResource) {
    // The resource's frames are 24 x 22; the normal plate's rim is (132, 78, 30) stored with alpha 0
    // (inverted: opaque), its corners the key colour. Prepared: alpha 255 and each channel
    // c * 255 div 256: 131, 77, 29.
    TBitmap* picture = bar->MenuBtnImage();
    ASSERT_EQ(picture->Width(), 72);
    ASSERT_EQ(picture->Height(), 22);
    EXPECT_EQ(bmptest::px(*picture, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(bmptest::px(*picture, 0, 10), 0xFF834D1Du);
    // The pressed plate inside: (136, 76, 24) becomes (135, 75, 23).
    EXPECT_EQ(bmptest::px(*picture, 48 + 10, 10), 0xFF874B17u);
}

TEST_F(TitleBarItems, PixelRoutinesOfTheUnit) {
    EXPECT_EQ(SwapRB(0x11223344u), 0x11443322u);
    auto bitmap = bmptest::solid(4, 2, 0x00FF00FFu);
    bmptest::px(*bitmap, 1, 0) = 0x80102030u;
    // Key pixels keep their value; the alpha of the others is inverted and the colour
    // premultiplied by it: 0x7F, and 0x10 * 0x7F div 256 = 7, 0x20 -> 15, 0x30 -> 23.
    PrepareMenuBtn(bitmap.get());
    EXPECT_EQ(bmptest::px(*bitmap, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(bmptest::px(*bitmap, 1, 0), 0x7F070F17u);
    // Alpha set outside the key only; a rectangle reaching out of the bitmap is clipped.
    SetAlphaRect(bitmap.get(), TRect{-5, -5, 3, 1}, 0x40, true);
    EXPECT_EQ(bmptest::px(*bitmap, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(bmptest::px(*bitmap, 1, 0), 0x40070F17u);
    // Opaque yellow: the colour 0x0000FFFF (red and green) in the bitmap's byte order.
    FillOpaque(bitmap.get(), TRect{2, 0, 10, 10}, static_cast<TColor>(0x0000FFFF));
    EXPECT_EQ(bmptest::px(*bitmap, 3, 1), 0xFFFFFF00u);
    EXPECT_EQ(bmptest::px(*bitmap, 1, 1), 0x00FF00FFu);
}

}  // namespace
}  // namespace titlebartest
