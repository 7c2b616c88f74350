#pragma once
// The skin of the button tests, over the menu skin (so that drop-down menus are skinned too), and
// a shown borderless form on the headless desktop with this skin as the default manager.
//
// - BUTTON (section 1 of the test skin): three states, fading in 5 steps; its border image has
//   three 12 x 12 frames with borders 4, frame f one solid colour kFrame[f] but for three
//   see-through pixels at its top-left and bottom-right corners (the corner and its two
//   neighbours on the edges); the corners are cut (corner kind 2), so the window's region leaves
//   them out.
// - SPEEDBUTTON: three states, fading in 5 steps, a border image of the same frames with corner
//   kind 1 (the see-through pixels show the parent's background).
// - CHECKBOX: normal kBoxNormal, hot kBoxHot, two states, fading in 5 steps.
// - GROUPBOX: one state, the border frames without cut corners.
// - GLOBALINFO's check glyphs: three 12 x 12 frames each, frame f of glyph g one solid colour
//   glyphColor(g, f), over an opaque (black) mask.

#include <initializer_list>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/ScreenCapture.h"

namespace buttonskin {

using testskin::FreeObject;
using testskin::Owned;

enum Glyph { BoxUnchecked, BoxChecked, RadioUnchecked, RadioChecked, BoxGrayed };
constexpr int kGlyphSize = 12;
// Frame f of glyph g: red 0x20 + 0x40 f, green 0x30 + 0x30 g, blue 0x90 (as COLORREF).
constexpr COLORREF glyphColor(Glyph glyph, int frame) {
    return static_cast<COLORREF>(0x90 << 16 | (0x30 + 0x30 * glyph) << 8 | (0x20 + 0x40 * frame));
}

constexpr TColor kSpeedNormal = 0x00204060, kSpeedHot = 0x00608040;
// The border frames: normal, hot, pressed (0xAARRGGBB), and the same as COLORREF.
constexpr int kFrame = 12, kFrameBorder = 4;
constexpr std::uint32_t kFramePixel[3] = {0xFF203040u, 0xFF608090u, 0xFFA0C0E0u};
constexpr COLORREF kFrameColor[3] = {0x00403020u, 0x00908060u, 0x00E0C0A0u};
constexpr TColor kBoxNormal = 0x00224466, kBoxHot = 0x00446688;
constexpr COLORREF kFormColor = 0x00FFFFFF;
// Where the adapter and glyph tests place their control: at (20, 20), 60 x 30.
constexpr TRect kBounds{20, 20, 80, 50};

// COLORREF of a 0xAARRGGBB frame pixel.
constexpr COLORREF colorOf(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// The button sections over a skin of the shared test skins (the menu skin for controls on a
// plain form, the frame skin for a skinned form).
template <class Base>
class ButtonSections : public Base {
public:
    using Base::image;
    using Base::manager;
    using Base::section;
    ButtonSections() {
        TvSkinManager& m = *manager;
        // The test skin's plain entry would be the button's border; these buttons have their own.
        image(testskin::PlainBorder).SectionName = "PLAIN";
        TvGeneralData& button = section(testskin::ButtonSection);
        button.FadingEnabled = true;
        button.FadingIterations = 5;

        auto plainSection = [](const char* name, TColor normal, TColor hot, int states) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = states;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            s.FadingEnabled = true;
            s.FadingIterations = 5;
            return s;
        };
        m.SkinSections().push_back(plainSection("SPEEDBUTTON", kSpeedNormal, kSpeedHot, 3));
        m.SkinSections().push_back(plainSection("CHECKBOX", kBoxNormal, kBoxHot, 2));
        m.SkinSections().push_back(plainSection("GROUPBOX", kBoxNormal, kBoxHot, 1));
        m.SkinImages().push_back(border("BUTTON", 2));
        m.SkinImages().push_back(border("GROUPBOX", 0));
        m.SkinImages().push_back(border("SPEEDBUTTON", 1));

        static const char* const keys[] = {"BOXUNCHECKED", "BOXCHECKED", "RADIOUNCHECKED", "RADIOCHECKED",
                                           "BOXGRAYED"};
        for (int g = 0; g < 5; ++g) {
            auto picture = bmptest::solid(3 * kGlyphSize, 2 * kGlyphSize, 0xFF000000u);
            for (int f = 0; f < 3; ++f) {
                const COLORREF c = glyphColor(static_cast<Glyph>(g), f);
                const std::uint32_t argb = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
                for (int y = 0; y < kGlyphSize; ++y)
                    for (int x = 0; x < kGlyphSize; ++x) bmptest::px(*picture, f * kGlyphSize + x, y) = argb;
            }
            TvMaskData glyph;
            glyph.ImageBitmap = picture.release();
            glyph.SectionName = "GLOBALINFO";
            glyph.KeyName = keys[g];
            glyph.SrcRect = TRect{0, 0, 3 * kGlyphSize, 2 * kGlyphSize};
            glyph.FrameCount = 3;
            glyph.MaskKind = 1;
            glyph.EntryType = itisaGlyph;
            glyph.OwnerManager = manager.get();
            m.SkinImages().push_back(glyph);
        }
        m.InitConstantIndexes();
    }
    TvMaskData border(const char* sectionName, int cornerKind) {
        auto picture = bmptest::solid(3 * kFrame, kFrame, 0);
        const int last = kFrame - 1;
        for (int f = 0; f < 3; ++f)
            for (int y = 0; y < kFrame; ++y)
                for (int x = 0; x < kFrame; ++x) {
                    const bool cut = (x + y <= 1) || (x + y >= 2 * last - 1);
                    bmptest::px(*picture, f * kFrame + x, y) = cut ? 0x00FF00FFu : kFramePixel[f];
                }
        TvMaskData md;
        md.ImageBitmap = picture.release();
        md.SectionName = sectionName;
        md.KeyName = "BORDERSMASK";
        md.SrcRect = TRect{0, 0, 3 * kFrame, kFrame};
        md.FrameCount = 3;
        md.OwnerManager = manager.get();
        md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = kFrameBorder;
        md.CornerKind = static_cast<std::int16_t>(cornerKind);
        return md;
    }
    TvGeneralData& sectionNamed(const char* name) {
        return manager->SkinSections()[static_cast<std::size_t>(manager->GetSkinIndex(name))];
    }
};

using ButtonSkin = ButtonSections<testskin::MenuSkin>;

class ButtonFixture : public testing_support::DesktopFixture {
protected:
    ButtonSkin skin;
    Owned<TForm> form{new TForm(nullptr)};

    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(static_cast<TColor>(kFormColor));
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        skin.manager->SkinableMenus()->ClearCache();
        form.reset();
        testing_support::DesktopFixture::TearDown();
    }
    template <class T>
    T* place(const TRect& bounds) {
        auto* control = NewObject<T>(form.get());
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(form.get());
        testing_support::pumpMessages();
        return control;
    }
};

// An image list of `size` x `size` images, image i one solid colour colours[i].
inline TImageList* solidImages(TComponent* owner, int size, std::initializer_list<COLORREF> colours) {
    auto* images = new TImageList(owner);
    images->SetWidth(size);
    images->SetHeight(size);
    for (COLORREF c : colours) {
        TBitmap picture;
        picture.SetSize(size, size);
        picture.Canvas()->Brush()->SetColor(static_cast<TColor>(c));
        picture.Canvas()->FillRect(TRect{0, 0, size, size});
        images->Add(&picture, nullptr);
    }
    return images;
}

// The screen's pixel; the form's client area starts at the screen's (0, 0).
inline COLORREF at(int x, int y) { return testing_support::screenPixel(POINT{x, y}) & 0x00FFFFFFu; }

}  // namespace buttonskin
