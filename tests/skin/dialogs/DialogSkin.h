#pragma once
// The form frame skin with what skinned dialogs and adapted controls read besides: the global
// section's font colour.

#include "tests/skin/support/TestSkin.h"

namespace testskin {

constexpr TColor kGlobalFontColor = 0x00306090;

class DialogSkin : public FrameSkin {
public:
    DialogSkin() {
        TvGeneralData& global = manager->SkinSections()[GlobalSection];
        global.FontColor = global.Props[0].FontColor = kGlobalFontColor;
        manager->InitConstantIndexes();
    }
};

}  // namespace testskin
