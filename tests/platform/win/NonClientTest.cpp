// The standard non-client model: client area from the frame, hit codes, caption drag and edge
// sizing loops, and the system commands.

#include <gtest/gtest.h>

#include "platform/win/ModalLoop.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

class NonClient : public DesktopFixture {
protected:
    // Handlers may refer to the test's locals: they go before the windows are destroyed.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(NonClient, ClientAreaFollowsFrameCaptionAndEdges) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT client;  // in window coordinates of a 200x100 window
    };
    const std::vector<Case> cases{
        {WS_OVERLAPPEDWINDOW, 0, Rect(4, 23, 196, 96)},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, Rect(3, 22, 197, 97)},
        {WS_POPUP | WS_BORDER, 0, Rect(1, 1, 199, 99)},
        {WS_POPUP, WS_EX_CLIENTEDGE, Rect(2, 2, 198, 98)},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, Rect(3, 18, 197, 97)},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, Rect(0, 0, 183, 83)},
        {WS_POPUP | WS_THICKFRAME, WS_EX_CLIENTEDGE, Rect(6, 6, 194, 94)},
    };
    for (const Case& c : cases) {
        HWND hwnd = spyClass.create(c.style, Rect(0, 0, 200, 100), nullptr, c.exStyle);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(Bounds(origin.X, origin.Y, client.Width(), client.Height()), c.client)
            << std::hex << "style " << c.style << " ex " << c.exStyle;
        RECT adjusted = c.client;
        AdjustWindowRectEx(&adjusted, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.exStyle);
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            EXPECT_EQ(adjusted, Rect(0, 0, 200, 100));
        }
        DestroyWindow(hwnd);
    }
}

// The hit code of each pixel of a 300x200 captioned sizeable window, from the classic metrics:
// a 4-pixel sizing frame whose corner zones reach 18 pixels along each edge, a 19-pixel caption
// with the system-menu icon on the left and the close, maximise and minimise buttons (18 pixels
// each) on the right.
LRESULT expectedHit(int x, int y) {
    if (x < 0 || y < 0 || x >= 300 || y >= 200) return HTNOWHERE;
    if (y < 4) return x < 18 ? HTTOPLEFT : (x >= 282 ? HTTOPRIGHT : HTTOP);
    if (y >= 196) return x < 18 ? HTBOTTOMLEFT : (x >= 282 ? HTBOTTOMRIGHT : HTBOTTOM);
    if (x < 4) return y < 18 ? HTTOPLEFT : (y >= 182 ? HTBOTTOMLEFT : HTLEFT);
    if (x >= 296) return y < 18 ? HTTOPRIGHT : (y >= 182 ? HTBOTTOMRIGHT : HTRIGHT);
    if (y < 23) {
        if (x < 22) return HTSYSMENU;
        if (x >= 278) return HTCLOSE;
        if (x >= 260) return HTMAXBUTTON;
        if (x >= 242) return HTMINBUTTON;
        return HTCAPTION;
    }
    return HTCLIENT;
}

TEST_F(NonClient, EveryPixelOfACaptionedSizeableWindowHasItsHitCode) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW, Rect(100, 100, 400, 300));
    int mismatches = 0;
    for (int y = -2; y < 202; ++y) {
        for (int x = -2; x < 302; ++x) {
            const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(100 + x), static_cast<WORD>(100 + y)));
            if (hit != expectedHit(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "at " << x << "," << y << " got " << hit << " expected " << expectedHit(x, y);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(NonClient, ScrollBarsAndGrowBoxHaveTheirCodes) {
    HWND hwnd = spyClass.create(WS_POPUP | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL, Rect(0, 0, 100, 100));
    auto hit = [&](int x, int y) { return SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))); };
    EXPECT_EQ(hit(90, 40), HTVSCROLL);
    EXPECT_EQ(hit(40, 90), HTHSCROLL);
    EXPECT_EQ(hit(90, 90), HTGROWBOX);
    EXPECT_EQ(hit(40, 40), HTCLIENT);
}

TEST_F(NonClient, CustomHitCodeTravelsUnchangedToTheButtonMessage) {
    constexpr LRESULT customCode = 0x55;
    spyClass.setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_NCHITTEST) return customCode;
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(50, 50, 100, 100));
    InputInjector input;
    input.click(Point(60, 60));
    bool seen = false;
    for (const MessageRecord& r : log.records()) {
        if (r.hwnd == hwnd && r.message == WM_NCLBUTTONDOWN) {
            EXPECT_EQ(r.wParam, static_cast<WPARAM>(customCode));
            seen = true;
        }
        if (r.hwnd == hwnd && r.message == WM_SETCURSOR) {
            EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(r.lParam)), customCode);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(NonClient, CaptionDragMovesThroughWindowPosChangingEachStepWithTimersRunning) {
    int ticks = 0;
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_TIMER) {
            ++ticks;
            return 0;
        }
        if (message == WM_WINDOWPOSCHANGING) {
            // The handler keeps the window from going further right than x = 130.
            auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!(position->flags & SWP_NOMOVE)) position->x = std::min(position->x, 130);
            return 0;
        }
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 400, 300));
    SetTimer(hwnd, 1, 15, nullptr);
    pumpMessages();
    log.clear();

    int step = 0;
    win::ScopedModalIdleHandler script([&] {
        ++step;
        time.clock().advance(20);
        if (step <= 5) win::injectMouseMove(Point(200 + 10 * step, 110 + 5 * step));
        else win::injectMouseButton(win::MouseButton::Left, false, Point(250, 135));
        return true;
    });
    InputInjector input;
    input.press(Point(200, 110));

    RECT where;
    GetWindowRect(hwnd, &where);
    EXPECT_EQ(where, Rect(130, 125, 430, 325));
    const auto sequence = log.messagesAmong({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGING}, hwnd);
    ASSERT_FALSE(sequence.empty());
    EXPECT_EQ(sequence.front(), WM_ENTERSIZEMOVE);
    EXPECT_EQ(sequence.back(), WM_EXITSIZEMOVE);
    EXPECT_EQ(log.count(WM_MOVING, hwnd), 5);
    EXPECT_EQ(log.count(WM_WINDOWPOSCHANGING, hwnd), 5);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(NonClient, EdgeDragSizesThroughWmSizingWithinTheTrackingLimits) {
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_GETMINMAXINFO) {
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = Point(250, 150);
            return 0;
        }
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 400, 300));
    pumpMessages();
    log.clear();
    const std::vector<POINT> path{Point(420, 320), Point(300, 200)};
    std::size_t next = 0;
    win::ScopedModalIdleHandler script([&] {
        if (next < path.size()) win::injectMouseMove(path[next++]);
        else win::injectMouseButton(win::MouseButton::Left, false, path.back());
        return true;
    });
    InputInjector input;
    input.press(Point(399, 299));
    int sizing = 0;
    for (const MessageRecord& r : log.records()) {
        if (r.hwnd == hwnd && r.message == WM_SIZING) {
            EXPECT_EQ(r.wParam, WMSZ_BOTTOMRIGHT);
            ++sizing;
        }
    }
    EXPECT_EQ(sizing, 2);
    RECT where;
    GetWindowRect(hwnd, &where);
    EXPECT_EQ(where, Rect(100, 100, 350, 250));
}

TEST_F(NonClient, CloseButtonClosesWhenReleasedOverIt) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 400, 300));
    pumpMessages();
    win::ScopedModalIdleHandler script([&] {
        win::injectMouseButton(win::MouseButton::Left, false, Point(390, 110));
        return true;
    });
    InputInjector input;
    input.press(Point(390, 110));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(log.count(WM_CLOSE), 1);
}

TEST_F(NonClient, MaximiseUsesTheWorkAreaAndRestoreReturnsToTheNormalRectangle) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 400, 300));
    log.clear();
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(hwnd));
    RECT where;
    GetWindowRect(hwnd, &where);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(where, work.Inflate(4, 4));
    EXPECT_GE(log.count(WM_GETMINMAXINFO, hwnd), 1);
    bool maximizedSize = false;
    for (const MessageRecord& r : log.records())
        if (r.message == WM_SIZE && r.wParam == SIZE_MAXIMIZED) maximizedSize = true;
    EXPECT_TRUE(maximizedSize);

    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(hwnd)) << "a window minimised from maximised is restored to maximised";
    ShowWindow(hwnd, SW_RESTORE);
    GetWindowRect(hwnd, &where);
    EXPECT_EQ(where, Rect(100, 100, 400, 300));
    WINDOWPLACEMENT placement;
    GetWindowPlacement(hwnd, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}

// A click as a person makes it: the release comes while whatever loop the press started runs.
void clickThroughLoops(POINT point) {
    bool released = false;
    win::ScopedModalIdleHandler script([&] {
        if (released) return false;
        released = true;
        win::injectMouseButton(win::MouseButton::Left, false, point);
        return true;
    });
    InputInjector input;
    input.press(point);
    if (!released) input.release(point);
}

// Counts the pixels of a rectangle of the composed screen that have `color`.
int pixelsOf(const RECT& area, COLORREF color) {
    int count = 0;
    for (COLORREF pixel : captureScreen(area)) count += pixel == color;
    return count;
}

// A window that cannot be sized, as a single border with a minimise box and no maximise box
// makes it (the station's main window): the maximise box shows beside the minimise box, greyed,
// and neither it, a double click on the caption nor the system command maximises the window.
// Geometry by the classic metrics: a 3-pixel dialog frame, a 19-pixel caption whose last row is
// a line, and 18-pixel caption buttons from the right (close, maximise, minimise), each face 2
// pixels inside its cell with a 2-pixel raised edge; a glyph is drawn in the button text colour,
// or greyed as the 3-D shadow colour embossed on the highlight.
TEST_F(NonClient, AWindowWithoutSizingBorderOrMaximiseBoxIsNeverMaximised) {
    const RECT placed = Rect(100, 100, 400, 300);
    HWND hwnd = spyClass.create(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, placed);
    pumpMessages();
    const int row = 103 + 19 / 2;
    const POINT maxButton{370, row}, minButton{352, row}, caption{200, row};
    // Glyph areas: the cells [361, 379) and [343, 361), 103 to 121 high, less 4 pixels a side.
    const RECT maxGlyph = Rect(365, 107, 375, 117), minGlyph = Rect(347, 107, 357, 117);
    EXPECT_EQ(pixelsOf(maxGlyph, GetSysColor(COLOR_BTNTEXT)), 0) << "the maximise glyph is greyed";
    EXPECT_GT(pixelsOf(maxGlyph, GetSysColor(COLOR_3DSHADOW)), 0) << "the maximise glyph shows";
    EXPECT_GT(pixelsOf(minGlyph, GetSysColor(COLOR_BTNTEXT)), 0) << "the minimise glyph is not greyed";

    auto expectPlaced = [&](const char* what) {
        RECT where{};
        GetWindowRect(hwnd, &where);
        EXPECT_EQ(where, placed) << what;
        EXPECT_FALSE(IsZoomed(hwnd)) << what;
    };
    log.clear();
    clickThroughLoops(maxButton);
    expectPlaced("after a click on the maximise button");
    EXPECT_EQ(log.count(WM_SYSCOMMAND, hwnd), 0) << "a greyed button gives no command";
    clickThroughLoops(caption);
    clickThroughLoops(caption);
    EXPECT_GE(log.count(WM_NCLBUTTONDBLCLK, hwnd), 1);
    expectPlaced("after a double click on the caption");
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    expectPlaced("after SC_MAXIMIZE");
    EXPECT_EQ(pixelsOf(maxGlyph, GetSysColor(COLOR_BTNTEXT)), 0) << "still greyed";

    // The minimise box works, and the window comes back from it as it was.
    clickThroughLoops(minButton);
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    expectPlaced("restored");
}

// The same clicks maximise and restore a window with a sizing border and a maximise box.
TEST_F(NonClient, TheMaximiseButtonAndACaptionDoubleClickMaximiseAndRestoreASizeableWindow) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 400, 300));
    pumpMessages();
    // A 4-pixel sizing frame: the maximise cell is [360, 378), the caption 104 to 123 high.
    clickThroughLoops(POINT{369, 113});
    EXPECT_TRUE(IsZoomed(hwnd));
    RECT where{};
    GetWindowRect(hwnd, &where);
    // Maximised, the frame lies beyond the screen: the caption starts at the top, 0 to 19.
    const POINT caption{200, 9};
    clickThroughLoops(caption);
    clickThroughLoops(caption);
    EXPECT_FALSE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &where);
    EXPECT_EQ(where, Rect(100, 100, 400, 300));
}

// Where no window manager keeps minimised windows, the window system shows each as a bar along
// the bottom of the work area, 160 by 24, with its caption and buttons: the minimise button is
// drawn as restore there and restores, the close button closes, the greyed maximise button does
// nothing, and the rest of the bar is a caption, which a single click does not restore. The
// station's main window's style, with a 3-pixel frame and 18-pixel button cells from the right.
TEST_F(NonClient, AMinimisedBarsButtonsRestoreAndCloseAsDrawn) {
    win::ScopedPlatformSettings settings;
    settings->minimizedCaptionsShown = true;
    const RECT placed = Rect(100, 100, 400, 300);
    HWND hwnd = spyClass.create(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, placed);
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.Left, top = work.Bottom - 24, row = top + 3 + 19 / 2;
    const POINT closeButton{left + 148, row}, maxButton{left + 130, row}, minButton{left + 112, row},
        caption{left + 50, row}, bottomEdge{left + 50, top + 23};

    const auto minimise = [&] {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        pumpMessages();
        RECT bar{};
        GetWindowRect(hwnd, &bar);
        ASSERT_EQ(bar, Bounds(left, top, 160, 24));
    };
    minimise();
    // The restore glyph where the minimise glyph was: its two bars' top rows differ from the
    // minimise glyph's single bottom bar, so the glyph's upper half has text-coloured pixels.
    EXPECT_GT(pixelsOf(Rect(left + 107, top + 7, left + 117, top + 12), GetSysColor(COLOR_BTNTEXT)), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(minButton.X, minButton.Y)), HTMINBUTTON);
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(closeButton.X, closeButton.Y)), HTCLOSE);
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(bottomEdge.X, bottomEdge.Y)), HTCAPTION);

    log.clear();
    clickThroughLoops(maxButton);
    EXPECT_TRUE(IsIconic(hwnd)) << "the greyed maximise button";
    EXPECT_EQ(log.count(WM_SYSCOMMAND, hwnd), 0);
    clickThroughLoops(caption);
    EXPECT_TRUE(IsIconic(hwnd)) << "a single click on the caption";

    clickThroughLoops(minButton);
    EXPECT_FALSE(IsIconic(hwnd)) << "the restore glyph restores";
    RECT where{};
    GetWindowRect(hwnd, &where);
    EXPECT_EQ(where, placed);

    minimise();
    log.clear();
    clickThroughLoops(closeButton);
    EXPECT_EQ(log.count(WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(hwnd)) << "the close glyph closes";
}

} // namespace

namespace {

class ScrollBars : public DesktopFixture {
protected:
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(ScrollBars, PositionStaysWithinTheRangeLessThePage) {
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE | WS_VSCROLL, Rect(0, 0, 100, 200));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 500;
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &info, TRUE), 90);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0);
    ShowScrollBar(hwnd, SB_VERT, FALSE);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.Width(), 100);
}

TEST_F(ScrollBars, ClicksOnArrowsAndPagesSendScrollCodesThenEndScroll) {
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE | WS_VSCROLL, Rect(0, 0, 100, 200));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 99;
    info.nPage = 10;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    std::vector<WORD> codes;
    spyClass.setHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_VSCROLL) codes.push_back(LOWORD(wParam));
        return std::nullopt;
    });
    win::ScopedModalIdleHandler release([&] {
        win::injectMouseButton(win::MouseButton::Left, false, Point(90, 5));
        return true;
    });
    InputInjector input;
    input.press(Point(90, 5));       // the up arrow
    input.press(Point(90, 190));     // the down arrow
    input.press(Point(90, 150));     // below the thumb
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
}

} // namespace
