// The skinned extended combo box: list items in the skin's EDIT and SELECTION sections, the
// closed face from the cache, and the read-only mode.

#include <gtest/gtest.h>

#include "platform/win/Metrics.h"
#include "skin/controls/vComboBoxes.h"
#include "tests/skin/panels/PanelSkin.h"
#include "tests/support/InputInjector.h"

namespace paneltest {
namespace {

// A TColor as the 0x00RRGGBB of a bitmap pixel.
std::uint32_t pixelOf(TColor color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

class ComboBoxEx : public PanelFixture {
protected:
    TvComboBoxEx* combo(TComboBoxExStyle style) {
        auto* c = place<TvComboBoxEx>(TRect{10, 10, 160, 31});
        c->SetStyle(style);
        c->ItemsEx()->AddItem("AB", -1, -1, -1, 0);
        c->ItemsEx()->AddItem("CD", -1, -1, -1, 1);
        c->HandleNeeded();
        testing_support::pumpMessages();
        return c;
    }
};

// One item of 100 x 16 drawn as the list draws it. The text starts 2 pixels in (after an indent
// of 10 pixels a level), a glyph of the fixed face covers columns 1..6 and rows 1..11 of its cell.
// Not selected: the skin's active edit colour (GLOBALINFO's hot colour) behind the EDIT section's
// hot text colour. Selected: SELECTION in its hot state, over the whole item for a drop-down list,
// over the text plus 8 pixels (16 + 8 = 24) for a drop-down box.
TEST_F(ComboBoxEx, ListItemsTakeTheEditAndSelectionSections) {
    makeSkin();
    struct Case {
        const char* what;
        TComboBoxExStyle style;
        int index;
        UINT state;
        int textX;               // the first font column
        TColor font, behindText;
        int farX;                // a column right of the text
        TColor far;
    };
    const Case cases[] = {
        {"plain", csExDropDown, 0, 0, 2 + 1, kEditHotFont, kGlobalColor, 60, kGlobalColor},
        {"indented", csExDropDown, 1, 0, 10 + 2 + 1, kEditHotFont, kGlobalColor, 60, kGlobalColor},
        {"selected in a drop-down box", csExDropDown, 0, ODS_SELECTED, 2 + 1, kSelHotFont, kSelHotColor, 30,
         kGlobalColor},
        {"selected in a drop-down list", csExDropDownList, 0, ODS_SELECTED, 2 + 1, kSelHotFont, kSelHotColor, 60,
         kSelHotColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* box = combo(c.style);
        auto picture = bmptest::solid(100, 16, 0xFF000000u);
        EXPECT_TRUE(box->DrawSkinItem(c.index, TRect{0, 0, 100, 16}, picture->Canvas()->Handle(), c.state));
        EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, c.textX, 1)), pixelOf(c.font));
        EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, c.textX - 1, 1)), pixelOf(c.behindText));
        EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, c.textX, 0)), pixelOf(c.behindText));
        EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, c.farX, 8)), pixelOf(c.far));
        box->Free();
    }
}

// The face: the item rectangle (3, 3, button's left - 1, height - 3) over the section's picture,
// the text from 2 pixels in (its first glyph column 3 + 2 + 1); focused, a drop-down list shows
// its item selected.
TEST_F(ComboBoxEx, FaceShowsTheCurrentItemOverTheSection) {
    makeSkin();
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        auto* box = combo(csExDropDownList);
        box->SetItemIndex(0);
        if (focused) box->SetFocus();
        box->SkinData()->BackgroundDirty = true;
        RedrawWindow(box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testing_support::pumpMessages();
        // A row through the middle of the text line, which is centred in the item.
        const int textRow = box->Height() / 2;
        auto screen = [&](int x, int y) {
            const TPoint p = box->ClientToScreen(TPoint{x, y});
            return testing_support::screenPixel(POINT{p.X, p.Y});
        };
        EXPECT_EQ(screen(3 + 2 + 1, textRow), colorRef(focused ? kSelHotFont : kComboHotFont));
        EXPECT_EQ(screen(3 + 1, textRow), colorRef(focused ? kSelHotColor : kComboColor));
        const TRect button = box->ButtonRect();
        EXPECT_EQ(button.Width(), GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_EQ(button.Right, box->Width() - 2);
        box->Free();
    }
}

// A read-only box takes the focus but no letters, arrows or space, and its list does not open.
TEST_F(ComboBoxEx, ReadOnlyBoxOnlyTakesTheFocus) {
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "standard");
        if (skinned) makeSkin();
        auto* box = combo(csExDropDownList);
        box->ItemsEx()->AddItem("BC");
        box->SetItemIndex(0);
        box->SetReadOnly(true);
        int changes = 0;
        box->OnChange = [&](TObject*) { ++changes; };
        testing_support::InputInjector input;
        const TRect button = box->ButtonRect();
        const TPoint p = box->ClientToScreen(TPoint{button.Left + button.Width() / 2, box->Height() / 2});
        input.click(POINT{p.X, p.Y});
        EXPECT_TRUE(box->Focused() || GetFocus() == box->ComboHandle());
        EXPECT_FALSE(box->DroppedDown());
        for (const int key : {VK_DOWN, VK_SPACE, int{'B'}, VK_END}) input.key(key);
        EXPECT_EQ(box->ItemIndex(), 0);
        EXPECT_EQ(changes, 0);
        box->SetReadOnly(false);
        input.key(VK_DOWN);
        EXPECT_EQ(box->ItemIndex(), 1) << "the same keys work without read-only";
        box->Free();
        skin.reset();
    }
}

// A skinned colour box draws an item of 100 x 16 over its sections: inside a 1-pixel inset the
// swatch runs from x 3 to 2 x 14 further (3..30, rows 1..14) and the name from x 31 + 5 = 36 on,
// the test face's first glyph over columns 37..42 and rows 1..11 of its 16-pixel cell. Not selected: the
// box's own colour (the COMBOBOX section's, which the skinned box takes) behind the EDIT
// section's normal text. Selected: SELECTION in its hot state behind its hot text, a dark swatch
// framed in white. A light swatch is framed in gray either way.
TEST_F(ComboBoxEx, SkinnedColourBoxItemsTakeTheSections) {
    makeSkin();
    auto* box = place<TvColorBox>(TRect{10, 10, 160, 31});
    box->SetStyle({cbStandardColors});
    box->HandleNeeded();
    testing_support::pumpMessages();
    ASSERT_TRUE(box->SkinData()->Skinned());
    const int yellow = box->Items()->IndexOf("clYellow"), navy = box->Items()->IndexOf("clNavy");
    ASSERT_GE(yellow, 0);
    ASSERT_GE(navy, 0);
    struct Case {
        const char* what;
        int index;
        UINT state;
        TColor back, frame, fill, font;
    };
    const Case cases[] = {
        {"navy", navy, 0, kComboColor, clNavy, clNavy, kEditFont},
        {"navy selected", navy, ODS_SELECTED, kSelHotColor, clWhite, clNavy, kSelHotFont},
        {"yellow", yellow, 0, kComboColor, clGray, clYellow, kEditFont},
        {"yellow selected", yellow, ODS_SELECTED, kSelHotColor, clGray, clYellow, kSelHotFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = bmptest::solid(100, 16, 0xFF000000u);
        EXPECT_TRUE(box->DrawSkinItem(c.index, TRect{0, 0, 100, 16}, picture->Canvas()->Handle(), c.state));
        auto at = [&](int x, int y) { return bmptest::rgb(bmptest::px(*picture, x, y)); };
        EXPECT_EQ(at(1, 8), pixelOf(c.back)) << "left of the swatch";
        EXPECT_EQ(at(34, 8), pixelOf(c.back)) << "between the swatch and the name";
        EXPECT_EQ(at(3, 1), pixelOf(c.frame));
        EXPECT_EQ(at(30, 14), pixelOf(c.frame));
        EXPECT_EQ(at(16, 8), pixelOf(c.fill));
        EXPECT_EQ(at(37, 1), pixelOf(c.font));
        EXPECT_EQ(at(42, 11), pixelOf(c.font));
        EXPECT_EQ(at(37, 12), pixelOf(c.back)) << "below the glyph";
    }
    // The closed face without the name: a selected swatch fills the whole item, no frame.
    box->SetShowColorName(false);
    auto picture = bmptest::solid(100, 16, 0xFF000000u);
    EXPECT_TRUE(box->DrawSkinItem(navy, TRect{0, 0, 100, 16}, picture->Canvas()->Handle(),
                                  ODS_COMBOBOXEDIT | ODS_SELECTED));
    for (const POINT p : {POINT{0, 0}, POINT{99, 15}, POINT{50, 8}})
        EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, p.X, p.Y)), pixelOf(clNavy)) << p.X << "," << p.Y;
    box->Free();
}

}  // namespace
}  // namespace paneltest
