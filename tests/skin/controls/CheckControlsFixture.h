#pragma once
// A shown form on the headless desktop with a skin for check boxes and radio buttons as the
// default manager: the section CHECKBOX in two plain colours that fades in 5 steps, and glyph
// strips in GLOBALINFO of three 12 x 12 frames, each frame one solid colour.

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/ScreenCapture.h"

namespace checkskin {

using testskin::FreeObject;
using testskin::Owned;

enum Glyph { BoxUnchecked, BoxChecked, RadioUnchecked, RadioChecked, BoxGrayed };
constexpr int kGlyphSize = 12;

// Frame f of glyph g: red 0x20 + 0x40 f, green 0x30 + 0x30 g, blue 0x90.
constexpr int glyphRed(int frame) { return 0x20 + 0x40 * frame; }
constexpr int glyphGreen(Glyph glyph) { return 0x30 + 0x30 * glyph; }
constexpr int kGlyphBlue = 0x90;
constexpr COLORREF glyphColor(Glyph glyph, int frame) {
    return static_cast<COLORREF>(kGlyphBlue << 16 | glyphGreen(glyph) << 8 | glyphRed(frame));
}

// The section's colours (TColor, the same layout as COLORREF).
constexpr TColor kNormalColor = 0x00224466, kHotColor = 0x00446688;
constexpr COLORREF kFormColor = 0x00FFFFFF;

class CheckSkin {
public:
    CheckSkin() : manager(std::make_unique<TvSkinManager>(nullptr)) {
        TBitmap* master = manager->MasterBitmap();
        master->SetPixelFormat(pf32bit);
        master->SetSize(3 * kGlyphSize, 5 * kGlyphSize);
        static const char* const keys[] = {"BOXUNCHECKED", "BOXCHECKED", "RADIOUNCHECKED", "RADIOCHECKED", "BOXGRAYED"};
        for (int g = 0; g < 5; ++g) {
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < kGlyphSize; ++y)
                    for (int x = 0; x < kGlyphSize; ++x)
                        bmptest::px(*master, f * kGlyphSize + x, g * kGlyphSize + y) =
                            0xFF000000u | static_cast<std::uint32_t>(glyphRed(f)) << 16 |
                            static_cast<std::uint32_t>(glyphGreen(static_cast<Glyph>(g))) << 8 | kGlyphBlue;
            TvMaskData entry;
            entry.SectionName = "GLOBALINFO";
            entry.KeyName = keys[g];
            entry.SrcRect = TRect{0, g * kGlyphSize, 3 * kGlyphSize, (g + 1) * kGlyphSize};
            entry.FrameCount = 3;
            entry.MaskKind = 0;
            entry.EntryType = itisaGlyph;
            entry.OwnerManager = manager.get();
            manager->SkinImages().push_back(entry);
        }
        auto section = [](const char* name, TColor normal, TColor hot, int states) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = states;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            return s;
        };
        manager->SkinSections().push_back(section("DUMMY", 0, 0, 1));
        manager->SkinSections().push_back(section("GLOBALINFO", 0x00C8C8C8, 0x00C8C8C8, 1));
        TvGeneralData box = section("CHECKBOX", kNormalColor, kHotColor, 2);
        box.FadingEnabled = true;
        box.FadingIterations = 5;
        manager->SkinSections().push_back(box);
        manager->SkinData()->SkinActive = true;
        manager->InitConstantIndexes();
    }
    TvMaskData& image(Glyph glyph) { return manager->SkinImages()[static_cast<std::size_t>(glyph)]; }
    TvGeneralData& checkBoxSection() { return manager->SkinSections()[2]; }

    std::unique_ptr<TvSkinManager> manager;
};

class CheckFixture : public testing_support::DesktopFixture {
protected:
    CheckSkin skin;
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
    // A control of the skin at `bounds` on the form, with its window painted.
    template <class T>
    T* place(const TRect& bounds) {
        auto* control = new T(form.get());
        control->SetAutoSize(false);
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

// Per channel (old * m + new * (256 - m)) div 256, the blend of a fade step with m = 255 - a.
constexpr COLORREF blend(COLORREF oldColor, COLORREF newColor, int m) {
    auto channel = [&](int shift) {
        const unsigned o = (oldColor >> shift) & 0xFF, n = (newColor >> shift) & 0xFF;
        return ((o * static_cast<unsigned>(m) + n * static_cast<unsigned>(256 - m)) >> 8) << shift;
    };
    return static_cast<COLORREF>(channel(16) | channel(8) | channel(0));
}

}  // namespace checkskin
