#pragma once
// The frame test skin with what the form tests add: extended borders with a known shadow, and
// the sections of skinned menus.
//
// Extended borders (numbers the border-window tests use, with the system's sizing frame 4 and
// caption 19 and a form at (100, 100), 300 x 200):
//   skin border width 6, title height 24, shadow inset 2; shadow margins 8 on every side;
//   the shadow template: 33 x 33 pixels of black at alpha 64 (premultiplied 0x40000000), without
//   an "EXBORDER" image, so its corners are (33 - 1) / 2 = 16 and its bands the shadow margins.
//   DiffBorder = 6 - 4 = 2; DiffTitle = 24 - 19 - 4 = 1;
//   form image: 300 + 2 * 2 + 8 + 8 = 320 wide, 200 + 2 + 1 + 8 + 8 = 219 high;
//   border window offset: x = 6 + 8 - 4 = 10, y = 8 + 24 - 4 - 19 = 9: at (90, 91);
//   client origin in the image: (6 + 8, 24 + 8) = (14, 32), on the screen (104, 123).

#include "tests/skin/support/TestSkin.h"

namespace formtest {

constexpr int kSkinBorder = 6, kSkinTitle = 24, kShadowInset = 2, kShadow = 8, kTemplateSize = 33;
constexpr std::uint32_t kShadowPixel = 0x40000000u;
// The close button's hot and pressed frames are solid colours, far from its normal frame.
constexpr std::uint32_t kCloseHotPixel = 0xFF00C000u, kClosePressedPixel = 0xFF0000C0u;

// Extended borders with the numbers above on a skin whose indexes are made (making them again
// takes the library's own shadow).
inline void EnableExtendedBorders(TvSkinManager& m) {
    m.SetExtendedBordersValue(true);
    m.SkinData()->BorderWidth = kSkinBorder;
    m.SkinData()->TitleHeight = kSkinTitle;
    m.SkinData()->FormOffset = kShadowInset;
    m.FormShadowSize = TRect{kShadow, kShadow, kShadow, kShadow};
    for (TBitmap* shadow : {m.ShadowTemplateActive(), m.ShadowTemplateInactive()}) {
        shadow->SetPixelFormat(pf32bit);
        shadow->SetSize(kTemplateSize, kTemplateSize);
        for (int y = 0; y < kTemplateSize; ++y)
            for (int x = 0; x < kTemplateSize; ++x) bmptest::px(*shadow, x, y) = kShadowPixel;
    }
}

class FormsSkin : public testskin::FrameSkin {
public:
    explicit FormsSkin(bool extendedBorders = false) {
        TvSkinManager& m = *manager;
        // The menu sections of the engine's menu skin, for skinned menus on forms.
        auto section = [](const char* name, TColor normal, TColor hot, TColor font, TColor hotFont) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 2;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FontColor = s.Props[0].FontColor = font;
            s.HotFontColor = s.Props[1].FontColor = hotFont;
            return s;
        };
        m.SkinSections().push_back(section("MAINMENU", testskin::kMenuColor, testskin::kMenuColor, 0, 0));
        m.SkinSections().push_back(section("MENUITEM", testskin::kMenuItemColor, testskin::kMenuItemHotColor,
                                           testskin::kMenuItemFontColor, testskin::kMenuItemHotFontColor));
        m.SkinSections().push_back(section("MENULINE", kMenuLineColor, kMenuLineColor, 0, 0));
        m.InitConstantIndexes();
        if (extendedBorders) enableExtendedBorders();
        const int close = m.GetMaskIndex("GLOBALINFO", "BICONCLOSE");
        TBitmap* picture = m.SkinImages()[static_cast<std::size_t>(close)].ImageBitmap;
        for (int y = 0; y < testskin::kButtonHeight; ++y)
            for (int x = 0; x < testskin::kButtonWidth; ++x) {
                bmptest::px(*picture, testskin::kButtonWidth + x, y) = kCloseHotPixel;
                bmptest::px(*picture, 2 * testskin::kButtonWidth + x, y) = kClosePressedPixel;
            }
    }

    void enableExtendedBorders() { EnableExtendedBorders(*manager); }

    static constexpr TColor kMenuLineColor = 0x00306090;
};

}  // namespace formtest
