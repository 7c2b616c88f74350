// The skin-selection entries of a form's skinned system menu: one radio item per skin, a new
// column at every twentieth, the current skin checked; choosing one selects its name without
// accelerators and without what follows the internal mark.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Forms.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vSysMenu.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"

namespace formtest {
namespace {

class SkinSelectionMenu : public FormSkinning {
protected:
    void SetUp() override {
        FormSkinning::SetUp();
        showWith(std::make_unique<FormsSkin>());
    }
    TvSkinManager* manager() const { return skin->manager.get(); }
    TvSystemMenu* menu() const { return provider->SkinSysMenu(); }
    // Stored skins named "Skin00" to "Skin<count - 1>", in sorted order.
    void storeSkins(int count) {
        for (int i = 0; i < count; ++i) {
            TvStoredSkin* stored = manager()->InternalSkins()->Add();
            stored->Name = String(i < 10 ? "Skin0" : "Skin") + IntToStr(i);
        }
    }
};

TEST_F(SkinSelectionMenu, SkinsAreListedTwentyToAColumnWithTheCurrentOneChecked) {
    storeSkins(25);
    manager()->SetActiveValue(false);
    manager()->SetSkinName("Skin07");
    manager()->SetActiveValue(true);
    const int before = menu()->Items()->Count();
    menu()->MakeSkinItems();
    TMenuItem* items = menu()->Items();
    ASSERT_EQ(items->Count(), before + 2);
    TMenuItem* root = items->Items(0);
    EXPECT_EQ(root->Name(), "SkinSelectItem");
    EXPECT_EQ(root->Caption(), vns_AvailSkins);
    EXPECT_TRUE(items->Items(1)->IsLine());
    ASSERT_EQ(root->Count(), 25);
    for (int i = 0; i < 25; ++i) {
        TMenuItem* item = root->Items(i);
        EXPECT_EQ(item->Name(), "SkinSelectItem" + IntToStr(i)) << i;
        EXPECT_EQ(item->Caption(), String(i < 10 ? "Skin0" : "Skin") + IntToStr(i)) << i;
        EXPECT_TRUE(item->RadioItem()) << i;
        EXPECT_EQ(item->Checked(), i == 7) << i;
        // A new column at the twentieth name (index 20) only.
        EXPECT_EQ(item->Break() == mbBreak, i == 20) << i;
    }
}

TEST_F(SkinSelectionMenu, ChoosingASkinSelectsItsNameWithoutAcceleratorsOrWhatFollowsTheInternalMark) {
    struct Case {
        std::string caption, selected;
    } cases[] = {
        {"Blue&Sky", "BlueSky"},
        {"&&Amber", "Amber"},
        {"Stone (internal)", "Stone (internal)"},
        {"Stone (internal) 2", "Stone (internal)"},
    };
    // An inactive manager only takes the name.
    manager()->SetActiveValue(false);
    for (const Case& c : cases) {
        TMenuItem item(nullptr);
        item.SetCaption(c.caption);
        menu()->SkinSelect(&item);
        EXPECT_EQ(manager()->SkinName(), c.selected) << c.caption;
    }
    manager()->SetActiveValue(true);
}

}  // namespace
}  // namespace formtest
