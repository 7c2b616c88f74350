// The menu bar in a window's non-client area: its lines and items, opened with Alt, F10, a
// mnemonic or the mouse; and the system menu on the caption's icon and on Alt+Space.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;
using menu_tests::MenuScript;

namespace {

const std::set<UINT> barLoopMessages{WM_SYSKEYDOWN, WM_SYSKEYUP,   WM_SYSCOMMAND,      WM_ENTERMENULOOP,
                                     WM_EXITMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,  WM_UNINITMENUPOPUP,
                                     WM_MENUSELECT, WM_COMMAND};

// The geometry of a WS_OVERLAPPEDWINDOW at (100, 100): a 4-pixel sizing frame and a 19-pixel
// caption put the menu bar's top-left corner at (104, 123). With the fixed-metric test font
// (5 pixels per character) a bar item is its text's width plus 6 pixels on either side, and a
// line of the bar is SM_CYMENU - 1 = 18 pixels high; the bar ends with one more line of pixels.
constexpr POINT barOrigin{104, 123};

class MenuBar : public DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        bar = CreateMenu();
        file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 11, "&New");
        AppendMenu(file, MF_STRING, 12, "&Open");
        edit = CreatePopupMenu();
        AppendMenu(edit, MF_STRING, 21, "&Copy");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        AppendMenu(bar, MF_STRING, 31, "&Help");
    }

    HWND makeWindow(RECT bounds) {
        HWND hwnd = CreateWindowEx(0, spy.name(), "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, bounds.Left, bounds.Top,
                                   bounds.Width(), bounds.Height(), nullptr, bar, nullptr, nullptr);
        SetActiveWindow(hwnd);
        pumpMessages();
        log.clear();
        return hwnd;
    }

    std::optional<MessageRecord> first(HWND hwnd, UINT message) const {
        for (const MessageRecord& r : log.records())
            if (r.hwnd == hwnd && r.message == message) return r;
        return std::nullopt;
    }

    win::ScopedPlatformSettings settings;
    MessageLog log;
    SpyWindowClass spy{log, "BarOwner"};
    HMENU bar = nullptr;
    HMENU file = nullptr;
    HMENU edit = nullptr;
};

TEST_F(MenuBar, ItemsLieInOneLineAndTheClientAreaStartsBelowIt) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    struct Case {
        UINT position;
        RECT expected;
    };
    // "File", "Edit" and "Help": 4 characters, 20 + 12 = 32 pixels each.
    for (const Case& c : {Case{0, Rect(104, 123, 136, 141)}, Case{1, Rect(136, 123, 168, 141)}, Case{2, Rect(168, 123, 200, 141)}}) {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(hwnd, bar, c.position, &r));
        EXPECT_EQ(r, c.expected) << "item " << c.position;
    }
    // One line: 18 + 1 = 19 pixels of bar; the client area starts at 123 + 19 = 142.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin, Point(104, 142));
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(150, 130)), HTMENU);
    EXPECT_EQ(GetMenu(hwnd), bar);
}

TEST_F(MenuBar, ItemsThatDoNotFitWrapIntoASecondLine) {
    // 88 pixels wide: 80 inside the frame, room for two items of 32 in a line.
    HWND hwnd = makeWindow(Rect(100, 100, 188, 300));
    RECT third;
    ASSERT_TRUE(GetMenuItemRect(hwnd, bar, 2, &third));
    EXPECT_EQ(third, Rect(104, 141, 136, 159));
    // Two lines: 2 x 18 + 1 = 37; the client area starts at 123 + 37 = 160.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.Y, 160);
    // The count of lines as a skinned frame works it out: (client top - first item's bottom)
    // div (SM_CYMENU - 2) + 1 = (160 - 141) div 17 + 1 = 2.
    RECT firstItem;
    GetMenuItemRect(hwnd, bar, 0, &firstItem);
    EXPECT_EQ((origin.Y - firstItem.Bottom) / (GetSystemMetrics(SM_CYMENU) - 2) + 1, 2);
    // Widening the window brings the three items back into one line.
    SetWindowPos(hwnd, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    origin = POINT{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.Y, 142);
}

TEST_F(MenuBar, AltAloneOpensTheBarOnItsFirstItemAndReturnChoosesThroughThePopup) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    std::vector<COLORREF> resting, dropped;
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        // Resting on "File", raised, with its mnemonic underlined: the text starts at
        // (32 - 20) / 2 = 6, its top at (18 - 11) / 2 = 3, baseline 12, underline one row below.
        resting = {screenPixel(barOrigin), screenPixel(Point(barOrigin.X + 31, barOrigin.Y + 17)),
                   screenPixel(Point(barOrigin.X + 7, barOrigin.Y + 5)), screenPixel(Point(barOrigin.X + 7, barOrigin.Y + 13))};
    });
    MenuScript::key(steps, VK_DOWN);
    steps.push_back([&] {
        // Dropped: sunk, and the text one pixel down and right.
        dropped = {screenPixel(barOrigin), screenPixel(Point(barOrigin.X + 31, barOrigin.Y + 17)),
                   screenPixel(Point(barOrigin.X + 8, barOrigin.Y + 6)), screenPixel(Point(barOrigin.X + 7, barOrigin.Y + 5))};
    });
    MenuScript::key(steps, VK_RETURN);
    MenuScript script(std::move(steps));
    InputInjector input;
    input.key(VK_MENU);
    pumpMessages();
    EXPECT_FALSE(script.overran());

    EXPECT_TRUE(sameMessages(log.messagesAmong(barLoopMessages, hwnd),
                             {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCOMMAND, WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT,
                              WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP,
                              WM_COMMAND}));
    EXPECT_EQ(first(hwnd, WM_SYSCOMMAND)->wParam, SC_KEYMENU);
    EXPECT_EQ(first(hwnd, WM_ENTERMENULOOP)->wParam, WPARAM{FALSE});
    EXPECT_EQ(first(hwnd, WM_INITMENU)->wParam, reinterpret_cast<WPARAM>(bar));
    const MessageRecord barSelect = *first(hwnd, WM_MENUSELECT);
    EXPECT_EQ(barSelect.wParam, MAKEWPARAM(0, MF_HILITE | MF_POPUP));
    EXPECT_EQ(barSelect.lParam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(first(hwnd, WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(file));
    EXPECT_EQ(first(hwnd, WM_COMMAND)->wParam, WPARAM{11});

    const COLORREF face = RGB(212, 208, 200), white = RGB(255, 255, 255), shadow = RGB(128, 128, 128), black = RGB(0, 0, 0);
    EXPECT_EQ(resting, (std::vector<COLORREF>{white, shadow, black, black}));
    EXPECT_EQ(dropped, (std::vector<COLORREF>{shadow, white, black, face}));
}

TEST_F(MenuBar, F10AndEscapeOpenAndLeaveTheBar) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    InputInjector input;
    input.key(VK_F10);
    EXPECT_FALSE(script.overran());
    EXPECT_EQ(log.count(WM_ENTERMENULOOP, hwnd), 1);
    EXPECT_EQ(log.count(WM_EXITMENULOOP, hwnd), 1);
    EXPECT_EQ(log.count(WM_INITMENUPOPUP, hwnd), 0);
    pumpMessages();
    EXPECT_EQ(log.count(WM_COMMAND, hwnd), 0);
}

TEST_F(MenuBar, AltWithAMnemonicDropsThatItemsPopup) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_RETURN);  // the popup's first item is selected already
    MenuScript script(std::move(steps));
    InputInjector input;
    input.keyDown(VK_MENU);
    input.key('E');
    input.keyUp(VK_MENU);
    pumpMessages();
    EXPECT_EQ(first(hwnd, WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(edit));
    EXPECT_EQ(first(hwnd, WM_COMMAND)->wParam, WPARAM{21});
    // The Alt key's release after the mnemonic does not open the bar again.
    EXPECT_EQ(log.count(WM_ENTERMENULOOP, hwnd), 1);
}

TEST_F(MenuBar, ArrowsMoveAlongTheBarWithThePopupDown) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_DOWN);   // File's popup
    MenuScript::key(steps, VK_RIGHT);  // Edit's popup, its first item selected
    MenuScript::key(steps, VK_RETURN);
    MenuScript script(std::move(steps));
    InputInjector input;
    input.key(VK_MENU);
    pumpMessages();
    std::vector<WPARAM> popups;
    for (const MessageRecord& r : log.records())
        if (r.hwnd == hwnd && r.message == WM_INITMENUPOPUP) popups.push_back(r.wParam);
    EXPECT_EQ(popups, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(file), reinterpret_cast<WPARAM>(edit)}));
    EXPECT_EQ(first(hwnd, WM_COMMAND)->wParam, WPARAM{21});
}

TEST_F(MenuBar, ClickOnAnItemDropsItsPopupBelowItAndAClickThereChooses) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    // Edit's popup opens below its item: window at (136, 141); its second... only item "Copy" at
    // client (139, 144), 19 pixels high.
    const POINT copy{150, 150};
    RECT popup{};
    MenuScript script({[&] { GetWindowRect(FindWindow("#32768", nullptr), &popup); }, MenuScript::move(copy),
                       MenuScript::press(copy), MenuScript::release(copy)});
    InputInjector input;
    input.press(Point(150, 130));
    pumpMessages();
    EXPECT_EQ(popup.TopLeft(), Point(136, 141));
    EXPECT_EQ(first(hwnd, WM_COMMAND)->wParam, WPARAM{21});
    EXPECT_EQ(first(hwnd, WM_SYSCOMMAND)->wParam, SC_MOUSEMENU + HTMENU);
    input.release(Point(150, 130));
}

TEST_F(MenuBar, OwnerDrawnBarItemsAreMeasuredAndDrawnOnTheWindow) {
    std::vector<RECT> drawn;
    std::vector<std::string> classes;
    spy.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measure->itemWidth = 50;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(draw->rcItem);
            classes.push_back(GetClassNameString(WindowFromDC(draw->hDC)));
            return TRUE;
        }
        return std::nullopt;
    });
    for (UINT i = 0; i < 3; ++i) ModifyMenu(bar, i, MF_BYPOSITION | MF_OWNERDRAW | (i < 2 ? MF_POPUP : 0),
                                            i == 0 ? reinterpret_cast<UINT_PTR>(file) : i == 1 ? reinterpret_cast<UINT_PTR>(edit) : 31,
                                            nullptr);
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    drawn.clear();
    classes.clear();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // Drawn in window coordinates: the bar begins 4 pixels in and 23 down; 50 pixels per item.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], Rect(4, 23, 54, 41));
    EXPECT_EQ(drawn[2], Rect(104, 23, 154, 41));
    EXPECT_EQ(classes[0], "BarOwner");
}

TEST_F(MenuBar, SystemMenuHoldsTheStandardCommandsInTheirStates) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    HMENU system = GetSystemMenu(hwnd, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), system);
    struct Case {
        UINT command;
        const char* text;
    };
    const Case cases[] = {{SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"}, {SC_SIZE, "&Size"}, {SC_MINIMIZE, "Mi&nimize"},
                          {SC_MAXIMIZE, "Ma&ximize"}, {SC_CLOSE, "&Close\tAlt+F4"}};
    for (const Case& c : cases) {
        char text[64];
        EXPECT_GT(GetMenuString(system, c.command, text, sizeof text, MF_BYCOMMAND), 0);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(GetMenuItemCount(system), 7);  // with the separator before Close
    EXPECT_EQ(GetMenuItemID(system, 5), 0u);
    // Reverting drops the window's copy; the next call makes a fresh one.
    EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(system));
}

TEST_F(MenuBar, AltSpaceOpensTheSystemMenuAndItsCloseClosesTheWindow) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    RECT popup{};
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { GetWindowRect(FindWindow("#32768", nullptr), &popup); });
    MenuScript::key(steps, 'C');
    MenuScript script(std::move(steps));
    InputInjector input;
    input.keyDown(VK_MENU);
    input.key(VK_SPACE);
    input.keyUp(VK_MENU);
    pumpMessages();
    // Below the caption's icon: x 104, y 104 + 19.
    EXPECT_EQ(popup.TopLeft(), Point(104, 123));
    const auto init = first(hwnd, WM_INITMENUPOPUP);
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(HIWORD(init->lParam), TRUE);  // a system menu
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MenuBar, SystemMenuStatesFollowTheWindowWhenItDrops) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    ShowWindow(hwnd, SW_MAXIMIZE);
    pumpMessages();
    HMENU system = GetSystemMenu(hwnd, FALSE);
    UINT moveState = 0, restoreState = 0, maximizeState = 0;
    MenuScript script({[&] {
        moveState = GetMenuState(system, SC_MOVE, MF_BYCOMMAND);
        restoreState = GetMenuState(system, SC_RESTORE, MF_BYCOMMAND);
        maximizeState = GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND);
        win::injectKey(VK_ESCAPE, true);
    }});
    SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    EXPECT_EQ(moveState & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(restoreState & MF_GRAYED, 0u);
    EXPECT_EQ(maximizeState & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(restoreState & MF_DEFAULT, MF_DEFAULT);
}

TEST_F(MenuBar, ClickOnTheCaptionIconDropsTheSystemMenu) {
    HWND hwnd = makeWindow(Rect(100, 100, 500, 400));
    MenuScript script({[] { win::injectKey(VK_ESCAPE, true); }});
    InputInjector input;
    input.press(Point(110, 112));
    EXPECT_EQ(first(hwnd, WM_SYSCOMMAND)->wParam, SC_MOUSEMENU + HTSYSMENU);
    EXPECT_EQ(log.count(WM_ENTERMENULOOP, hwnd), 1);
    input.release(Point(110, 112));
}

} // namespace
