// Drawing on the screen DC (an inverted outline stays on the screen until it is drawn again) and
// GetDCEx's region and flags.

#include <gtest/gtest.h>

#include <optional>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

constexpr COLORREF desktop = RGB(58, 110, 165);
constexpr COLORREF inverted = RGB(255 - 58, 255 - 110, 255 - 165);

class ScreenDrawing : public DesktopFixture {
protected:
    void SetUp() override {
        painter.setHandler([this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH brush = CreateSolidBrush(windowColor);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &paint);
            return 0;
        });
    }
    MessageLog log;
    SpyWindowClass painter{log, "ScreenDrawingWindow"};
    COLORREF windowColor = RGB(0, 200, 0);
};

// The outline of (100, 100) - (200, 150) drawn with a pen that inverts (R2_NOT) and no brush: the
// rectangle's edge pixels are inverted, its inside and outside are not.
void invertedOutline(HDC dc) {
    const int old = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 100, 100, 200, 150);
    SelectObject(dc, oldBrush);
    SetROP2(dc, old);
}

TEST_F(ScreenDrawing, InvertedOutlineStaysUntilItIsDrawnAgain) {
    HDC screen = GetDC(nullptr);
    invertedOutline(screen);
    ReleaseDC(nullptr, screen);
    struct Probe {
        POINT at;
        COLORREF expected;
    };
    const Probe drawn[] = {{Point(100, 120), inverted}, {Point(150, 100), inverted}, {Point(199, 149), inverted},
                           {Point(150, 125), desktop},  {Point(99, 120), desktop},   {Point(200, 120), desktop}};
    for (const Probe& p : drawn) EXPECT_EQ(screenPixel(p.at), p.expected) << p.at.X << "," << p.at.Y;
    // A window shown elsewhere recomposes the screen; the outline stays.
    painter.create(WS_POPUP | WS_VISIBLE, Rect(400, 400, 500, 500));
    pumpMessages();
    EXPECT_EQ(screenPixel(Point(100, 120)), inverted);
    // The same outline drawn again takes it away.
    screen = GetDC(nullptr);
    invertedOutline(screen);
    ReleaseDC(nullptr, screen);
    for (const Probe& p : drawn) EXPECT_EQ(screenPixel(p.at), desktop) << p.at.X << "," << p.at.Y;
}

TEST_F(ScreenDrawing, OutlineOverAWindowInvertsTheWindowsPixels) {
    painter.create(WS_POPUP | WS_VISIBLE, Rect(50, 50, 250, 250));
    pumpMessages();
    HDC screen = GetWindowDC(GetDesktopWindow());
    RECT box = Rect(100, 100, 120, 110);
    InvertRect(screen, &box);
    ReleaseDC(GetDesktopWindow(), screen);
    EXPECT_EQ(screenPixel(Point(105, 105)), RGB(255, 55, 255));
    EXPECT_EQ(screenPixel(Point(125, 105)), RGB(0, 200, 0));
    // The window's own pixels are untouched: the outline lies over them.
    HWND window = WindowFromPoint(Point(105, 105));
    EXPECT_EQ(windowPixel(window, Point(55, 55)), RGB(0, 200, 0));
}

TEST_F(ScreenDrawing, RegionOfGetDCExLimitsOrExcludes) {
    HWND hwnd = painter.create(WS_POPUP | WS_VISIBLE, Rect(100, 100, 200, 200));
    pumpMessages();
    // The region is in screen coordinates: (120, 120) - (140, 140) is (20, 20) - (40, 40) in
    // the window.
    struct Case {
        DWORD flags;
        COLORREF inside;
        COLORREF outside;
    };
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 200, 0);
    for (const Case& c : {Case{DCX_WINDOW | DCX_INTERSECTRGN, red, green}, Case{DCX_WINDOW | DCX_EXCLUDERGN, green, red}}) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HRGN region = CreateRectRgn(120, 120, 140, 140);
        HDC dc = GetDCEx(hwnd, region, c.flags);
        RECT all = Rect(0, 0, 100, 100);
        HBRUSH brush = CreateSolidBrush(red);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd, dc);
        EXPECT_TRUE(DeleteObject(region));  // still the caller's
        EXPECT_EQ(windowPixel(hwnd, Point(30, 30)), c.inside) << c.flags;
        EXPECT_EQ(windowPixel(hwnd, Point(60, 60)), c.outside) << c.flags;
    }
}

TEST_F(ScreenDrawing, WindowFlagChoosesTheOriginOfTheDC) {
    HWND hwnd = painter.create(WS_POPUP | WS_BORDER | WS_VISIBLE, Rect(100, 100, 200, 200));
    pumpMessages();
    // With a one-pixel border, point (0, 0) of the client DC is (1, 1) of the window.
    HDC client = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    SetPixel(client, 0, 0, RGB(255, 0, 0));
    ReleaseDC(hwnd, client);
    HDC whole = GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE);
    EXPECT_EQ(GetPixel(whole, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(WindowFromDC(whole), hwnd);
    ReleaseDC(hwnd, whole);
}

} // namespace
