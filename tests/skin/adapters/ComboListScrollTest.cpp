// The skinned scroll bar of a dropped combo list under a person's mouse: a drop-down list combo
// box of the class library with twenty items, adapted with its list, on the edit skin.
//
// By hand: the list shows eight rows of twenty (the combo box's DropDownCount), so its last page
// begins at item 12; its bar is the 17 pixels (SM_CXVSCROLL) inside the list's 1-pixel right
// border, an arrow of 17 pixels at each end.

#include <string>

#include <gtest/gtest.h>

#include "skin/adapters/vnComboWnd.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

namespace editskin {
namespace {

class ComboListScroll : public EditFixture {
protected:
    TvnComboBoxWnd* adapter = nullptr;
    std::unique_ptr<TvCommonData> data;
    TComboBox* combo = nullptr;
    testing_support::InputInjector input;

    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        EditFixture::TearDown();
    }
    void SetUp() override {
        EditFixture::SetUp();
        combo = place<TComboBox>(TRect{10, 10, 160, 31});
        combo->SetStyle(csDropDownList);
        for (int i = 0; i < 20; ++i) combo->Items()->Add("item " + std::to_string(i));
        combo->SetItemIndex(3);
        data = std::make_unique<TvCommonData>(combo);
        data->HostControl = combo;
        data->SetSkinSection("COMBOBOX");
        data->UpdateIndexes();
        adapter = new TvnComboBoxWnd(combo->Handle(), data.get(), skin.manager.get(), "COMBOBOX");
        combo->Invalidate();
        testing_support::pumpMessages();
    }
    // Drops the list with a click on the combo box's button; the list's window.
    HWND drop() {
        input.click(POINT{10 + 139, 10 + combo->Height() / 2});
        return adapter->FDropListHandle;
    }
    static RECT windowRect(HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }
    static int topIndex(HWND list) { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); }
};

TEST_F(ComboListScroll, TheListsSkinnedBarScrollsItWithoutClosingIt) {
    const HWND list = drop();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(adapter->FListAdapter, nullptr);
    ASSERT_TRUE(IsWindowVisible(list));
    ASSERT_EQ(GetCapture(), list) << "a dropped list holds the mouse";
    const RECT r = windowRect(list);
    const int barX = r.Right - 1 - 17 / 2;
    const POINT downArrow{barX, r.Bottom - 1 - 17 / 2};
    ASSERT_EQ(testing_support::screenPixel(downArrow) & 0x00FFFFFFu, static_cast<COLORREF>(testskin::kArrowBottom))
        << "the skinned bar's lower arrow";
    EXPECT_EQ(topIndex(list), 0);

    // A click on the lower arrow scrolls a line; the list stays open and keeps the mouse.
    input.click(downArrow);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(topIndex(list), 1);

    // The thumb, just below the upper arrow, dragged far below the bar: the last page.
    const POINT thumb{barX, r.Top + 1 + 17 + 3};
    input.press(thumb);
    input.moveTo(POINT{barX, thumb.Y + 40});
    EXPECT_GT(topIndex(list), 1) << "the list follows the thumb";
    input.moveTo(POINT{barX, r.Bottom + 200});
    input.release(POINT{barX, r.Bottom + 200});
    EXPECT_EQ(topIndex(list), 12);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(combo->ItemIndex(), 3) << "scrolling chose nothing";

    // A click outside the list still closes it without a choice.
    input.click(POINT{250, 150});
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_NE(GetCapture(), list);
    EXPECT_EQ(combo->ItemIndex(), 3);
}

// Released over the list's rows, a press of its bar reaches the list once and chooses nothing:
// the list stays open, and a click on a row then chooses that row. (The list's own window takes
// a second release as nothing, its tracking being over: the releases that reach it are counted
// below the adapter.)
TEST_F(ComboListScroll, ABarPressReleasedOverTheRowsLeavesTheListOpen) {
    testing_support::MessageLog log;
    const testing_support::MessageSpy belowTheAdapter(combo->ListHandle(), log);
    const HWND list = drop();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list, combo->ListHandle());
    const RECT r = windowRect(list);
    const int barX = r.Right - 1 - 17 / 2;
    input.press(POINT{barX, r.Bottom - 1 - 17 / 2});
    const POINT row{r.Left + 20, r.Top + 1 + 8};
    input.moveTo(row);
    log.clear();
    input.release(row);
    EXPECT_EQ(log.count(WM_LBUTTONUP, list), 1) << "the release reaches the list once";
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(topIndex(list), 1);
    // The first row shown is item 1.
    input.click(row);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(combo->ItemIndex(), 1);
}

// A simple combo box's list is always shown and holds no mouse of its own: its bar's press
// released over the rows reaches the list once, as the release that ends the bar's tracking.
TEST_F(ComboListScroll, ASimpleListsBarPressReleasedOverTheRowsReachesTheListOnce) {
    auto* simple = place<TComboBox>(TRect{170, 40, 290, 61});
    simple->SetStyle(csSimple);
    simple->SetHeight(120);
    for (int i = 0; i < 20; ++i) simple->Items()->Add("item " + std::to_string(i));
    testing_support::MessageLog log;
    const HWND list = simple->ListHandle();
    ASSERT_NE(list, nullptr);
    const testing_support::MessageSpy belowTheAdapter(list, log);
    TvCommonData simpleData(simple);
    simpleData.HostControl = simple;
    simpleData.SetSkinSection("COMBOBOX");
    simpleData.UpdateIndexes();
    std::unique_ptr<TvnComboBoxWnd> simpleAdapter(
        new TvnComboBoxWnd(simple->Handle(), &simpleData, skin.manager.get(), "COMBOBOX"));
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    testing_support::pumpMessages();
    ASSERT_NE(simpleAdapter->FListAdapter, nullptr);
    const RECT r = windowRect(list);
    const POINT downArrow{r.Right - 1 - 17 / 2, r.Bottom - 1 - 17 / 2};
    input.press(downArrow);
    const POINT row{r.Left + 20, r.Top + 1 + 8};
    input.moveTo(row);
    log.clear();
    input.release(row);
    EXPECT_EQ(log.count(WM_LBUTTONUP, list), 1) << "the release reaches the list once";
    EXPECT_EQ(topIndex(list), 1) << "the press was the bar's";
    EXPECT_NE(GetCapture(), list);
}

}  // namespace
}  // namespace editskin
