#pragma once
// The form test skin with what the title bar and MDI tests add: sections for title-bar buttons and
// tabs (solid colours per state), an MDI client area and skinned scroll bars.

#include "tests/skin/forms/FormsTestSkin.h"

namespace titlebartest {

// Title-bar button section "TB_BTN" (three states) and tab section "TB_TAB" (two states).
constexpr TColor kItemColor = 0x00205080, kItemHotColor = 0x002090F0;
constexpr TColor kItemFontColor = 0x00FFFFFF, kItemHotFontColor = 0x00000000;
constexpr TColor kTabColor = 0x00603010, kTabHotColor = 0x00A06030;
constexpr TColor kMdiAreaColor = 0x00707850;

class TitleBarSkin : public formtest::FormsSkin {
public:
    explicit TitleBarSkin(bool extendedBorders = false) : FormsSkin(extendedBorders) {
        TvSkinManager& m = *manager;
        auto section = [](const char* name, TColor normal, TColor hot, int states) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = states;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FontColor = s.Props[0].FontColor = kItemFontColor;
            s.HotFontColor = s.Props[1].FontColor = kItemHotFontColor;
            return s;
        };
        m.SkinSections().push_back(section("TB_BTN", kItemColor, kItemHotColor, 3));
        m.SkinSections().push_back(section("TB_TAB", kTabColor, kTabHotColor, 2));
        m.SkinSections().push_back(section("MDIAREA", kMdiAreaColor, kMdiAreaColor, 1));
        testskin::AddScrollBarSections(m);
        // The index cache was made anew: the border numbers go back in.
        if (extendedBorders) enableExtendedBorders();
    }
};

}  // namespace titlebartest
