// The window scroll-bar calls: GetScrollBarInfo, EnableScrollBar and ScrollWindowEx.

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

class ScrollCalls : public DesktopFixture {
protected:
    // The handler is cleared before the base fixture tears down, so that nothing sent during the
    // teardown runs it.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    // Declared before the window class that is built on it: members are destroyed in reverse
    // order, so the log outlives the class that refers to it.
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(ScrollCalls, BarInfoDescribesTheStandardBars) {
    // A 200 x 200 popup with a vertical bar: the bar is the 17 pixels at the right.
    HWND window = spyClass.create(WS_POPUP | WS_VISIBLE | WS_VSCROLL, Rect(10, 10, 210, 210));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range includes its end, so up to 99 there are 100 units; a page of 50 therefore makes
    // the thumb half the track.
    info.nMax = 99;
    info.nPage = 50;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(window, OBJID_VSCROLL, &bar));
    // This rectangle is in screen coordinates (210 - 17 = 193 at the left), while the thumb
    // positions below count from the top of the bar.
    EXPECT_EQ(bar.rcScrollBar, Rect(193, 10, 210, 210));
    EXPECT_EQ(bar.dxyLineButton, 17);
    // The thumb: (200 - 34) * 50 / 100 = 83 pixels below the upper arrow.
    EXPECT_EQ(bar.xyThumbTop, 17);
    EXPECT_EQ(bar.xyThumbBottom, 17 + 83);
    EXPECT_EQ(bar.rgstate[0], 0u);
    // The call succeeds for a bar the window does not have; only the state tells that it is
    // missing.
    ASSERT_TRUE(GetScrollBarInfo(window, OBJID_HSCROLL, &bar));
    EXPECT_EQ(bar.rgstate[0], STATE_SYSTEM_INVISIBLE) << "no horizontal bar";
}

TEST_F(ScrollCalls, EnableScrollBarMarksArrowsAndTheBarUnavailable) {
    HWND window = spyClass.create(WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, Rect(10, 10, 210, 210));
    EXPECT_EQ(EnableScrollBar(window, SB_VERT, ESB_DISABLE_UP), TRUE);
    SCROLLBARINFO bar;
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    // Entry 0 is the state of the bar as a whole, entry 1 the up arrow and entry 5 the down arrow.
    // One disabled arrow leaves the bar itself available.
    EXPECT_EQ(bar.rgstate[1], STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(bar.rgstate[5], 0u);
    EXPECT_EQ(bar.rgstate[0], 0u);
    EnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH);
    for (LONG object : {OBJID_VSCROLL, OBJID_HSCROLL}) {
        GetScrollBarInfo(window, object, &bar);
        EXPECT_EQ(bar.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
    }
    EXPECT_EQ(EnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH), FALSE) << "no change";
    EnableScrollBar(window, SB_BOTH, ESB_ENABLE_BOTH);
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    EXPECT_EQ(bar.rgstate[0], 0u);
    // A disabled window's bars are unavailable whatever their arrows say.
    EnableWindow(window, FALSE);
    // The arrows were enabled again just above, so this state can come only from the disabled
    // window.
    GetScrollBarInfo(window, OBJID_VSCROLL, &bar);
    EXPECT_EQ(bar.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(ScrollCalls, ScrollWindowExMovesPixelsAndChildrenAndReportsTheUncoveredArea) {
    HWND window = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    // The parent sits at (0, 0) without a border, so client and screen coordinates agree and the
    // child's window rectangle can be compared directly below.
    HWND child = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(0, 50, 20, 70), window);
    pumpMessages();
    HDC dc = GetDC(window);
    RECT band = Rect(0, 20, 100, 30);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &band, red);
    ReleaseDC(window, dc);
    RECT uncovered;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The region must exist before the call, which only fills it. Moving the content up by 10
    // uncovers rows 90 to 99.
    const int kind = ScrollWindowEx(window, 0, -10, nullptr, nullptr, region, &uncovered, SW_INVALIDATE | SW_SCROLLCHILDREN);
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_EQ(uncovered, Rect(0, 90, 100, 100));
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box, Rect(0, 90, 100, 100));
    EXPECT_EQ(windowPixel(window, Point(50, 15)), RGB(255, 0, 0)) << "the band moved up by 10";
    RECT moved;
    GetWindowRect(child, &moved);
    EXPECT_EQ(moved, Rect(0, 40, 20, 60));
    // Without SW_SCROLLCHILDREN and outside the scroll rectangle children stay; the uncovered
    // strip is all that needs painting.
    ValidateRect(window, nullptr);
    RECT part = Rect(50, 0, 100, 100);
    // Only columns 50 to 99 scroll, down by 5, so the strip is rows 0 to 4 of that part. The child
    // ends at column 20, outside it.
    ScrollWindowEx(window, 0, 5, &part, nullptr, nullptr, &uncovered, SW_INVALIDATE);
    EXPECT_EQ(uncovered, Rect(50, 0, 100, 5));
    RECT update;
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(update, Rect(50, 0, 100, 5));
    GetWindowRect(child, &moved);
    EXPECT_EQ(moved, Rect(0, 40, 20, 60));
    DeleteObject(region);
    DeleteObject(red);
}

// Pixels waiting to be painted that a scroll moves are painted where they went: what waited is
// still not drawn there.
TEST_F(ScrollCalls, ScrollWindowExMovesWhatWaitsToBePaintedAlongWithThePixels) {
    HWND window = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    pumpMessages();
    RECT waiting = Rect(10, 60, 30, 70);
    InvalidateRect(window, &waiting, FALSE);
    // The waiting rows 60 to 69 go to 20 to 29, and rows 60 to 99 are uncovered.
    ScrollWindowEx(window, 0, -40, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    RECT update;
    GetUpdateRect(window, &update, FALSE);
    // GetUpdateRect gives one bounding box around both areas, so the test asks whether each lies
    // within it: an intersection equal to the area itself means that it does.
    EXPECT_EQ(update.Intersected(Rect(10, 20, 30, 30)), Rect(10, 20, 30, 30)) << "where the waiting pixels went";
    EXPECT_EQ(update.Intersected(Rect(0, 60, 100, 100)), Rect(0, 60, 100, 100)) << "the strip uncovered";
}

} // namespace
