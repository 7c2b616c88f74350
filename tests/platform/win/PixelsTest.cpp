// Backing stores, the composed screen, window regions and layered windows.

#include <memory>

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

// Checks the pixels that reach the screen when windows paint, hide, overlap, have a region or are
// layered. Spy windows fill themselves with one plain colour, so a single screen pixel tells which
// window shows at a point, or how two were blended. Tests usually create the windows, change a
// style, region or colour, pump the queue so that paints happen, then compare pixels. Colours are
// bound by reference, so a new value shows only after another paint.
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF green = RGB(0, 255, 0);

class Pixels : public DesktopFixture {
protected:
    // Popups that fill their client area with their own colour when painted.
    HWND colouredWindow(SpyWindowClass& spy, COLORREF& colour, RECT bounds, DWORD exStyle = 0) {
        // The handler keeps a reference to the colour and reads it at paint time. The caller's
        // variable must therefore last as long as the window may paint, and changing it needs an
        // invalidation to take effect.
        spy.setHandler([&colour](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            HBRUSH brush = CreateSolidBrush(colour);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &paint);
            return 0;
        });
        // Created after the handler is set and pumped before returning, so the window has already
        // painted its colour when the caller gets it.
        HWND hwnd = spy.create(WS_POPUP | WS_VISIBLE, bounds, nullptr, exStyle);
        pumpMessages();
        return hwnd;
    }

    // A window of one colour with one of another colour over it in the same place, the upper one
    // with `upperExStyle`. A colour changed here is the one the window paints next.
    struct Stacked {
        explicit Stacked(MessageLog& log) : lowerSpy(log, "QuaymorLower"), upperSpy(log, "QuaymorUpper") {}
        // One spy for each window, because colouredWindow binds a handler to a single colour;
        // sharing a spy would tie both windows to one colour.
        SpyWindowClass lowerSpy;
        SpyWindowClass upperSpy;
        COLORREF lowerColour = 0;
        COLORREF upperColour = 0;
        HWND lower = nullptr;
        HWND upper = nullptr;
    };
    // The windows' handlers refer to the colours inside the Stacked object, so it lives on the
    // heap, where its address stays the same when the pointer is returned. Callers must hold the
    // result while the windows may paint.
    std::unique_ptr<Stacked> stacked(COLORREF lowerColour, COLORREF upperColour, RECT bounds, DWORD upperExStyle = 0) {
        auto windows = std::make_unique<Stacked>(log);
        // Both colours are set before the windows are made, since colouredWindow paints at once.
        // The upper window is created second and so lies on top.
        windows->lowerColour = lowerColour;
        windows->upperColour = upperColour;
        windows->lower = colouredWindow(windows->lowerSpy, windows->lowerColour, bounds);
        windows->upper = colouredWindow(windows->upperSpy, windows->upperColour, bounds, upperExStyle);
        return windows;
    }

    MessageLog log;
};

TEST_F(Pixels, PaintedPixelsShowOnScreenAndReadBackFromTheWindowDC) {
    SpyWindowClass spy(log);
    COLORREF colour = red;
    HWND hwnd = colouredWindow(spy, colour, Rect(100, 100, 150, 140));
    EXPECT_EQ(screenPixel(Point(100, 100)), red);
    // Right and bottom edges are exclusive: for (100,100,150,140) the last pixel inside is
    // (149,139), and x = 150 is already outside.
    EXPECT_EQ(screenPixel(Point(149, 139)), red);
    EXPECT_NE(screenPixel(Point(150, 139)), red);
    EXPECT_EQ(windowPixel(hwnd, Point(10, 10)), red);

    ShowWindow(hwnd, SW_HIDE);
    EXPECT_NE(screenPixel(Point(120, 120)), red);
}

TEST_F(Pixels, SetRedrawFalseKeepsThePixelsAndTrueDoesNotRepaint) {
    SpyWindowClass spy(log);
    COLORREF colour = red;
    HWND hwnd = colouredWindow(spy, colour, Rect(0, 0, 40, 40));
    SendMessage(hwnd, WM_SETREDRAW, FALSE, 0);
    // The new colour shows whether a paint happened: red on screen means that none did.
    colour = blue;
    InvalidateRect(hwnd, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(5, 5)), red);
    SendMessage(hwnd, WM_SETREDRAW, TRUE, 0);
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(5, 5)), red);
    EXPECT_EQ(windowPixel(hwnd, Point(5, 5)), red);
    // The invalidation made while drawing was off is gone, so a fresh one is needed before blue
    // appears.
    InvalidateRect(hwnd, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(5, 5)), blue);
}

TEST_F(Pixels, ChildWindowsAreComposedInsideTheirParentsClientArea) {
    SpyWindowClass parentSpy(log, "QuaymorParent");
    SpyWindowClass childSpy(log, "QuaymorChild");
    COLORREF parentColour = red;
    COLORREF childColour = green;
    HWND parent = colouredWindow(parentSpy, parentColour, Rect(200, 200, 260, 260));
    // Written out here because colouredWindow makes popups without a parent, and this window must
    // be a child.
    childSpy.setHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(childColour);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    });
    // Partly outside the parent: only the inside part shows.
    childSpy.create(WS_CHILD | WS_VISIBLE, Rect(50, 10, 90, 20), parent);
    pumpMessages();
    // The child's rectangle is relative to the parent's client area, so it spans x from 250 to 290
    // on screen, while the parent ends at 260. Thus 255 is child, 249 is parent just beside it,
    // and 265 is the part cut off.
    EXPECT_EQ(screenPixel(Point(255, 215)), green);
    EXPECT_EQ(screenPixel(Point(249, 215)), red);
    EXPECT_NE(screenPixel(Point(265, 215)), green);
}

TEST_F(Pixels, ClickInAHoleOfTheWindowRegionReachesTheWindowBeneath) {
    const auto windows = stacked(blue, red, Rect(300, 300, 400, 400));
    const HWND lower = windows->lower;
    const HWND upper = windows->upper;
    HRGN shape = CreateRectRgn(0, 0, 100, 100);
    HRGN hole = CreateRectRgn(40, 40, 60, 60);
    // Region coordinates start at the window's top left corner. The hole from 40 to 60 lies at 340
    // to 360 on screen, so (350,350) falls in it and (310,310) does not.
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    // Once this succeeds the system owns the region, so shape must not be used or deleted
    // afterwards. The hole was only an operand and is deleted above.
    SetWindowRgn(upper, shape, TRUE);
    pumpMessages();

    EXPECT_EQ(screenPixel(Point(350, 350)), blue);
    EXPECT_EQ(screenPixel(Point(310, 310)), red);
    // GetWindowRgn fills a region that already exists, so an empty one is made first. The copy
    // belongs to the test, which deletes it.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(upper, copy), 0);
    EXPECT_FALSE(PtInRegion(copy, 50, 50));
    DeleteObject(copy);

    log.clear();
    InputInjector input;
    input.click(Point(310, 310));
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, upper), 1);
    input.click(Point(350, 350));
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, lower), 1);
    // The upper window's count is still 1, so the click in the hole went to the lower window
    // alone.
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, upper), 1);
}

TEST_F(Pixels, LayeredWindowBlendsWithWhatLiesBeneath) {
    const auto windows = stacked(RGB(0, 0, 200), RGB(200, 0, 0), Rect(0, 500, 50, 550), WS_EX_LAYERED);
    const HWND upper = windows->upper;
    // Nothing shows until the layered window is given its attributes or a picture.
    EXPECT_EQ(screenPixel(Point(10, 510)), RGB(0, 0, 200));
    ASSERT_TRUE(SetLayeredWindowAttributes(upper, 0, 128, LWA_ALPHA));
    // With alpha 128, red is (200 x 128 + 127) div 255 = 100 and blue is (200 x 127 + 127) div 255
    // = 100. The key argument of 0 plays no part, as LWA_COLORKEY is not given.
    EXPECT_EQ(screenPixel(Point(10, 510)), RGB(100, 0, 100));
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(upper, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, LWA_ALPHA);
    // The two ways of feeding a layered window exclude each other.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
    // After SetLayeredWindowAttributes this call fails until the layered style has been taken off
    // and set again.
    EXPECT_FALSE(UpdateLayeredWindow(upper, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
}

TEST_F(Pixels, DroppingTheLayeredStyleWhileDrawingIsOffKeepsTheScreenAsItWas) {
    const auto windows = stacked(RGB(0, 0, 200), RGB(200, 0, 0), Rect(100, 500, 150, 550), WS_EX_LAYERED);
    const HWND upper = windows->upper;
    // Nearly transparent: (200 x 1 + 0 x 254 + 127) div 255 = 1 red, (200 x 254 + 127) div 255 = 199 blue.
    ASSERT_TRUE(SetLayeredWindowAttributes(upper, 0, 1, LWA_ALPHA));
    ASSERT_EQ(screenPixel(Point(110, 510)), RGB(1, 0, 199));
    // Drawing off, then the layered style off: nothing paints the window, the screen stays.
    SendMessage(upper, WM_SETREDRAW, FALSE, 0);
    // The cast comes before the complement so that the mask is as wide as the style value and
    // clears just the one bit.
    SetWindowLongPtr(upper, GWL_EXSTYLE, GetWindowLongPtr(upper, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    EXPECT_EQ(screenPixel(Point(110, 510)), RGB(1, 0, 199));
    // Drawing back on: the window shows itself.
    SendMessage(upper, WM_SETREDRAW, TRUE, 0);
    // Drawing back on does not repaint by itself, so the window is invalidated. No longer layered,
    // it shows its full red of 200 instead of the blended 1.
    InvalidateRect(upper, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(110, 510)), RGB(200, 0, 0));
}

TEST_F(Pixels, AnUpdatedLayeredWindowShowsItsPictureWhateverItPaints) {
    const auto windows = stacked(RGB(0, 0, 200), RGB(200, 0, 0), Rect(700, 500, 760, 540), WS_EX_LAYERED);
    const HWND upper = windows->upper;
    // The picture: green on its left half, nothing on its right half. SetPixel writes alpha 0, so
    // the premultiplied green adds to what lies beneath and black leaves it as it is.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(nullptr, 60, 40);
    HGDIOBJ old = SelectObject(memory, picture);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) SetPixel(memory, x, y, x < 30 ? RGB(0, 255, 0) : RGB(0, 0, 0));
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SIZE size{60, 40};
    POINT origin{0, 0};
    // No position is passed, so the window stays where it is, and the size matches its 60 by 40
    // bounds. Screen x 740 is column 40 of the picture, in the black half, and 710 is column 10,
    // in the green half.
    ASSERT_TRUE(UpdateLayeredWindow(upper, nullptr, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(screenPixel(Point(740, 520)), RGB(0, 0, 200)) << "transparent: what lies beneath";
    const COLORREF shown = screenPixel(Point(710, 520));
    // The window paints itself red again; what it shows does not change.
    windows->upperColour = RGB(255, 0, 0);
    InvalidateRect(upper, nullptr, TRUE);
    // Forces the paint at once, so the comparisons below are made after the window has handled
    // WM_PAINT.
    UpdateWindow(upper);
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(710, 520)), shown);
    EXPECT_EQ(screenPixel(Point(740, 520)), RGB(0, 0, 200));
    // A bitmap cannot be deleted while selected into a device context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

TEST_F(Pixels, ColourKeyMakesMatchingPixelsTransparent) {
    const auto windows = stacked(blue, green, Rect(600, 0, 650, 50), WS_EX_LAYERED);
    const HWND upper = windows->upper;
    // The upper window is filled with the key colour, so the blue beneath shows through. The alpha
    // of 0 is ignored because LWA_ALPHA is not among the flags.
    SetLayeredWindowAttributes(upper, green, 0, LWA_COLORKEY);
    EXPECT_EQ(screenPixel(Point(610, 10)), blue);
}

} // namespace
