// The menu functions on menus that are not shown: items added, read, changed and removed.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/Windows.h"

namespace {

// Calls the menu functions directly on handles, with no window and no message loop, and checks
// their return values and the state they leave behind. Before each test the fixture builds one
// menu of four items: command 101, a separator, the greyed and checked 102, and a submenu holding
// 201. The tests name items by these positions and commands, so a change to the set-up shifts the
// expected numbers. Menus that a test creates and does not leave attached to the fixture's menu
// are destroyed by that test.
class MenuApi : public ::testing::Test {
protected:
    void SetUp() override {
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 201, "Inner");
        AppendMenu(menu, MF_STRING, 101, "&Open\tCtrl+O");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING | MF_GRAYED | MF_CHECKED, 102, "Gone");
        // With MF_POPUP the id argument carries the submenu's handle, and the submenu now belongs
        // to the parent.
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    }
    // Destroying the parent also destroys an attached submenu, so sub needs no call of its own.
    void TearDown() override { DestroyMenu(menu); }
    HMENU menu = nullptr;
    HMENU sub = nullptr;
};

TEST_F(MenuApi, StateAndIdOfEachItem) {
    struct Case {
        UINT position;
        UINT state;
        UINT id;
    };
    // A submenu item tells MF_POPUP and its submenu's item count in the high byte, and no
    // command (-1).
    const Case cases[] = {
        {0, MF_ENABLED, 101},
        {1, MF_SEPARATOR, 0},
        {2, MF_GRAYED | MF_CHECKED, 102},
        {3, MF_POPUP | (1u << 8), static_cast<UINT>(-1)},
    };
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    for (const Case& c : cases) {
        EXPECT_EQ(GetMenuState(menu, c.position, MF_BYPOSITION), c.state) << "position " << c.position;
        EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(c.position)), c.id) << "position " << c.position;
    }
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Positions count from 0, so 4 is one past the last item.
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
}

TEST_F(MenuApi, CommandsAreFoundInSubmenusToo) {
    // Command 201 exists only in the submenu, so finding it through the parent shows that the
    // search by command descends.
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 201, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // Reading through the submenu's own handle shows that the call on the parent changed the item
    // itself.
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), MF_GRAYED);
}

TEST_F(MenuApi, EnableAndCheckTellThePreviousState) {
    // The order matters: each call returns what the one before it left, so 102 goes from greyed to
    // enabled to disabled.
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));
}

TEST_F(MenuApi, StringsAreCopiedWithinTheBufferAndMeasuredWithout) {
    char text[32];
    // The ampersand and the tab count, the terminator does not: 5 + 1 + 6 = 12.
    EXPECT_EQ(GetMenuString(menu, 101, text, sizeof text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(text, "&Open\tCtrl+O");
    char small[4];
    // Four bytes hold three characters and the terminator.
    EXPECT_EQ(GetMenuString(menu, 101, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "&Op");
    EXPECT_EQ(GetMenuString(menu, 101, nullptr, 0, MF_BYCOMMAND), 12);
    EXPECT_EQ(GetMenuString(menu, 1, text, sizeof text, MF_BYPOSITION), 0);  // a separator
    EXPECT_EQ(GetMenuString(menu, 999, text, sizeof text, MF_BYCOMMAND), 0);
}

TEST_F(MenuApi, ItemInfoRoundTrip) {
    MENUITEMINFO in;
    in.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
    in.fType = MFT_OWNERDRAW | MFT_RADIOCHECK | MFT_MENUBREAK;
    in.fState = MFS_CHECKED | MFS_DEFAULT;
    in.wID = 150;
    char caption[] = "Owner";
    in.dwTypeData = caption;
    in.dwItemData = 0x1234;
    // TRUE makes 1 a position, so the new item goes in before the separator.
    ASSERT_TRUE(InsertMenuItem(menu, 1, TRUE, &in));
    EXPECT_EQ(GetMenuItemCount(menu), 5);

    MENUITEMINFO out;
    char buffer[16] = {};
    out.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_SUBMENU;
    out.dwTypeData = buffer;
    // The field goes in as the room in the buffer and comes back as the text's length, 5 for
    // "Owner".
    out.cch = sizeof buffer - 1;
    ASSERT_TRUE(GetMenuItemInfo(menu, 150, FALSE, &out));
    EXPECT_EQ(out.fType, MFT_OWNERDRAW | MFT_RADIOCHECK | MFT_MENUBREAK);
    EXPECT_EQ(out.fState, MFS_CHECKED | MFS_DEFAULT);
    EXPECT_EQ(out.wID, 150u);
    EXPECT_EQ(out.dwItemData, ULONG_PTR{0x1234});
    EXPECT_EQ(out.hSubMenu, nullptr);
    EXPECT_STREQ(buffer, "Owner");
    EXPECT_EQ(out.cch, 5u);
    // The separator that followed position 0 is now at position 2.
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), MF_SEPARATOR);

    // The state is replaced as a whole, so the checked and default flags go. The type is not in
    // the mask, so the owner-draw and menu-break bits stay.
    MENUITEMINFO change;
    change.fMask = MIIM_SUBMENU | MIIM_STATE;
    change.hSubMenu = nullptr;
    change.fState = MFS_GRAYED;
    ASSERT_TRUE(SetMenuItemInfo(menu, 1, TRUE, &change));
    // MFS_GRAYED is MF_GRAYED and MF_DISABLED together (3).
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_GRAYED | MF_DISABLED | MF_OWNERDRAW | MF_MENUBREAK);
}

TEST_F(MenuApi, DeleteDestroysTheSubmenuRemoveKeepsIt) {
    HMENU second = CreatePopupMenu();
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(second), "Second");
    // The fixture's items fill positions 0 to 3, so the appended one is at 4.
    ASSERT_TRUE(RemoveMenu(menu, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(second));
    ASSERT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    // Five items less the removed and the deleted one leave three.
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_FALSE(DeleteMenu(menu, 999, MF_BYCOMMAND));
    // Removal detached this menu from its parent, so TearDown would not reach it.
    DestroyMenu(second);
}

TEST_F(MenuApi, RadioCheckMarksOneItemOfARange) {
    HMENU radios = CreatePopupMenu();
    // All three start checked, so the test can see that 1 and 3 lose their marks.
    for (UINT id = 1; id <= 3; ++id) AppendMenu(radios, MF_STRING | MF_CHECKED, id, "r");
    ASSERT_TRUE(CheckMenuRadioItem(radios, 1, 3, 2, MF_BYCOMMAND));
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfo(radios, 2, FALSE, &info);
    EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
    EXPECT_EQ(info.fState & MFS_CHECKED, MFS_CHECKED);
    EXPECT_EQ(GetMenuState(radios, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(radios, 3, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(radios);
}

TEST_F(MenuApi, DefaultItemIsOnePerMenu) {
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    ASSERT_TRUE(SetMenuDefaultItem(menu, 101, FALSE));
    // TRUE makes 2 a position, which is command 102; the default moves there from 101.
    ASSERT_TRUE(SetMenuDefaultItem(menu, 2, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 102u);
    EXPECT_EQ(GetMenuState(menu, 101, MF_BYCOMMAND) & MF_DEFAULT, 0u);
}

TEST_F(MenuApi, InvalidHandlesFail) {
    HMENU gone = CreateMenu();
    DestroyMenu(gone);
    EXPECT_FALSE(IsMenu(gone));
    // An empty menu would give 0, so -1 marks the failure.
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_FALSE(AppendMenu(gone, MF_STRING, 1, "x"));
    EXPECT_FALSE(DestroyMenu(gone));
    EXPECT_FALSE(GetMenuItemRect(nullptr, menu, 0, nullptr));
}

} // namespace
