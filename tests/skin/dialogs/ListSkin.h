#pragma once
// The dialog skin with what list views, trees and grids read: an "EDIT" section (two states,
// plain colours and font colours), a "COLHEADER" section (three states, plain colours) and the
// arrow glyphs of the scroll bar's top and bottom buttons.
//
// Arrow glyph pixel of image k (0 top, 1 bottom), frame f at (x, y) of its 8 x 6 frame:
// 0xFF000000 | (0xA0 + 4k + f) << 16 | y << 8 | x; every pixel opaque.

#include "tests/skin/dialogs/DialogSkin.h"

namespace testskin {

constexpr TColor kEditColor = 0x00F0E0D0, kEditHotColor = 0x00E0D0C0;
constexpr TColor kEditFontColor = 0x00102030, kEditHotFontColor = 0x00203040;
constexpr TColor kColumnColor = 0x00A0B0C0, kColumnHotColor = 0x00B0C0D0;
constexpr int kArrowWidth = 8, kArrowHeight = 6;

constexpr std::uint32_t arrowPixel(int image, int frame, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(0xA0 + 4 * image + frame) << 16) |
           (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

class ListSkin : public DialogSkin {
public:
    ListSkin() {
        TvSkinManager& m = *manager;
        TvGeneralData edit;
        edit.SectionName = "EDIT";
        edit.StateCount = 2;
        edit.Color = edit.Props[0].Color = kEditColor;
        edit.HotColor = edit.Props[1].Color = kEditHotColor;
        edit.FontColor = edit.Props[0].FontColor = kEditFontColor;
        edit.HotFontColor = edit.Props[1].FontColor = kEditHotFontColor;
        m.SkinSections().push_back(edit);
        TvGeneralData column;
        column.SectionName = "COLHEADER";
        column.StateCount = 3;
        column.Color = column.Props[0].Color = kColumnColor;
        column.HotColor = column.Props[1].Color = kColumnHotColor;
        m.SkinSections().push_back(column);
        for (const char* name : {"SCROLLBTNTOP", "SCROLLBTNBOTTOM"}) {
            TvGeneralData button;
            button.SectionName = name;
            button.StateCount = 3;
            m.SkinSections().push_back(button);
        }
        const char* names[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM"};
        for (int k = 0; k < 2; ++k) {
            auto picture = bmptest::solid(3 * kArrowWidth, 2 * kArrowHeight, 0xFF000000u);
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < kArrowHeight; ++y)
                    for (int x = 0; x < kArrowWidth; ++x)
                        bmptest::px(*picture, f * kArrowWidth + x, y) = arrowPixel(k, f, x, y);
            TvMaskData arrow;
            arrow.ImageBitmap = picture.release();
            arrow.SectionName = names[k];
            arrow.KeyName = "GLYPHMASK";
            arrow.SrcRect = TRect{0, 0, 3 * kArrowWidth, 2 * kArrowHeight};
            arrow.FrameCount = 3;
            arrow.MaskKind = 1;
            arrow.EntryType = itisaGlyph;
            arrow.OwnerManager = manager.get();
            m.SkinImages().push_back(arrow);
        }
        m.InitConstantIndexes();
    }
};

}  // namespace testskin
