// The skinned memo and the edit-window adapter that paints its frame and scroll bars.

#include <gtest/gtest.h>

#include "skin/adapters/vnEditWnd.h"
#include "skin/controls/vMemo.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

using testskin::kArrowBottom;
using testskin::kArrowLeft;
using testskin::kArrowRight;
using testskin::kArrowTop;

class MemoFixture : public EditFixture {
protected:
    // A memo of 120 x 80 at (10, 10) with 20 short lines and a 40-character line, scroll bars as
    // asked. Its client edge is 2 pixels; a vertical bar is 17 wide at x 101..117.
    TvMemo* placeMemo(TScrollStyle bars) {
        auto* memo = NewObject<TvMemo>(form.get());
        memo->Font()->SetName("QuaymorTestFixed");
        memo->Font()->SetHeight(-12);
        memo->SetWordWrap(false);
        memo->SetScrollBars(bars);
        memo->SetBounds(10, 10, 120, 80);
        String text = String(40, 'x');
        for (int i = 1; i <= 20; ++i) text += "\r\nL";
        memo->SetTextProperty(text);
        memo->SetParent(form.get());
        memo->HandleNeeded();
        testing_support::pumpMessages();
        return memo;
    }
    static int firstVisibleLine(TvMemo* memo) {
        return static_cast<int>(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
    }
};

TEST_F(MemoFixture, FrameAndScrollBarAreTheSkinsAndTheClientTakesTheSectionColour) {
    TvMemo* memo = placeMemo(ssVertical);
    ASSERT_NE(memo->ScrollAdapter(), nullptr);
    EXPECT_NE(dynamic_cast<TvnEditWnd*>(memo->ScrollAdapter()), nullptr);
    // The 2-pixel border copied from the section's cache: its border image's ring.
    EXPECT_EQ(pixel(memo, 0, 40), kEditRing);
    EXPECT_EQ(pixel(memo, 1, 40), kEditRing);
    EXPECT_EQ(pixel(memo, 60, 79), kEditRing);
    // The vertical bar, 17 wide inside the 2-pixel border (x 101..117, y 2..77): arrows of 17.
    EXPECT_EQ(pixel(memo, 109, 10), kArrowTop);
    EXPECT_EQ(pixel(memo, 109, 70), kArrowBottom);
    // The native memo paints its client area in the section's colours.
    EXPECT_EQ(memo->Color(), kEditColor);
    EXPECT_EQ(memo->Font()->Color(), kEditFont);
    EXPECT_EQ(pixel(memo, 60, 40), kEditColor);
}

TEST_F(MemoFixture, CustomColourIsKeptWhileSkinned) {
    auto* memo = NewObject<TvMemo>(form.get());
    memo->SkinData()->SetCustomColor(true);
    memo->SetColor(static_cast<TColor>(0x00123456));
    memo->SetBounds(10, 10, 120, 80);
    memo->SetParent(form.get());
    memo->HandleNeeded();
    testing_support::pumpMessages();
    EXPECT_EQ(memo->Color(), static_cast<TColor>(0x00123456));
    EXPECT_EQ(pixel(memo, 60, 40), static_cast<COLORREF>(0x00123456));
    EXPECT_EQ(pixel(memo, 0, 40), kEditRing);
}

// With both bars: the vertical one at x 101..117, y 2..60 (bottom arrow y 44..60); the horizontal
// one at x 2..100, y 61..77 (right arrow x 84..100).
TEST_F(MemoFixture, ScrollEventsFollowTheirMessages) {
    TvMemo* memo = placeMemo(ssBoth);
    int vertical = 0, caret = 0;
    memo->OnVScroll = [&](TObject* sender) {
        EXPECT_EQ(sender, memo);
        ++vertical;
    };
    memo->OnScrollCaret = [&](TObject*) { ++caret; };
    testing_support::InputInjector input;
    EXPECT_EQ(pixel(memo, 92, 69), kArrowRight);
    input.click(POINT{10 + 92, 10 + 69});
    EXPECT_EQ(vertical, 0);
    EXPECT_EQ(pixel(memo, 109, 52), kArrowBottom);
    input.click(POINT{10 + 109, 10 + 52});
    // A line down on the press, the end of scrolling on the release.
    EXPECT_EQ(vertical, 2);
    EXPECT_EQ(firstVisibleLine(memo), 1);
    EXPECT_EQ(caret, 0);
    SendMessage(memo->Handle(), EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(caret, 1);
}

TEST_F(MemoFixture, RemovingTheSkinFreesTheAdapterAndRecreatesThePlainWindow) {
    TvMemo* memo = placeMemo(ssVertical);
    const HWND before = memo->Handle();
    SendMessage(before, SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin.manager.get()));
    testing_support::pumpMessages();
    EXPECT_EQ(memo->ScrollAdapter(), nullptr);
    EXPECT_NE(memo->Handle(), before);
    EXPECT_EQ(memo->Color(), clWindow);
    EXPECT_EQ(memo->Font()->Color(), clWindowText);
    EXPECT_EQ(pixel(memo, 60, 40), ColorToRGB(clWindow));
    EXPECT_NE(pixel(memo, 0, 40), kEditRing);
    EXPECT_NE(pixel(memo, 109, 10), kArrowTop);
}

}  // namespace
}  // namespace editskin
