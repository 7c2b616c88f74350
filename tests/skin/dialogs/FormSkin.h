#pragma once
// The list skin with a plain-coloured section for each control kind a skinned form adapts, and
// the horizontal scroll-bar sections (each a plain colour in every state).

#include "tests/skin/dialogs/ListSkin.h"

namespace testskin {

constexpr TColor kComboColor = 0x00112233, kComboButtonColor = 0x00223344, kCheckBoxColor = 0x00334455;
constexpr TColor kTabColor = 0x00445577, kToolBarColor = 0x00556688, kStatusBarColor = 0x00667799;
constexpr TColor kSpeedButtonColor = 0x007788AA, kPageControlColor = 0x008899BB;
constexpr TColor kBarTrackBefore = 0x00701010, kBarTrackAfter = 0x00702020, kBarArrow = 0x00703030,
                 kBarThumb = 0x00704040;

class FormSkin : public ListSkin {
public:
    FormSkin() {
        TvSkinManager& m = *manager;
        auto plain = [&](const char* name, TColor colour) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 3;
            s.Color = s.Props[0].Color = s.HotColor = s.Props[1].Color = colour;
            m.SkinSections().push_back(s);
        };
        plain("COMBOBOX", kComboColor);
        plain("COMBOBTN", kComboButtonColor);
        // The section of pages and of scroll bar controls.
        plain("CHECKBOX", kCheckBoxColor);
        plain("PAGECONTROL", kPageControlColor);
        plain("TABTOP", kTabColor);
        plain("TOOLBAR", kToolBarColor);
        plain("STATUSBAR", kStatusBarColor);
        plain("SPEEDBUTTON", kSpeedButtonColor);
        plain("SCROLLBAR1H", kBarTrackBefore);
        plain("SCROLLBAR2H", kBarTrackAfter);
        plain("SCROLLBTNLEFT", kBarArrow);
        plain("SCROLLBTNRIGHT", kBarArrow);
        plain("SCROLLSLIDERH", kBarThumb);
        m.InitConstantIndexes();
    }
};

}  // namespace testskin
