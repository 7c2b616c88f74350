#pragma once
// The skin of the edit tests, over the scroll-bar skin: sections for edits, combo boxes, their
// buttons, selections and small speed buttons, each a plain colour per state, and border images
// and a combo glyph whose frames are solid colours, so that a pixel names the state it was drawn
// in.
//
// Border images: "EDIT" has two 8 x 8 frames with 2-pixel rings (kEditRing, kEditRingHot);
// "COMBOBOX" two 10 x 10 frames with 3-pixel rings (kComboRing, kComboRingHot). Their insides are
// kNeverDrawn: without the centre flag only the rings are drawn. The combo glyph (COMBOBOX
// GLYPHMASK) has three 8 x 6 frames of kGlyph[0..2] over their masks, the top-left pixel
// see-through.

#include <cstdint>
#include <memory>

#include "platform/vcl/Forms.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/ScreenCapture.h"

namespace editskin {

using testskin::FreeObject;
using testskin::Owned;

// Colours as TColor (red in the lowest byte, the layout of COLORREF).
constexpr TColor kEditColor = 0x00C0D0E0, kEditHotColor = 0x00B0C0D0;
constexpr TColor kEditFont = 0x00301020, kEditHotFont = 0x00302010;
constexpr TColor kEditRing = 0x00406080, kEditRingHot = 0x00408060;
constexpr TColor kComboColor = 0x00A0E0C0, kComboHotColor = 0x0090D0B0;
constexpr TColor kComboFont = 0x00102030, kComboHotFont = 0x00203010;
constexpr TColor kComboRing = 0x00204060, kComboRingHot = 0x00206040;
constexpr TColor kButtonColor = 0x00507090, kButtonHotColor = 0x00709050;
constexpr TColor kSelectionColor = 0x00603090, kSelectionHotColor = 0x00903060;
constexpr TColor kSelectionFont = 0x00F0F0F0, kSelectionHotFont = 0x00E0F0E0;
constexpr TColor kSpeedColor = 0x00808040, kSpeedHotColor = 0x00408080;
constexpr TColor kSpeedFont = 0x00010203, kSpeedHotFont = 0x00030201;
constexpr TColor kGlyph[3] = {0x00111199, 0x00119911, 0x00991111};
constexpr std::uint32_t kNeverDrawn = 0xFF123456u;
constexpr COLORREF kFormColor = 0x00FFFFFF;

constexpr int kEditFrame = 8, kEditBorder = 2;
constexpr int kComboFrame = 10, kComboBorder = 3;
constexpr int kGlyphWidth = 8, kGlyphHeight = 6;
// Cells of the fixed font are 6 wide; a character's box covers columns 1..4 of its cell and rows
// 1..8 below the text's top.
constexpr int kCell = 6;

// A 32-bit pixel (0xAARRGGBB) of a TColor.
constexpr std::uint32_t opaque(TColor c) {
    return 0xFF000000u | ((static_cast<std::uint32_t>(c) & 0xFF) << 16) | (static_cast<std::uint32_t>(c) & 0xFF00) |
           ((static_cast<std::uint32_t>(c) >> 16) & 0xFF);
}

namespace detail {

// A border image of two frames of `size` pixels with rings `border` wide.
inline TvMaskData ring(TvSkinManager* manager, const char* sectionName, int size, int border, TColor normal,
                       TColor hot) {
    auto picture = bmptest::solid(2 * size, size, kNeverDrawn);
    for (int frame = 0; frame < 2; ++frame)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (x < border || y < border || x >= size - border || y >= size - border)
                    bmptest::px(*picture, frame * size + x, y) = opaque(frame == 0 ? normal : hot);
    TvMaskData entry;
    entry.ImageBitmap = picture.release();
    entry.SectionName = sectionName;
    entry.KeyName = "BORDERSMASK";
    entry.SrcRect = TRect{0, 0, 2 * size, size};
    entry.FrameCount = 2;
    entry.MaskKind = 0;
    entry.OwnerManager = manager;
    entry.LeftBorder = entry.TopBorder = entry.RightBorder = entry.BottomBorder = static_cast<std::int16_t>(border);
    return entry;
}

// The pictures above their masks (mask kind 1): a mask's red 0 is opaque, 255 see-through.
inline TvMaskData comboGlyph(TvSkinManager* manager) {
    auto picture = bmptest::solid(3 * kGlyphWidth, 2 * kGlyphHeight, 0xFF000000u);
    for (int frame = 0; frame < 3; ++frame)
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x) {
                bmptest::px(*picture, frame * kGlyphWidth + x, y) = opaque(kGlyph[frame]);
                if (x == 0 && y == 0) bmptest::px(*picture, frame * kGlyphWidth + x, kGlyphHeight + y) = 0xFFFFFFFFu;
            }
    TvMaskData entry;
    entry.ImageBitmap = picture.release();
    entry.SectionName = "COMBOBOX";
    entry.KeyName = "GLYPHMASK";
    entry.SrcRect = TRect{0, 0, 3 * kGlyphWidth, 2 * kGlyphHeight};
    entry.FrameCount = 3;
    entry.MaskKind = 1;
    entry.EntryType = itisaGlyph;
    entry.OwnerManager = manager;
    return entry;
}

}  // namespace detail

// The edit tests' sections and images, added to any skin (its index cache renewed).
inline void AddEditSections(TvSkinManager& m) {
    auto section = [](const char* name, int states, TColor normal, TColor hot, TColor font, TColor hotFont) {
        TvGeneralData s;
        s.SectionName = name;
        s.StateCount = states;
        s.Color = s.Props[0].Color = normal;
        s.HotColor = s.Props[1].Color = hot;
        s.FontColor = s.Props[0].FontColor = font;
        s.HotFontColor = s.Props[1].FontColor = hotFont;
        return s;
    };
    m.SkinSections().push_back(section("EDIT", 2, kEditColor, kEditHotColor, kEditFont, kEditHotFont));
    m.SkinSections().push_back(section("COMBOBOX", 2, kComboColor, kComboHotColor, kComboFont, kComboHotFont));
    m.SkinSections().push_back(section("COMBOBTN", 3, kButtonColor, kButtonHotColor, 0, 0));
    m.SkinSections().push_back(
        section("SELECTION", 2, kSelectionColor, kSelectionHotColor, kSelectionFont, kSelectionHotFont));
    m.SkinSections().push_back(section("SPEEDBUTTON_SMALL", 3, kSpeedColor, kSpeedHotColor, kSpeedFont, kSpeedHotFont));
    m.SkinImages().push_back(detail::ring(&m, "EDIT", kEditFrame, kEditBorder, kEditRing, kEditRingHot));
    m.SkinImages().push_back(detail::ring(&m, "COMBOBOX", kComboFrame, kComboBorder, kComboRing, kComboRingHot));
    m.SkinImages().push_back(detail::comboGlyph(&m));
    m.InitConstantIndexes();
}

class EditSkin : public testskin::ScrollBarSkin {
public:
    EditSkin() { AddEditSections(*manager); }

    int sectionIndex(const char* name) const { return manager->GetSkinIndex(name); }
    TvGeneralData& section(const char* name) {
        return manager->SkinSections()[static_cast<std::size_t>(sectionIndex(name))];
    }
};

// The skin of skinned forms (frames, captions) with the scroll-bar and the edit sections.
class FormEditSkin : public testskin::FrameSkin {
public:
    FormEditSkin() {
        testskin::AddScrollBarSections(*manager);
        AddEditSections(*manager);
    }
};

// A shown borderless white form of 300 x 200 at the desktop's origin, without a skin manager.
class PlainFixture : public testing_support::DesktopFixture {
protected:
    Owned<TForm> form{new TForm(nullptr)};

    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(static_cast<TColor>(kFormColor));
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    // A control on the form at `bounds`, in the fixed-metric test font (12 pixels high, 6 wide).
    template <class T>
    T* place(const TRect& bounds) {
        auto* control = NewObject<T>(form.get());
        control->Font()->SetName("QuaymorTestFixed");
        control->Font()->SetHeight(-12);
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(form.get());
        control->HandleNeeded();
        testing_support::pumpMessages();
        return control;
    }
    static COLORREF pixel(TWinControl* control, int x, int y) {
        return testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0x00FFFFFFu;
    }
};

// The same form with the edit skin as the default manager (the form goes in TearDown, before the
// skin).
class EditFixture : public PlainFixture {
protected:
    EditSkin skin;
};

// Paints the window into a 32-bit bitmap of its size with WM_PRINT (client and frame).
inline std::unique_ptr<TBitmap> printed(TWinControl* control) {
    auto b = bmptest::solid(control->Width(), control->Height(), 0xFF000000u);
    SendMessage(control->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(b->Canvas()->Handle()),
                PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    return b;
}

}  // namespace editskin
