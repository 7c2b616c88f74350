// The adapter of a raw tool bar window: buttons, separators and disabled buttons drawn from the
// skin, texts of any length, and the division of a button's text into two lines.
//
// The raw bar (flat, no divider, no resizing) lies at the form's origin, 300 x 30; its buttons are
// 24 x 22 from (0, 0) and a separator is 8 wide.

#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "skin/adapters/vnToolBarWnd.h"
#include "tests/skin/bars/BarsFixture.h"
#include "tests/skin/support/BitmapTestSupport.h"

namespace barskin {
namespace {

class ToolBarWindowFixture : public BarsFixture {
protected:
    HWND bar = nullptr;
    TvnToolBarWnd* adapter = nullptr;
    std::vector<String> texts;

    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        BarsFixture::TearDown();
    }
    void makeBar(const std::vector<TBBUTTON>& buttons) {
        // The class is registered here, not left to whichever test ran before.
        InitCommonControls();
        bar = CreateWindowEx(0, TOOLBARCLASSNAME, "",
                             WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN | TBSTYLE_FLAT, 0, 0,
                             300, 30, form->Handle(), nullptr, nullptr, nullptr);
        SendMessage(bar, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        adapter = new TvnToolBarWnd(bar, nullptr, skin->manager.get(), "TOOLBAR", true);
        InvalidateRect(bar, nullptr, TRUE);
        testing_support::pumpMessages();
    }
    static TBBUTTON button(int command, BYTE state, BYTE style = 0, INT_PTR text = -1) {
        TBBUTTON b;
        b.iBitmap = -1;
        b.idCommand = command;
        b.fsState = state;
        b.fsStyle = style;
        b.iString = text;
        return b;
    }
    COLORREF at(int x, int y) {
        testing_support::pumpMessages();
        return testing_support::windowPixel(bar, POINT{x, y}) & 0x00FFFFFFu;
    }
};

TEST_F(ToolBarWindowFixture, ButtonsSeparatorAndDisabledVeil) {
    // Away from the bar, so that no button is hot.
    input.moveTo(POINT{250, 150});
    makeBar({button(1, TBSTATE_ENABLED), button(0, 0, TBSTYLE_SEP), button(2, 0), button(3, TBSTATE_ENABLED | TBSTATE_PRESSED)});
    // Button 0..24 in frame 0 (2-pixel border, section colour inside).
    EXPECT_EQ(at(1, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(12, 10), colorRef(kButtonColor));
    // The separator 24..32: divider band (8 div 2 - 1 = 3) .. 7, from row 2 to 22 - 2.
    EXPECT_EQ(at(26, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(27, 10), colorRef(kDividerPixel));
    EXPECT_EQ(at(28, 10), colorRef(kDividerColor));
    EXPECT_EQ(at(30, 10), colorRef(kDividerPixel));
    EXPECT_EQ(at(31, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(27, 1), colorRef(kToolBarColor));
    // The disabled button 32..56 is drawn in state 0 and veiled: 0.4 of frame 0 (0x11 in every
    // channel) over 0.6 of the bar (red 0x80, green 0x60, blue 0x40):
    // red 6.8 + 76.8 = 83.6 -> 84, green 6.8 + 57.6 = 64.4 -> 64, blue 6.8 + 38.4 = 45.2 -> 45.
    EXPECT_EQ(at(33, 10), 0x002D4054u);
    // The pressed button 56..80 shows frame 2.
    EXPECT_EQ(at(57, 10), colorRef(kButtonFrame[2]));
}

TEST_F(ToolBarWindowFixture, ArrowImageWithoutFramesDrawsNoArrow) {
    TvMaskData& arrow = skin->manager->SkinImages()[static_cast<std::size_t>(skin->manager->ConstData.MaskArrowBottom)];
    arrow.FrameCount = 0;
    // A whole drop-down button on a bar with an image list, where the arrow is drawn.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    input.moveTo(POINT{250, 150});
    makeBar({button(1, TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN)});
    SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    InvalidateRect(bar, nullptr, TRUE);
    RECT r;
    SendMessage(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    int arrowPixels = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) arrowPixels += (at(x, y) & 0xFF0000) == (colorRef(arrowPixel(0, 0, 0)) & 0xFF0000) &&
                                                              (at(x, y) & 0xFF) == 0x60;
    EXPECT_EQ(arrowPixels, 0);
    EXPECT_EQ(at(r.Left + 1, 10), colorRef(kButtonFrame[0]));
    delete adapter;
    adapter = nullptr;
    DestroyWindow(bar);
    ImageList_Destroy(list);
}

// A 16 x 16 image of one colour, centred across the button 4 pixels from its top; beside the
// skin's 7-wide drop-down arrow it is centred in what the arrow leaves; a pressed button moves it
// one pixel right and down. Without the arrow image a drop-down button centres it across the whole
// button.
TEST_F(ToolBarWindowFixture, ButtonImagesAreCentredBesideTheArrowAndMoveWhenPressed) {
    constexpr std::uint32_t kImage = 0xFF10C020u;
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    auto picture = bmptest::solid(16, 16, kImage);
    ASSERT_EQ(ImageList_Add(list, picture->Handle(), nullptr), 0);
    input.moveTo(POINT{250, 150});
    struct Case {
        BYTE state, style;
        bool arrowImage;
        int arrowWidth, shift;
        const char* what;
    } cases[] = {
        {TBSTATE_ENABLED, 0, true, 0, 0, "plain"},
        {TBSTATE_ENABLED | TBSTATE_PRESSED, 0, true, 0, 1, "pressed"},
        {TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN, true, kArrowWidth, 0, "drop-down"},
        {TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN, false, 0, 0, "drop-down without an arrow image"},
    };
    const int arrow = skin->manager->ConstData.MaskArrowBottom;
    for (const Case& c : cases) {
        skin->manager->ConstData.MaskArrowBottom = c.arrowImage ? arrow : -1;
        TBBUTTON b = button(1, c.state, c.style);
        b.iBitmap = 0;
        makeBar({b});
        SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
        InvalidateRect(bar, nullptr, TRUE);
        RECT r;
        SendMessage(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        const int x = r.Left + (r.Width() - 16 - c.arrowWidth) / 2 + c.shift, y = r.Top + 4 + c.shift;
        EXPECT_EQ(at(x, y), colorRef(kImage)) << c.what;
        EXPECT_EQ(at(x + 15, y + 15), colorRef(kImage)) << c.what;
        EXPECT_NE(at(x - 1, y), colorRef(kImage)) << c.what;
        EXPECT_NE(at(x, y - 1), colorRef(kImage)) << c.what;
        delete adapter;
        adapter = nullptr;
        DestroyWindow(bar);
    }
    skin->manager->ConstData.MaskArrowBottom = arrow;
    ImageList_Destroy(list);
}

TEST_F(ToolBarWindowFixture, TextOfAnyLengthIsFetchedWhole) {
    // Far longer than any fixed buffer a button's text might be read into.
    const String longText(600, 'W');
    makeBar({button(1, TBSTATE_ENABLED, 0, reinterpret_cast<INT_PTR>(longText.c_str()))});
    RECT r;
    SendMessage(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    // Written in the tool-button section's font colour (hot or not, the button is enabled).
    int written = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const COLORREF c = at(x, y);
            written += c == colorRef(kButtonFont) || c == colorRef(kButtonHotFont);
        }
    EXPECT_GT(written, 0);
}

TEST(ToolButtonTextTest, SplitKeepsAtLeastTheLastTwoWordsBelow) {
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        const char* text;
        int width;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"One", 1000, "", "One"},
        {"One two", 1000, "", "One two"},
        {"One two three", 1000, "One", "two three"},
        {"a b c d", 1000, "a b", "c d"},
        // Too narrow for the upper words: they move down, one staying above.
        {"aaaa bbbb cccc dddd", 1, "aaaa", "bbbb cccc dddd"},
    };
    for (const Case& c : cases) {
        String upper, lower;
        SplitToolButtonText(dc, c.text, c.width, upper, lower);
        EXPECT_EQ(upper, c.upper) << c.text;
        EXPECT_EQ(lower, c.lower) << c.text;
    }
    DeleteDC(dc);
}

}  // namespace
}  // namespace barskin
