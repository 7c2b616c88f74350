#pragma once
// The skin of the panel tests, over the frame test skin (the engine's sections and a form frame),
// and a shown form to place panels on.
//
// Sections (TColor values; font colours of the normal and hot states):
//   PANEL_LOW  plain kLowColor,   border image LowBorder
//   CHECKBOX   plain kCheckColor (hot kCheckHotColor), no border
//   GROUPBOX   plain kGroupColor, border image GroupBorder
//   DRAGBAR    plain kDragColor,  no border
//   HALFPANEL  kHalfColor 30 percent transparent (so it keeps a cache), border image HalfBorder
//   CAPTIONBOX plain kCaptionBoxColor, font kCaptionBoxFont (a group box's CaptionSkin)
//   COMBOBOX   plain kComboColor, fonts kComboFont and kComboHotFont
//   SELECTION  kSelColor (hot kSelHotColor), fonts kSelFont and kSelHotFont
//   EDIT       plain kEditColor, fonts kEditFont and kEditHotFont
// Every border image is one 12 x 12 frame of its own with 3-pixel borders, no mask; the pixel
// at (x, y) is borderPixel(image, x, y) = 0xFF000000 | (0x50 + image) << 16 | y << 8 | x, except
// the three pixels at each outer corner (the corner and its two neighbours along the edges),
// which are the transparent key, so that a panel's parent shows there.
// The engine's skin brings PANEL (plain 0x00102030, font red, a masked border) and the
// transparent CLEAR and the gradient CONTAINER.

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/controls/vPanel.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace paneltest {

using namespace testskin;

constexpr TColor kLowColor = 0x00405060, kCheckColor = 0x00203040, kCheckHotColor = 0x00304050,
                 kGroupColor = 0x00506070, kDragColor = 0x00607080, kHalfColor = 0x00000000,
                 kCaptionBoxColor = 0x00708090;
constexpr TColor kPanelFont = 0x000000FF;  // PANEL's normal font colour in the engine's skin
constexpr TColor kCheckFont = 0x00112233, kGroupFont = 0x00445566, kCaptionBoxFont = 0x00778899;
constexpr TColor kComboColor = 0x00A0B0C0, kComboFont = 0x00010203, kComboHotFont = 0x00040506;
constexpr TColor kSelColor = 0x00203010, kSelHotColor = 0x00302010, kSelFont = 0x00070809, kSelHotFont = 0x000A0B0C;
constexpr TColor kEditColor = 0x00D0E0F0, kEditFont = 0x000D0E0F, kEditHotFont = 0x00101112;
constexpr int kImageSize = 12, kImageBorder = 3;
enum BorderImage { LowBorder = 0, GroupBorder = 1, HalfBorder = 2 };

constexpr std::uint32_t borderPixel(int image, int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(0x50 + image) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           static_cast<std::uint32_t>(x);
}
// A 0xAARRGGBB image pixel as the COLORREF a DC reads.
constexpr COLORREF colorRef(std::uint32_t argb) {
    return static_cast<COLORREF>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}
constexpr COLORREF colorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

class PanelSkin : public FrameSkin {
public:
    PanelSkin() {
        TvSkinManager& m = *manager;
        auto section = [](const char* name, TColor normal, TColor hot, TColor font) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 2;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FontColor = s.Props[0].FontColor = s.Props[1].FontColor = font;
            return s;
        };
        m.SkinSections().push_back(section("PANEL_LOW", kLowColor, kLowColor, kPanelFont));
        m.SkinSections().push_back(section("CHECKBOX", kCheckColor, kCheckHotColor, kCheckFont));
        m.SkinSections().push_back(section("GROUPBOX", kGroupColor, kGroupColor, kGroupFont));
        m.SkinSections().push_back(section("DRAGBAR", kDragColor, kDragColor, kPanelFont));
        TvGeneralData half = section("HALFPANEL", kHalfColor, kHalfColor, kPanelFont);
        half.Transparency = half.HotTransparency = half.Props[0].Transparency = half.Props[1].Transparency = 30;
        m.SkinSections().push_back(half);
        m.SkinSections().push_back(section("CAPTIONBOX", kCaptionBoxColor, kCaptionBoxColor, kCaptionBoxFont));
        auto twoFonts = [&](const char* name, TColor normal, TColor hot, TColor font, TColor hotFont) {
            TvGeneralData s = section(name, normal, hot, font);
            s.HotFontColor = s.Props[1].FontColor = hotFont;
            m.SkinSections().push_back(s);
        };
        twoFonts("COMBOBOX", kComboColor, kComboColor, kComboFont, kComboHotFont);
        twoFonts("SELECTION", kSelColor, kSelHotColor, kSelFont, kSelHotFont);
        twoFonts("EDIT", kEditColor, kEditColor, kEditFont, kEditHotFont);
        const char* owners[] = {"PANEL_LOW", "GROUPBOX", "HALFPANEL"};
        for (int k = 0; k < 3; ++k) {
            auto picture = bmptest::solid(kImageSize, kImageSize, 0);
            const int last = kImageSize - 1;
            for (int y = 0; y < kImageSize; ++y)
                for (int x = 0; x < kImageSize; ++x) bmptest::px(*picture, x, y) = borderPixel(k, x, y);
            for (int cx : {0, last})
                for (int cy : {0, last}) {
                    const int nx = cx == 0 ? 1 : last - 1, ny = cy == 0 ? 1 : last - 1;
                    bmptest::px(*picture, cx, cy) = bmptest::px(*picture, nx, cy) = bmptest::px(*picture, cx, ny) =
                        0x00FF00FFu;
                }
            TvMaskData md;
            md.ImageBitmap = picture.release();
            md.SectionName = owners[k];
            md.KeyName = "BORDERSMASK";
            md.SrcRect = TRect{0, 0, kImageSize, kImageSize};
            md.FrameCount = 1;
            md.OwnerManager = manager.get();
            md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = kImageBorder;
            md.BorderSize = kImageBorder;
            md.CornerKind = 1;
            m.SkinImages().push_back(md);
        }
        m.InitConstantIndexes();
    }
};

// One pixel of a control's window and where its expected value comes from.
struct PixelCase {
    const char* what;
    int x, y;
    COLORREF expected;
};

// The form's own colour (not skinned); 100 in every channel.
constexpr COLORREF kFormBack = 0x00646464;

// A borderless form of 300 x 200 at (0, 0) in kFormBack, shown; the skin (when made) is the
// default manager. Controls placed on it use the fixed-metric test face, 16 pixels high
// (8 pixels a character; a glyph is a solid box over columns 1..6 and rows 1..11 of its cell).
class PanelFixture : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<PanelSkin> skin;
    Owned<TForm> form;

    void SetUp() override { makeForm(); }
    void TearDown() override {
        form.reset();
        skin.reset();
        DesktopFixture::TearDown();
    }
    void makeForm() {
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(static_cast<TColor>(kFormBack));
        form->Font()->SetName("QuaymorTestFixed");
        form->Font()->SetHeight(-16);
        form->Show();
        testing_support::pumpMessages();
    }
    void makeSkin() { skin = std::make_unique<PanelSkin>(); }

    template <class T>
    T* place(const TRect& bounds, TWinControl* parent = nullptr) {
        auto* control = NewObject<T>(form.get());
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(parent ? parent : form.get());
        control->HandleNeeded();
        testing_support::pumpMessages();
        return control;
    }
    static COLORREF pixel(TWinControl* control, int x, int y) {
        return testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0x00FFFFFFu;
    }
    // Gives a cached panel (section CONTAINER) a picture whose row y is RGB(y, 0x40, 0x80).
    static void stripe(TvPanel* panel) {
        panel->SetCaption("");
        panel->SkinData()->SetSkinSection("CONTAINER");
        panel->OnPaint = [panel](TObject*, TCanvas* canvas) {
            for (int y = 0; y < panel->Height(); ++y) {
                canvas->Brush()->SetColor(static_cast<TColor>(RGB(y, 0x40, 0x80)));
                canvas->FillRect(TRect{0, y, panel->Width(), y + 1});
            }
        };
        // The new OnPaint draws at the next rendering.
        panel->SkinData()->Invalidate();
    }
    // Repaints the control and its children now.
    static void repaint(TWinControl* control) {
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testing_support::pumpMessages();
    }
};

}  // namespace paneltest
