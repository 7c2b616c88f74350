// Multiple-document windows: the client window makes, activates, arranges, maximises and
// restores its children, lists them in the frame's window menu, and a maximised child's caption
// buttons move into the frame's menu bar.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

// The frame is a WS_OVERLAPPEDWINDOW at (100, 100), 400 x 300, with a one-line menu bar: its
// client area is 400 - 2 x 4 = 392 wide and 300 - 4 - 19 - 19 - 4 = 254 high. The MDI client
// fills it with a 2-pixel client edge, leaving 388 x 250 for the children.
constexpr int clientWidth = 388;
constexpr int clientHeight = 250;

class Mdi : public DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        frameClass.setHandler([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            return DefFrameProc(hwnd, client, message, wParam, lParam);
        });
        childClass.setHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            return DefMDIChildProc(hwnd, message, wParam, lParam);
        });
        bar = CreateMenu();
        windowMenu = CreatePopupMenu();
        AppendMenu(windowMenu, MF_STRING, 50, "&Cascade");
        AppendMenu(bar, MF_STRING, 40, "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Window");
        frame = CreateWindowEx(0, frameClass.name(), "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100, 400,
                               300, nullptr, bar, nullptr, nullptr);
        CLIENTCREATESTRUCT create;
        create.hWindowMenu = windowMenu;
        create.idFirstChild = 100;
        RECT area;
        GetClientRect(frame, &area);
        client = CreateWindowEx(WS_EX_CLIENTEDGE, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                area.Width(), area.Height(), frame, nullptr, nullptr, &create);
        SetActiveWindow(frame);
        pumpMessages();
    }

    HWND createChild(const char* title, DWORD style = WS_VISIBLE) {
        MDICREATESTRUCT create;
        create.szClass = childClass.name();
        create.szTitle = title;
        create.style = style;
        const HWND child = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
        pumpMessages();
        return child;
    }

    RECT placeInClient(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        POINT origin{0, 0};
        ClientToScreen(client, &origin);
        return r.Offset(-origin.X, -origin.Y);
    }

    HWND active(BOOL* maximized = nullptr) {
        return reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }

    std::string itemText(HMENU menu, UINT position) {
        char text[64] = {};
        GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }

    win::ScopedPlatformSettings settings;
    MessageLog log;
    SpyWindowClass frameClass{log, "MdiFrame"};
    SpyWindowClass childClass{log, "MdiChild"};
    HMENU bar = nullptr;
    HMENU windowMenu = nullptr;
    HWND frame = nullptr;
    HWND client = nullptr;
};

TEST_F(Mdi, NewChildrenCascadeFromTheCornerAndAreListedInTheWindowMenu) {
    const HWND first = createChild("Doc1");
    const HWND second = createChild("Doc2");
    // Three quarters of the client area (388 x 3 / 4 = 291, 250 x 3 / 4 = 187), one caption and
    // sizing frame (19 + 4 = 23) further down and right for each child.
    EXPECT_EQ(placeInClient(first), Rect(0, 0, 291, 187));
    EXPECT_EQ(placeInClient(second), Rect(23, 23, 314, 210));
    EXPECT_EQ(active(), second);
    EXPECT_EQ(GetDlgCtrlID(first), 100u);
    EXPECT_EQ(GetDlgCtrlID(second), 101u);
    ASSERT_EQ(GetMenuItemCount(windowMenu), 4);
    EXPECT_EQ(GetMenuState(windowMenu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(itemText(windowMenu, 2), "&1 Doc1");
    EXPECT_EQ(itemText(windowMenu, 3), "&2 Doc2");
    EXPECT_EQ(GetMenuState(windowMenu, 101, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(windowMenu, 100, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(Mdi, ActivationTellsBothChildrenInOrder) {
    const HWND first = createChild("Doc1");
    const HWND second = createChild("Doc2");
    log.clear();
    SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    const std::set<UINT> wanted{WM_NCACTIVATE, WM_MDIACTIVATE};
    EXPECT_TRUE(sameMessages(log.messagesAmong(wanted, second), {WM_NCACTIVATE, WM_MDIACTIVATE}));
    EXPECT_TRUE(sameMessages(log.messagesAmong(wanted, first), {WM_NCACTIVATE, WM_MDIACTIVATE}));
    for (const MessageRecord& r : log.records()) {
        if (r.message != WM_MDIACTIVATE) continue;
        // Each is told which child lost and which gained the activation.
        EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(second));
        EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(first));
    }
    EXPECT_EQ(active(), first);
    EXPECT_EQ(GetWindow(client, GW_CHILD), first);  // brought to the front
    // The window menu's entry activates its child as well.
    SendMessage(frame, WM_COMMAND, 101, 0);
    EXPECT_EQ(active(), second);
}

TEST_F(Mdi, MaximisedChildsButtonsMoveToTheFramesMenuBar) {
    createChild("Doc1");
    const HWND second = createChild("Doc2");
    log.clear();
    SendMessage(second, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pumpMessages();

    BOOL maximized = FALSE;
    EXPECT_EQ(active(&maximized), second);
    EXPECT_TRUE(maximized);
    // The child's client area covers the MDI client's: its 4-pixel frame and 19-pixel caption
    // lie outside.
    EXPECT_EQ(placeInClient(second), Rect(-4, -23, clientWidth + 4, clientHeight + 4));
    const std::set<UINT> sizing{WM_SYSCOMMAND, WM_SIZE};
    EXPECT_TRUE(sameMessages(log.messagesAmong(sizing, second), {WM_SYSCOMMAND, WM_SIZE}));
    for (const MessageRecord& r : log.records())
        if (r.hwnd == second && r.message == WM_SIZE) {
            EXPECT_EQ(r.wParam, SIZE_MAXIMIZED);
            EXPECT_EQ(r.lParam, MAKELPARAM(clientWidth, clientHeight));
        }

    // The bar: the child's system menu first, then File and Window, then the child's minimise,
    // restore and close buttons at the bar's right end (18 pixels each).
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(second, FALSE));
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & (MF_BITMAP | MF_POPUP), static_cast<UINT>(MF_BITMAP | MF_POPUP));
    const UINT buttons[] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetMenuItemID(bar, 3 + i), buttons[i]);
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(frame, bar, static_cast<UINT>(3 + i), &r));
        // The bar spans x 104 to 496 on the screen.
        EXPECT_EQ(r, Rect(496 - 18 * (3 - i), 123, 496 - 18 * (2 - i), 141)) << "button " << i;
    }
    RECT icon;
    GetMenuItemRect(frame, bar, 0, &icon);
    EXPECT_EQ(icon, Rect(104, 123, 122, 141));
    EXPECT_EQ(GetWindowTextString(frame), "Frame - [Doc2]");

    // Its restore button gives the child back its place and the frame its menu and title. The
    // press opens the menu bar's loop, in which the release chooses the button.
    const POINT restore{496 - 18 - 9, 132};
    {
        menu_tests::MenuScript script({menu_tests::MenuScript::release(restore)});
        InputInjector input;
        input.press(restore);
        EXPECT_FALSE(script.overran());
    }
    pumpMessages();
    EXPECT_FALSE(IsZoomed(second));
    EXPECT_EQ(placeInClient(second), Rect(23, 23, 314, 210));
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetWindowTextString(frame), "Frame");
}

TEST_F(Mdi, ChildMadeWhileAnotherIsMaximisedTakesTheMaximisedState) {
    const HWND first = createChild("Doc1");
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(first), 0);
    const HWND second = createChild("Doc2");
    EXPECT_TRUE(IsZoomed(second));
    EXPECT_FALSE(IsZoomed(first));
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(second, FALSE));
    EXPECT_EQ(GetMenuItemCount(bar), 6);  // one set of buttons
    EXPECT_EQ(GetWindowTextString(frame), "Frame - [Doc2]");
}

TEST_F(Mdi, ClosingTheActiveChildActivatesTheNextAndRenumbersTheRest) {
    const HWND first = createChild("Doc1");
    const HWND second = createChild("Doc2");
    const HWND third = createChild("Doc3");
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(third), 0);
    SendMessage(third, WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(third));
    EXPECT_EQ(active(), second);
    EXPECT_TRUE(IsZoomed(second) == FALSE);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first), 0);
    EXPECT_EQ(GetDlgCtrlID(second), 100u);
    EXPECT_EQ(itemText(windowMenu, 2), "&1 Doc2");
    EXPECT_EQ(GetMenuItemCount(windowMenu), 3);
}

TEST_F(Mdi, TileAndCascadeArrangeTheChildren) {
    const HWND a = createChild("A");
    const HWND b = createChild("B");
    const HWND c = createChild("C");  // active, in front: then B, then A
    struct Case {
        UINT message;
        WPARAM how;
        RECT expected[3];  // for C, B, A
    };
    // Tiling 3: ceil(sqrt 3) = 2 groups, the first with 1 window, the second with 2.
    // Cascading: the back window at the corner, each further one 23 pixels on, all 291 x 187.
    const Case cases[] = {
        {WM_MDITILE, MDITILE_VERTICAL, {Rect(0, 0, 194, 250), Rect(194, 0, 388, 125), Rect(194, 125, 388, 250)}},
        {WM_MDITILE, MDITILE_HORIZONTAL, {Rect(0, 0, 388, 125), Rect(0, 125, 194, 250), Rect(194, 125, 388, 250)}},
        {WM_MDICASCADE, 0, {Rect(46, 46, 337, 233), Rect(23, 23, 314, 210), Rect(0, 0, 291, 187)}},
    };
    for (const Case& t : cases) {
        SendMessage(client, t.message, t.how, 0);
        EXPECT_EQ(placeInClient(c), t.expected[0]) << t.message << "/" << t.how;
        EXPECT_EQ(placeInClient(b), t.expected[1]) << t.message << "/" << t.how;
        EXPECT_EQ(placeInClient(a), t.expected[2]) << t.message << "/" << t.how;
    }
}

TEST_F(Mdi, ChildReachingOutsideGivesTheClientScrollBars) {
    const HWND child = createChild("Doc1");
    EXPECT_EQ(GetWindowLongPtr(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    SetWindowPos(child, nullptr, 300, 10, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
    const LONG_PTR style = GetWindowLongPtr(client, GWL_STYLE);
    EXPECT_EQ(style & WS_HSCROLL, static_cast<LONG_PTR>(WS_HSCROLL));
    EXPECT_EQ(style & WS_VSCROLL, 0);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &info));
    // The child reaches x = 500: the range covers 0 to 499, a page is the client's width.
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 499);
    EXPECT_EQ(info.nPage, static_cast<UINT>(clientWidth));
}

TEST_F(Mdi, NextCyclesThroughTheChildren) {
    const HWND a = createChild("A");
    const HWND b = createChild("B");
    createChild("C");
    // Front to back: C, B, A. "Next" activates the child behind the active one and sends the
    // active one to the back: B, A, C; then A, C, B. "Previous" takes the back one: B.
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), b);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), a);
    SendMessage(client, WM_MDINEXT, 0, 1);
    EXPECT_EQ(active(), b);
}

} // namespace
