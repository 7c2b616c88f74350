// Popup menus shown with TrackPopupMenu: what the owner window is told and in which order, where
// the menu window lies and what it shows, chosen with the mouse and with the keyboard.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;
using menu_tests::MenuScript;

namespace {

const std::set<UINT> popupLoopMessages{WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_INITMENU,   WM_INITMENUPOPUP,
                                       WM_UNINITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM, WM_MENUSELECT,
                                       WM_COMMAND, WM_SYSCOMMAND};

struct DrawRecord {
    UINT itemID = 0;
    UINT action = 0;
    UINT state = 0;
    RECT rect;
    std::string windowClass;
};

class PopupMenus : public DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        spy.setHandler([this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_MEASUREITEM) {
                auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                measure->itemWidth = 60;
                measure->itemHeight = 20;
                return TRUE;
            }
            if (message == WM_DRAWITEM) {
                const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                draws.push_back(DrawRecord{draw->itemID, draw->itemAction, draw->itemState, draw->rcItem,
                                           GetClassNameString(WindowFromDC(draw->hDC))});
                HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0));
                RECT r = draw->rcItem;
                FillRect(draw->hDC, &r, brush);
                DeleteObject(brush);
                return TRUE;
            }
            return std::nullopt;
        });
        owner = spy.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 500, 400));
        SetActiveWindow(owner);
        pumpMessages();
        log.clear();
    }

    // Three owner-drawn items, commands 101 to 103, each measured 60 x 20 by the owner.
    HMENU ownerDrawnMenu() {
        HMENU menu = CreatePopupMenu();
        for (UINT id : {101u, 102u, 103u}) AppendMenu(menu, MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(std::uintptr_t{id * 10}));
        return menu;
    }

    std::vector<UINT> sequence() const { return log.messagesAmong(popupLoopMessages, owner); }

    std::optional<MessageRecord> first(UINT message) const {
        for (const MessageRecord& r : log.records())
            if (r.hwnd == owner && r.message == message) return r;
        return std::nullopt;
    }

    win::ScopedPlatformSettings settings;
    MessageLog log;
    SpyWindowClass spy{log, "MenuOwner"};
    HWND owner = nullptr;
    std::vector<DrawRecord> draws;
};

// At (200, 150) the menu window's top-left corner is the point; its items begin 3 pixels inside
// (the frame), and an owner-drawn item is as wide as the owner asked plus the check mark's width
// less one: 60 + 13 - 1 = 72. Item n (from 0) thus lies at x 203..275, y 153 + 20n .. 173 + 20n.
constexpr POINT secondItemCentre{203 + 36, 153 + 20 + 10};

TEST_F(PopupMenus, ChosenWithTheMouseTellsTheOwnerInOrderAndPostsTheCommand) {
    HMENU menu = ownerDrawnMenu();
    MenuScript script({MenuScript::move(secondItemCentre), MenuScript::press(secondItemCentre),
                       MenuScript::release(secondItemCentre)});
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, 200, 150, 0, owner, nullptr));
    EXPECT_FALSE(script.overran());
    pumpMessages();  // the command is posted after the loop

    EXPECT_TRUE(sameMessages(sequence(), {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                          WM_MEASUREITEM, WM_MEASUREITEM, WM_MEASUREITEM,
                                          WM_DRAWITEM, WM_DRAWITEM, WM_DRAWITEM,
                                          WM_DRAWITEM, WM_MENUSELECT,
                                          WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND}));
    // WM_ENTERMENULOOP says TRUE for a popup shown by TrackPopupMenu.
    EXPECT_EQ(first(WM_ENTERMENULOOP)->wParam, WPARAM{TRUE});
    EXPECT_EQ(first(WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(menu));
    const MessageRecord select = *first(WM_MENUSELECT);
    EXPECT_EQ(LOWORD(select.wParam), 102);
    EXPECT_EQ(HIWORD(select.wParam), MF_HILITE | MF_OWNERDRAW | MF_MOUSESELECT);
    EXPECT_EQ(select.lParam, reinterpret_cast<LPARAM>(menu));
    const MessageRecord command = *first(WM_COMMAND);
    EXPECT_EQ(command.wParam, WPARAM{102});  // from a menu: notification code 0, no control
    EXPECT_EQ(command.lParam, 0);

    // Three items drawn whole in the menu window, then the second one selected.
    ASSERT_EQ(draws.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].action, ODA_DRAWENTIRE);
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].rect, Rect(0, 20 * i, 72, 20 * i + 20));
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].windowClass, "#32768");
    }
    EXPECT_EQ(draws[3].itemID, 102u);
    EXPECT_EQ(draws[3].action, ODA_SELECT);
    EXPECT_EQ(draws[3].state, ODS_SELECTED | ODS_NOACCEL);
    DestroyMenu(menu);
}

TEST_F(PopupMenus, ChosenWithTheKeyboardReturnsTheCommandWhenAsked) {
    HMENU menu = ownerDrawnMenu();
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_RETURN);
    MenuScript script(std::move(steps));
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 102);
    EXPECT_FALSE(script.overran());
    pumpMessages();

    // Down selects the first item, down again the second (the first is drawn unselected first),
    // Return chooses it; with TPM_RETURNCMD nothing is posted.
    EXPECT_TRUE(sameMessages(sequence(), {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                          WM_MEASUREITEM, WM_MEASUREITEM, WM_MEASUREITEM,
                                          WM_DRAWITEM, WM_DRAWITEM, WM_DRAWITEM,
                                          WM_DRAWITEM, WM_MENUSELECT,
                                          WM_DRAWITEM, WM_DRAWITEM, WM_MENUSELECT,
                                          WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP}));
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_EQ(draws[4].itemID, 101u);
    EXPECT_EQ(draws[4].state & ODS_SELECTED, 0u);
    EXPECT_EQ(draws[5].itemID, 102u);
    EXPECT_EQ(draws[5].state & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    DestroyMenu(menu);
}

TEST_F(PopupMenus, MenuWindowIsMadeWhereTheCreationHookSeesIt) {
    static std::vector<std::string> created;
    static std::vector<bool> classByAtom;
    created.clear();
    classByAtom.clear();
    HHOOK hook = SetWindowsHookEx(WH_CBT, [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_CREATEWND) {
            created.push_back(GetClassNameString(reinterpret_cast<HWND>(wParam)));
            const auto* cbt = reinterpret_cast<const CBT_CREATEWND*>(lParam);
            classByAtom.push_back(cbt->lpcs->lpszClass == MAKEINTATOM(0x8000));
        }
        return 0;
    }, nullptr, GetCurrentThreadId());
    HMENU menu = ownerDrawnMenu();
    RECT window{}, client{};
    POINT clientOrigin{0, 0};
    MenuScript script({[&] {
        HWND popup = FindWindow("#32768", nullptr);
        ASSERT_NE(popup, nullptr);
        GetWindowRect(popup, &window);
        GetClientRect(popup, &client);
        ClientToScreen(popup, &clientOrigin);
        win::injectKey(VK_ESCAPE, true);
    }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 0);
    UnhookWindowsHookEx(hook);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], "#32768");
    EXPECT_TRUE(classByAtom[0]);
    // Three items of 72 x 20 inside a 3-pixel frame: 78 x 66.
    EXPECT_EQ(window, Rect(200, 150, 278, 216));
    EXPECT_EQ(client, Rect(0, 0, 72, 60));
    EXPECT_EQ(clientOrigin, Point(203, 153));
    EXPECT_EQ(FindWindow("#32768", nullptr), nullptr);  // gone with the loop
    DestroyMenu(menu);
}

TEST_F(PopupMenus, PressOutsideDismissesWithoutACommand) {
    HMENU menu = ownerDrawnMenu();
    MenuScript script({MenuScript::press(Point(450, 350)), MenuScript::release(Point(450, 350))});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 0);
    pumpMessages();
    EXPECT_EQ(log.count(WM_COMMAND, owner), 0);
    EXPECT_EQ(log.count(WM_EXITMENULOOP, owner), 1);
    DestroyMenu(menu);
}

TEST_F(PopupMenus, DisabledItemIsSelectedButNeverChosen) {
    HMENU menu = ownerDrawnMenu();
    EnableMenuItem(menu, 102, MF_BYCOMMAND | MF_GRAYED);
    MenuScript script({MenuScript::move(secondItemCentre), MenuScript::press(secondItemCentre),
                       MenuScript::release(secondItemCentre), [] { win::injectKey(VK_ESCAPE, true); }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 0);
    EXPECT_EQ(script.done(), 4u);  // the release did not end the loop; Escape did
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[3].state, ODS_SELECTED | ODS_GRAYED | ODS_NOACCEL);  // MF_GRAYED alone
    DestroyMenu(menu);
}

TEST_F(PopupMenus, RightButtonChoosesOnlyWithTpmRightButton) {
    struct Case {
        UINT flags;
        UINT expected;
    };
    for (const Case& c : {Case{TPM_RETURNCMD, 0}, Case{TPM_RETURNCMD | TPM_RIGHTBUTTON, 102}}) {
        HMENU menu = ownerDrawnMenu();
        MenuScript script({MenuScript::move(secondItemCentre), MenuScript::press(secondItemCentre, win::MouseButton::Right),
                           MenuScript::release(secondItemCentre, win::MouseButton::Right),
                           [] { win::injectKey(VK_ESCAPE, true); }});
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, c.flags, 200, 150, 0, owner, nullptr)), c.expected)
            << "flags " << c.flags;
        DestroyMenu(menu);
    }
}

TEST_F(PopupMenus, MenuThatWouldLeaveTheScreenOpensOnTheOtherSideOfThePoint) {
    // The screen is 1280 x 1024; the menu window is 78 x 66.
    struct Case {
        POINT at;
        UINT flags;
        RECT expected;
    };
    const Case cases[] = {
        {Point(1250, 1000), 0, Rect(1172, 934, 1250, 1000)},
        {Point(600, 500), TPM_RIGHTALIGN | TPM_BOTTOMALIGN, Rect(522, 434, 600, 500)},
        {Point(600, 500), TPM_CENTERALIGN | TPM_VCENTERALIGN, Rect(561, 467, 639, 533)},
    };
    for (const Case& c : cases) {
        HMENU menu = ownerDrawnMenu();
        RECT window{};
        MenuScript script({[&] {
            GetWindowRect(FindWindow("#32768", nullptr), &window);
            win::injectKey(VK_ESCAPE, true);
        }});
        TrackPopupMenu(menu, c.flags | TPM_RETURNCMD, c.at.X, c.at.Y, 0, owner, nullptr);
        EXPECT_EQ(window, c.expected) << c.at.X << "," << c.at.Y;
        DestroyMenu(menu);
    }
}

TEST_F(PopupMenus, SubmenuOpensBesideItsItemAndItsItemIsChosen) {
    HMENU inner = CreatePopupMenu();
    AppendMenu(inner, MF_OWNERDRAW, 201, nullptr);
    AppendMenu(inner, MF_OWNERDRAW, 202, nullptr);
    HMENU menu = ownerDrawnMenu();
    InsertMenu(menu, 1, MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW, reinterpret_cast<UINT_PTR>(inner), nullptr);
    // The submenu's window overlaps the parent's right frame (x 278 - 3 = 275) and its first item
    // is level with the parent's item: y 173 - 3 = 170. Its second item's centre: (275 + 3 + 36,
    // 170 + 3 + 20 + 10).
    const POINT innerSecond{314, 203};
    RECT innerWindow{};
    MenuScript script({MenuScript::move(secondItemCentre),
                       [&] { GetWindowRect(FindWindow("#32768", nullptr), &innerWindow); },
                       MenuScript::move(innerSecond), MenuScript::press(innerSecond), MenuScript::release(innerSecond)});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 202);
    EXPECT_EQ(innerWindow, Rect(275, 170, 353, 216));
    std::vector<std::pair<WPARAM, LPARAM>> inits;
    for (const MessageRecord& r : log.records())
        if (r.hwnd == owner && r.message == WM_INITMENUPOPUP) inits.emplace_back(r.wParam, r.lParam);
    ASSERT_EQ(inits.size(), 2u);
    // The submenu is told its place in its parent: position 1.
    EXPECT_EQ(inits[1], std::make_pair(reinterpret_cast<WPARAM>(inner), LPARAM{1}));
    EXPECT_EQ(log.count(WM_UNINITMENUPOPUP, owner), 2);
    // The item that opens the submenu is named by its position in WM_MENUSELECT.
    bool submenuItemSelected = false;
    for (const MessageRecord& r : log.records())
        if (r.hwnd == owner && r.message == WM_MENUSELECT && r.lParam == reinterpret_cast<LPARAM>(menu) && LOWORD(r.wParam) == 1)
            submenuItemSelected = (HIWORD(r.wParam) & MF_POPUP) != 0;
    EXPECT_TRUE(submenuItemSelected);
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(inner));  // destroyed with its parent
}

TEST_F(PopupMenus, MnemonicChoosesTheItemItNames) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "&Open");
    AppendMenu(menu, MF_STRING, 2, "&Save");
    AppendMenu(menu, MF_STRING, 3, "E&xit");
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, 'X');
    MenuScript script(std::move(steps));
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 3);
    DestroyMenu(menu);
}

TEST_F(PopupMenus, OwnerAnswersWmMenuCharForItemsWithoutText) {
    spy.setHandler([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) return TRUE;
        if (message == WM_MENUCHAR && LOWORD(wParam) == 'q') return static_cast<LRESULT>(MAKELONG(2, static_cast<WORD>(MNC_EXECUTE)));
        return std::nullopt;
    });
    HMENU menu = ownerDrawnMenu();
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, 'Q');
    MenuScript script(std::move(steps));
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr), 103);
    const auto charMessage = first(WM_MENUCHAR);
    ASSERT_TRUE(charMessage.has_value());
    EXPECT_EQ(HIWORD(charMessage->wParam), MF_POPUP);
    EXPECT_EQ(charMessage->lParam, reinterpret_cast<LPARAM>(menu));
    DestroyMenu(menu);
}

// The classic face of text items with the fixed-metric test font (11 pixels high, 5 pixels per
// character, ink in columns 1 to 3 of each cell and in the 8 rows above the baseline):
// - a text item is SM_CYMENU = 19 pixels high; its text is centred: top (19 - 11) / 2 = 4,
//   baseline 4 + 9 = 13, ink rows 5 to 12;
// - the text starts after the check mark's cell: 2 + 13 + 4 = 19;
// - the column is 19 + the widest text (5 characters: 25) + the arrow column 17 = 61 wide;
// - a separator is 19 / 2 = 9 pixels high, its etched line at row 9 / 2 - 1 = 3 (shadow)
//   and 4 (highlight), from x 1 to the width less 1.
TEST_F(PopupMenus, ClassicFaceOfTextItemsSeparatorAndSelection) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "Open");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, 2, "Close");
    std::vector<COLORREF> pixels;
    std::vector<POINT> points;
    // Client origin (203, 153); item 0 at y 0..19, the separator at 19..28, item 2 at 28..47.
    const POINT c{203, 153};
    points = {
        Point(c.X + 20, c.Y + 6),    // ink of "O" (cell 19..24, ink columns 20..22)
        Point(c.X + 19, c.Y + 6),    // the cell's blank first column
        Point(c.X + 20, c.Y + 4),    // above the ink
        Point(c.X + 30, c.Y + 19 + 3),  // separator: shadow line
        Point(c.X + 30, c.Y + 19 + 4),  // separator: highlight line
        Point(c.X + 5, c.Y + 28 + 2),   // selected item 2: highlight colour
        Point(c.X + 20, c.Y + 28 + 6),  // its text: highlight text colour
        Point(200, 150),                 // frame, outer light edge
        Point(201, 151),                 // frame, inner highlight edge
        Point(202, 152),                 // frame face
        Point(c.X + 61 + 2, c.Y + 47 + 2),  // frame, outer dark shadow (bottom-right corner)
    };
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_UP);  // the last item
    steps.push_back([&] {
        for (POINT p : points) pixels.push_back(screenPixel(p));
        win::injectKey(VK_ESCAPE, true);
    });
    MenuScript script(std::move(steps));
    TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr);
    ASSERT_EQ(pixels.size(), points.size());
    const COLORREF face = RGB(212, 208, 200), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    const COLORREF shadow = RGB(128, 128, 128), highlight = RGB(10, 36, 106), darkShadow = RGB(64, 64, 64);
    const std::vector<COLORREF> expected{black, face, face, shadow, white, highlight, white, face, white, face, darkShadow};
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(pixels[i], expected[i]) << "point " << i << " at " << points[i].X << "," << points[i].Y;
    DestroyMenu(menu);
}

TEST_F(PopupMenus, SecondLoopOnTheSameThreadIsRefused) {
    HMENU menu = ownerDrawnMenu();
    BOOL nested = TRUE;
    MenuScript script({[&] {
        nested = TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        win::injectKey(VK_ESCAPE, true);
    }});
    TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner, nullptr);
    EXPECT_EQ(nested, FALSE);
    DestroyMenu(menu);
}

} // namespace
