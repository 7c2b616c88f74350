// The scroll-bar engine's geometry: metrics, thumb size and place, the part under a point, the
// room the bars take in the non-client area and the hit test.

#include <memory>

#include <gtest/gtest.h>

#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/adapters/AdapterFixture.h"

namespace testskin {
namespace {

// The library's button length and the system's bar thickness on this platform.
constexpr int kArrow = 17;
constexpr int kThickness = 17;

std::unique_ptr<TvnScrollBar> barOf(std::uint16_t type, int minimum, int maximum, unsigned page, int position) {
    auto bar = std::make_unique<TvnScrollBar>();
    bar->FBarType = type;
    bar->FScrollInfo.nMin = minimum;
    bar->FScrollInfo.nMax = maximum;
    bar->FScrollInfo.nPage = page;
    bar->FScrollInfo.nPos = position;
    return bar;
}

TEST(ScrollGeometry, MetricsFollowTheForcedValuesAndTheirMultiples) {
    ASSERT_EQ(vnScrollBtnLength, kArrow);
    struct Case {
        int arrowLength, thickness, expectedArrow, expectedThickness;
    } cases[] = {
        {-1, -1, kArrow, kThickness},           // defaults
        {-2, -2, 2 * kArrow, 2 * kThickness},   // -N: N times the default
        {5, 12, 5, 12},                          // >= 0: as given
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto bar = barOf(SB_VERT, 0, 99, 10, 0);
        bar->FArrowLength = c.arrowLength;
        bar->FThickness = c.thickness;
        EXPECT_EQ(GetScrollMetric(bar.get(), 0, false), c.expectedArrow) << c.arrowLength;
        EXPECT_EQ(GetScrollMetric(bar.get(), 0, true), c.expectedArrow) << c.arrowLength;
        EXPECT_EQ(GetScrollMetric(bar.get(), 1, false), c.expectedThickness) << c.thickness;
    }
}

TEST(ScrollGeometry, ThumbSizeAndPlace) {
    // A vertical bar 134 long at y 0: arrows of 17, track 134 - 34 = 100. A horizontal one at x 10.
    const TRect vertical{0, 0, 17, 134};
    const TRect horizontal{10, 0, 144, 17};
    struct Case {
        const char* what;
        std::uint16_t type;
        int maximum;
        unsigned page;
        int position;
        int size, start;
    } cases[] = {
        // Range 100: thumb MulDiv(10, 100, 100) = 10; offset MulDiv(0, 90, 90) = 0 -> 0 + 17.
        {"first page", SB_VERT, 99, 10, 0, 10, 17},
        // Offset MulDiv(45, 90, 90) = 45 -> 62.
        {"middle", SB_VERT, 99, 10, 45, 10, 62},
        // Offset MulDiv(90, 90, 90) = 90 = track - thumb -> 107.
        {"last page", SB_VERT, 99, 10, 90, 10, 107},
        // No page: as long as an arrow (17); page taken as 1: MulDiv(50, 83, 99) = 41.9 -> 42 -> 59.
        {"no page", SB_VERT, 99, 0, 50, 17, 59},
        // Page = range: MulDiv(100, 100, 100) = 100; MulDiv(0, 0, 0) = -1 becomes 0 -> 17.
        {"page fills the range", SB_VERT, 99, 100, 0, 100, 17},
        // Page 1 of 10000: MulDiv(1, 100, 10000) = 0, raised to the minimum 10.
        {"minimum thumb", SB_VERT, 9999, 1, 0, 10, 17},
        // The same as the first case along x from 10: 10 + 17.
        {"horizontal", SB_HORZ, 99, 10, 0, 10, 27},
        // Empty range (nMax - nMin + 1 <= 0): no thumb length from the page, offset 0.
        {"reversed range", SB_VERT, -5, 10, 0, 0, 17},
    };
    for (const Case& c : cases) {
        auto bar = barOf(c.type, 0, c.maximum, c.page, c.position);
        int size = -1, start = -1;
        EXPECT_TRUE(Ac_CalcThumbSize(bar.get(), c.type == SB_VERT ? vertical : horizontal, size, start));
        EXPECT_EQ(size, c.size) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
    }
}

TEST(ScrollGeometry, PartUnderAPoint) {
    // Vertical bar (0, 0, 17, 134), range 0..99, page 10: thumb [17, 27) at position 0 and
    // [107, 117) at position 90; arrows [0, 17) and [117, 134).
    const TRect r{0, 0, 17, 134};
    struct Case {
        int position, x, y, part;
    } cases[] = {
        {0, 8, 0, SB_LINEUP},      {0, 8, 16, SB_LINEUP},     {0, 8, 17, SB_THUMBTRACK}, {0, 8, 26, SB_THUMBTRACK},
        {0, 8, 27, SB_PAGEDOWN},   {0, 8, 116, SB_PAGEDOWN},  {0, 8, 117, SB_LINEDOWN},  {0, 8, 133, SB_LINEDOWN},
        {0, 8, 134, -1},           {0, 17, 50, -1},           {0, -1, 50, -1},           {90, 8, 50, SB_PAGEUP},
        {90, 8, 106, SB_PAGEUP},   {90, 8, 107, SB_THUMBTRACK},
    };
    for (const Case& c : cases) {
        auto bar = barOf(SB_VERT, 0, 99, 10, c.position);
        EXPECT_EQ(Ac_GetPortion(bar.get(), nullptr, r, c.x, c.y), c.part) << c.position << " at " << c.x << "," << c.y;
    }
    // The same bar lying along x.
    auto horizontal = barOf(SB_HORZ, 0, 99, 10, 0);
    const TRect h{0, 0, 134, 17};
    EXPECT_EQ(Ac_GetPortion(horizontal.get(), nullptr, h, 20, 8), SB_THUMBTRACK);
    EXPECT_EQ(Ac_GetPortion(horizontal.get(), nullptr, h, 120, 8), SB_LINEDOWN);
    EXPECT_EQ(Ac_GetPortion(horizontal.get(), nullptr, h, 20, 17), -1);
}

TEST(ScrollGeometry, ABarShorterThanTwoArrowsIsAllArrows) {
    // 30 long: each arrow takes 15; the track has no parts.
    auto bar = barOf(SB_VERT, 0, 99, 10, 0);
    const TRect r{0, 0, 17, 30};
    EXPECT_EQ(Ac_GetPortion(bar.get(), nullptr, r, 8, 14), SB_LINEUP);
    EXPECT_EQ(Ac_GetPortion(bar.get(), nullptr, r, 8, 15), SB_LINEDOWN);
    EXPECT_EQ(Ac_GetPortion(bar.get(), nullptr, r, 8, 29), SB_LINEDOWN);
}

TEST(ScrollGeometry, ActiveInformation) {
    auto info = [](int minimum, int maximum, unsigned page) {
        SCROLLINFO i;
        i.nMin = minimum;
        i.nMax = maximum;
        i.nPage = page;
        return i;
    };
    EXPECT_TRUE(Ac_IsScrollInfoActive(info(0, 99, 10)));
    EXPECT_TRUE(Ac_IsScrollInfoActive(info(0, 99, 99)));
    EXPECT_FALSE(Ac_IsScrollInfoActive(info(0, 99, 100)));  // page above nMax
    EXPECT_FALSE(Ac_IsScrollInfoActive(info(5, 5, 0)));     // no range
    EXPECT_FALSE(Ac_IsScrollInfoActive(info(-10, 0, 0)));   // nMax 0
}

TEST(ScrollGeometry, SkinArrowLengthFollowsTheLeftButtonImage) {
    ScrollBarSkin skin;
    TvSkinManager& m = *skin.manager;
    // "SCROLLBTNLEFT" asks for arrows sized by its image: 3 frames of 20 -> 20 + 17 - 17 = 20.
    const int left = m.GetSkinIndex("SCROLLBTNLEFT");
    m.SkinSections()[static_cast<std::size_t>(left)].ReservedBoolean = true;
    TvMaskData image = skin.image(PlainBorder);
    image.SectionName = "SCROLLBTNLEFT";
    image.SrcRect = TRect{0, 0, 60, 10};
    m.SkinImages().push_back(image);
    m.InitConstantIndexes();
    ASSERT_TRUE(m.IsValidImgIndex(m.ConstData.MaskScrollBtnLeft));

    auto horizontal = barOf(SB_HORZ, 0, 99, 10, 0);
    auto vertical = barOf(SB_VERT, 0, 99, 10, 0);
    // The bars need an owner only for its manager.
    HWND hwnd = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    auto* adapter = new TvnScrollWnd(hwnd, nullptr, &m, "PROBE", false);
    horizontal->FOwner = vertical->FOwner = adapter;
    EXPECT_EQ(GetScrollMetric(horizontal.get(), 0, true), 20);
    // Hit testing keeps the library's length.
    EXPECT_EQ(GetScrollMetric(horizontal.get(), 0, false), kArrow);
    // No image for "SCROLLBTNTOP": the vertical bar keeps the default.
    EXPECT_EQ(GetScrollMetric(vertical.get(), 0, true), kArrow);
    delete adapter;
    DestroyWindow(hwnd);
}

class ScrollLayout : public AdapterFixture {
protected:
    TvnScrollWnd* adapter = nullptr;
    void releaseAdapters() override {
        delete adapter;
        adapter = nullptr;
    }
};

TEST_F(ScrollLayout, BarsTakeTheirRoomAndAnswerTheHitTest) {
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
    testing_support::pumpMessages();
    // A borderless 200 x 150 window: the client loses 17 at the right and 17 at the bottom.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.Width(), 183);
    EXPECT_EQ(client.Height(), 133);
    TRect h, v;
    AC_GetHScrollRect(adapter, window, h);
    AC_GetVScrollRect(adapter, window, v);
    EXPECT_EQ(v, (TRect{283, 100, 300, 233}));
    EXPECT_EQ(h, (TRect{100, 233, 283, 250}));

    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {291, 150, HTVSCROLL}, {283, 100, HTVSCROLL}, {150, 240, HTHSCROLL}, {100, 249, HTHSCROLL},
        // The box between the bars of a window without a parent shows a size grip.
        {291, 240, HTBOTTOMRIGHT}, {150, 150, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // A second adapter is not made for the same window.
    EXPECT_EQ(HookScrollWnd(window, skin.manager.get(), nullptr), nullptr);
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(window), adapter);
    EXPECT_EQ(Ac_GetScrollBarFromHwnd(window, SB_VERT), adapter->FVertBar);
}

TEST_F(ScrollLayout, LeftScrollBarTakesTheLeftSide) {
    SetWindowLong(window, GWL_EXSTYLE, GetWindowLong(window, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
    testing_support::pumpMessages();
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin, (POINT{117, 100}));
    TRect v;
    AC_GetVScrollRect(adapter, window, v);
    EXPECT_EQ(v, (TRect{100, 100, 117, 233}));
    // No size grip with the bar on the left: the corner box is left to the window.
    EXPECT_NE(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(108, 240)), HTBOTTOMRIGHT);
}

TEST_F(ScrollLayout, WithoutTheAdapterTheWindowKeepsItsOwnBars) {
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
    testing_support::pumpMessages();
    delete adapter;
    adapter = nullptr;
    EXPECT_EQ(GetProp(window, kAdapterProperty), nullptr);
    // The standard bars answer the hit test again.
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(291, 150)), HTVSCROLL);
    EXPECT_EQ(Ac_SetMinThumbSize(window, SB_BOTH, 12), false);
}

TEST_F(ScrollLayout, ExtendedStyleChangeMovesTheBarAtTheNextFrameRecalculation) {
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
    testing_support::pumpMessages();
    SetWindowLong(window, GWL_EXSTYLE, GetWindowLong(window, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    EXPECT_TRUE(adapter->FVertBarOnLeft);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    TRect v;
    AC_GetVScrollRect(adapter, window, v);
    EXPECT_EQ(v, (TRect{100, 100, 117, 233}));
}

TEST_F(ScrollLayout, SetScrollInfoHidesABarNoLongerNeededAndShowsOneAskedFor) {
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
    testing_support::pumpMessages();
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = 50;
    info.nPage = 100;  // limited to the range, 51, which is above nMax: no bar needed
    Ac_SetScrollInfo(window, SB_VERT, info, true);
    EXPECT_FALSE(adapter->FVertBar->FVisible);
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL, 0);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.Width(), 200);
    info.fMask = SIF_DISABLENOSCROLL;
    Ac_SetScrollInfo(window, SB_VERT, info, true);
    EXPECT_TRUE(adapter->FVertBar->FVisible);
    GetClientRect(window, &client);
    EXPECT_EQ(client.Width(), 183);
    // Position: limited to nMax - (page - 1) of the values computed, 299 - 99 = 200.
    info.fMask = SIF_POS;
    info.nPos = 500;
    EXPECT_EQ(Ac_SetScrollInfo(window, SB_VERT, info, false), 200);
}

TEST_F(ScrollLayout, AnUnskinnedAdapterLeavesTheStandardBars) {
    // No such section in the skin: the adapter is not skinned.
    adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "NOSUCHSECTION", true);
    testing_support::pumpMessages();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.Width(), 183);
    EXPECT_FALSE(adapter->FVertBar->FVisible);
    log.clear();
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(291, 150)), HTVSCROLL);
    SendMessage(window, WM_UPDATEUISTATE, 0, 0);
    EXPECT_EQ(log.count(WM_NCHITTEST, window), 1);
    EXPECT_EQ(log.count(WM_UPDATEUISTATE, window), 0);
    // A new skin from its own manager refreshes the section indexes before it goes on.
    TvGeneralData section;
    section.SectionName = "NOSUCHSECTION";
    skin.manager->SkinSections().push_back(section);
    SendMessage(window, SM_SKINCMD, static_cast<WPARAM>(SCMD_NEWSKIN) << 16, reinterpret_cast<LPARAM>(skin.manager.get()));
    EXPECT_TRUE(adapter->FSkinData->Skinned());
    EXPECT_EQ(log.count(SM_SKINCMD, window), 1);
}

}  // namespace
}  // namespace testskin
