// Edits, list boxes and combo boxes inside a standard dialog that the dialog hook skins: the
// run-time provider's class table gives each the edit or combo box adapter of its class.

#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/controls/ComboBoxEx.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/skin/support/DialogItems.h"

namespace editskin {
namespace {

class DialogChildren : public EditFixture {
protected:
    HWND dialog = nullptr;

    void SetUp() override {
        EditFixture::SetUp();
        InitCommonControls();
        skin.manager->InstallHook();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        skin.manager->UnInstallHook();
        ClearMnuArray();
        EditFixture::TearDown();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
};

TEST_F(DialogChildren, EachChildTakesTheAdapterOfItsClass) {
    using testskin::DialogItem;
    DialogItemTemplate hiddenEdit = DialogItem("edit", 0, TRect{10, 40, 110, 61}, 2);
    hiddenEdit.style &= ~WS_VISIBLE;
    // Edits of dialogs get a plain frame of the skin's border colour around the window colour.
    constexpr TColor kDialogBorder = 0x00123456;
    skin.manager->SkinData()->BorderColor = kDialogBorder;
    dialog = testskin::ShowDialog(TRect{50, 50, 350, 290},
                                  {DialogItem("edit", WS_BORDER, TRect{10, 10, 110, 31}, 1), hiddenEdit,
                                   DialogItem("combobox", CBS_DROPDOWNLIST, TRect{120, 10, 220, 31}, 3),
                                   DialogItem("listbox", 0, TRect{10, 70, 110, 150}, 4),
                                   DialogItem("combobox", CBS_SIMPLE, TRect{120, 70, 220, 150}, 5),
                                   DialogItem(controls::WC_COMBOBOXEX, CBS_DROPDOWNLIST, TRect{120, 160, 220, 181}, 6)});
    ASSERT_NE(FindFormInList(dialog), nullptr) << "the hook skinned the dialog";

    struct Case {
        const char* what;
        HWND window;
        bool comboAdapter;  // else the edit adapter
        const char* section;
    };
    COMBOBOXINFO info;
    ASSERT_TRUE(GetComboBoxInfo(item(5), &info));
    const Case cases[] = {
        {"edit", item(1), false, "EDIT"},
        {"list box", item(4), false, "EDIT"},
        {"drop-down list", item(3), true, "COMBOBOX"},
        {"simple combo box", item(5), true, "COMBOBOX"},
        {"extended combo box", item(6), true, "COMBOBOX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TvnMainWnd* adapter = Ac_GetAdapterFromHwnd(c.window);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(dynamic_cast<TvnComboBoxWnd*>(adapter) != nullptr, c.comboAdapter);
        ASSERT_NE(dynamic_cast<TvnEditWnd*>(adapter), nullptr) << "the combo box adapter is an edit adapter too";
        EXPECT_EQ(adapter->FSkinData->SkinSection, c.section);
        EXPECT_TRUE(adapter->FDialogMode);
    }
    // The simple combo box's own list, adapted by the table as a list of a combo box, is taken
    // over by the combo box's list adapter once it first asks for its colours.
    EXPECT_NE(dynamic_cast<TvnComboListWnd*>(Ac_GetAdapterFromHwnd(info.hwndList)), nullptr);
    // A hidden edit keeps the system's look.
    EXPECT_EQ(Ac_GetAdapterFromHwnd(item(2)), nullptr);
    // The visible edit (100 x 21) is framed in the border colour on every edge.
    struct Pixel {
        int x, y;
    };
    for (const Pixel p : {Pixel{0, 0}, Pixel{50, 0}, Pixel{99, 20}, Pixel{0, 10}})
        EXPECT_EQ(testing_support::windowPixel(item(1), POINT{p.x, p.y}) & 0x00FFFFFFu,
                  static_cast<COLORREF>(kDialogBorder))
            << p.x << "," << p.y;
}

}  // namespace
}  // namespace editskin
