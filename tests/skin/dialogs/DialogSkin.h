#pragma once
// The form frame skin with what skinned dialogs and adapted controls read besides: the global
// section's font colour, a "DIALOG" section (one state, a plain colour, the form's border picture
// as its border image) and a "DIALOGTITLE" section (two states, plain colours).
//
// Dialog border pixel at (x, y) of the 20 x 20 frame: 0xFF000000 | 0x60 << 16 | y << 8 | x, with
// the same see-through 2 x 2 corners (top left, bottom right) as the form's.

#include "tests/skin/support/TestSkin.h"

namespace testskin {

constexpr TColor kGlobalFontColor = 0x00306090;
constexpr TColor kDialogColor = 0x00507090;
constexpr TColor kDialogTitleColor = 0x00204060, kDialogTitleHotColor = 0x00608040;
constexpr TColor kDialogTitleFontColor = 0x00000080, kDialogTitleHotFontColor = 0x00F0F0F0;

// A 0xAARRGGBB picture pixel, or a TColor, as the COLORREF a DC reads.
inline COLORREF rgbOf(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
inline COLORREF rgbOf(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

constexpr std::uint32_t dialogBorderPixel(int x, int y) {
    return 0xFF600000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

class DialogSkin : public FrameSkin {
public:
    DialogSkin() {
        TvSkinManager& m = *manager;
        TvGeneralData& global = m.SkinSections()[GlobalSection];
        global.FontColor = global.Props[0].FontColor = kGlobalFontColor;

        TvGeneralData dialog;
        dialog.SectionName = "DIALOG";
        dialog.StateCount = 1;
        dialog.Color = dialog.Props[0].Color = dialog.HotColor = dialog.Props[1].Color = kDialogColor;
        m.SkinSections().push_back(dialog);
        TvGeneralData title;
        title.SectionName = "DIALOGTITLE";
        title.StateCount = 2;
        title.Color = title.Props[0].Color = kDialogTitleColor;
        title.HotColor = title.Props[1].Color = kDialogTitleHotColor;
        title.FontColor = title.Props[0].FontColor = kDialogTitleFontColor;
        title.HotFontColor = title.Props[1].FontColor = kDialogTitleHotFontColor;
        m.SkinSections().push_back(title);

        auto border = bmptest::solid(kFormFrame, kFormFrame, 0);
        for (int y = 0; y < kFormFrame; ++y)
            for (int x = 0; x < kFormFrame; ++x) {
                const bool cut = (x < 2 && y < 2) || (x >= kFormFrame - 2 && y >= kFormFrame - 2);
                bmptest::px(*border, x, y) = cut ? 0x00FF00FFu : dialogBorderPixel(x, y);
            }
        TvMaskData frame;
        frame.ImageBitmap = border.release();
        frame.SectionName = "DIALOG";
        frame.KeyName = "BORDERSMASK";
        frame.SrcRect = TRect{0, 0, kFormFrame, kFormFrame};
        frame.FrameCount = 1;
        frame.OwnerManager = manager.get();
        frame.LeftBorder = frame.TopBorder = frame.RightBorder = frame.BottomBorder = kFormBorder;
        m.SkinImages().push_back(frame);
        m.InitConstantIndexes();
    }
};

}  // namespace testskin
