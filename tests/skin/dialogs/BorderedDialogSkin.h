#pragma once
// The dialog skin with extended borders, and a help button image.
//
// Numbers the tests use, with a DS_MODALFRAME dialog (frame SM_CXDLGFRAME = 3, caption
// SM_CYCAPTION = 19) of W x H window pixels:
//   the extended borders of the form tests (FormsTestSkin.h): skin border width 6, title height
//   24, shadow inset 2, shadow margins 8 on every side; the shadow template: 33 x 33 pixels of
//   black at alpha 64, without an "EXBORDER" image, so its corners are (33 - 1) / 2 = 16 and its
//   bands the shadow margins;
//   DiffBorder = 6 - 3 = 3; DiffTitle = 24 - 19 - 3 = 2;
//   border window: W + 2 * 3 + 8 + 8 = W + 22 wide, H + 3 + 2 + 8 + 8 = H + 21 high, at the
//   dialog's window position less (6 + 8 - 3, 8 + 24 - 3 - 19) = (11, 10);
//   the frame inside it: (8, 8, W + 14, H + 13); the caption band: rows 8 to 8 + 24 = 32;
//   the client's origin in it: (11 + 3, 10 + 22) = (14, 32);
//   the caption buttons (16 x 14, the skin has no small set): their right edge at
//   (W + 22) - 8 - 6 = W + 8, their top (24 - 14) / 2 + 8 = 13; close first, then help.

#include "tests/skin/dialogs/DialogSkin.h"
#include "tests/skin/forms/FormsTestSkin.h"

namespace testskin {

// The border window's place relative to the dialog window, and its extra size.
constexpr int kBorderDX = 11, kBorderDY = 10, kBorderExtraW = 22, kBorderExtraH = 21;

class BorderedDialogSkin : public DialogSkin {
public:
    BorderedDialogSkin() {
        TvSkinManager& m = *manager;
        // The help button: the title button's picture under the help key.
        TvMaskData help = m.SkinImages()[static_cast<std::size_t>(m.GetMaskIndex("GLOBALINFO", "TITLEBUTTON"))];
        TBitmap* picture = new TBitmap();
        picture->Assign(help.ImageBitmap);
        help.ImageBitmap = picture;
        help.KeyName = "BICONHELP";
        m.SkinImages().push_back(help);
        // The close button's hot frame is one solid colour, as in the form tests.
        TBitmap* close = m.SkinImages()[static_cast<std::size_t>(m.GetMaskIndex("GLOBALINFO", "BICONCLOSE"))].ImageBitmap;
        for (int y = 0; y < kButtonHeight; ++y)
            for (int x = 0; x < kButtonWidth; ++x) bmptest::px(*close, kButtonWidth + x, y) = formtest::kCloseHotPixel;
        m.InitConstantIndexes();
        // After the indexes: their renewal takes the library's own shadow.
        formtest::EnableExtendedBorders(m);
    }
};

}  // namespace testskin
