#pragma once
// The skin of the tab tests, over the scroll-bar skin: card sections per tab side, tab sections
// whose border images name their pixels, the up-down section, arrow glyphs for the four scroll
// buttons, a close-button glyph and a size grip; and a borderless 400 x 300 form in the fixed
// test font (16 pixels high, 8 wide per character) on which the tests place their controls.
//
// Tab image of side s (0 top, 1 bottom, 2 left, 3 right), frame f, pixel (x, y) of the 12 x 12
// frame: 0xFF000000 | (0x50 + 4s + f) << 16 | y << 8 | x; borders 3 on every side.
// Arrow glyph k (0 top, 1 bottom, 2 left, 3 right), frame f, pixel (x, y) of the 5 x 5 frame:
// 0xFF000000 | (0x70 + 4k + f) << 16 | y << 8 | x.
// Close glyph, frame f, pixel (x, y) of the 10 x 9 frame: 0xFF000000 | (0x90 + f) << 16 | y << 8 | x.

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace tabskin {

using testskin::FreeObject;
using testskin::Owned;

constexpr int kTabFrame = 12, kTabBorder = 3;
constexpr int kArrowSize = 5;
constexpr int kCloseWidth = 10, kCloseHeight = 9;
constexpr int kGripSize = 8;

enum Side { TopSide = 0, BottomSide, LeftSide, RightSide };
enum Arrow { TopArrow = 0, BottomArrow, LeftArrow, RightArrow };

constexpr std::uint32_t tabPixel(int side, int frame, int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(0x50 + 4 * side + frame) << 16 |
           static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}
constexpr std::uint32_t arrowPixel(int arrow, int frame, int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(0x70 + 4 * arrow + frame) << 16 |
           static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}
constexpr std::uint32_t closePixel(int frame, int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(0x90 + frame) << 16 | static_cast<std::uint32_t>(y) << 8 |
           static_cast<std::uint32_t>(x);
}
constexpr std::uint32_t gripPixel(int x, int y) {
    return 0xFF300000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

// As a device context reads them (0x00BBGGRR).
inline COLORREF colorRef(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
inline COLORREF colorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

// Card colours by tab side (TColor).
constexpr TColor kCardColor = 0x00604020, kCardBottomColor = 0x00604021, kCardLeftColor = 0x00604022,
                 kCardRightColor = 0x00604023;
constexpr TColor kCheckBoxColor = 0x00506070;
constexpr TColor kTabFontColor = 0x00000080, kTabHotFontColor = 0x00008000;
constexpr TColor kSpinColor = 0x00208040, kSpinHotColor = 0x002080C0;
constexpr TColor kFormColor = 0x00FFFFFF;

class TabSkin : public testskin::ScrollBarSkin {
public:
    TabSkin() {
        TvSkinManager& m = *manager;
        auto plain = [](const char* name, TColor normal, TColor hot, int states) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = states;
            s.Color = s.Props[0].Color = normal;
            s.HotColor = s.Props[1].Color = hot;
            return s;
        };
        m.SkinSections().push_back(plain("PAGECONTROL", kCardColor, kCardColor, 1));
        m.SkinSections().push_back(plain("PAGECONTROLBOTTOM", kCardBottomColor, kCardBottomColor, 1));
        m.SkinSections().push_back(plain("PAGECONTROLLEFT", kCardLeftColor, kCardLeftColor, 1));
        m.SkinSections().push_back(plain("PAGECONTROLRIGHT", kCardRightColor, kCardRightColor, 1));
        m.SkinSections().push_back(plain("CHECKBOX", kCheckBoxColor, kCheckBoxColor, 1));
        m.SkinSections().push_back(plain("UPDOWNBTN", kSpinColor, kSpinHotColor, 3));
        static const char* const tabNames[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
        for (int side = 0; side < 4; ++side) {
            TvGeneralData tab = plain(tabNames[side], 0x00808080, 0x00909090, 3);
            tab.FontColor = tab.Props[0].FontColor = kTabFontColor;
            tab.HotFontColor = tab.Props[1].FontColor = kTabHotFontColor;
            m.SkinSections().push_back(tab);

            auto picture = bmptest::solid(3 * kTabFrame, kTabFrame, 0);
            for (int f = 0; f < 3; ++f)
                for (int y = 0; y < kTabFrame; ++y)
                    for (int x = 0; x < kTabFrame; ++x) bmptest::px(*picture, f * kTabFrame + x, y) = tabPixel(side, f, x, y);
            TvMaskData md;
            md.ImageBitmap = picture.release();
            md.SectionName = tabNames[side];
            md.KeyName = "BORDERSMASK";
            md.SrcRect = TRect{0, 0, 3 * kTabFrame, kTabFrame};
            md.FrameCount = 3;
            md.OwnerManager = manager.get();
            md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = kTabBorder;
            m.SkinImages().push_back(md);
        }
        static const char* const arrowSections[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
        for (int k = 0; k < 4; ++k)
            m.SkinImages().push_back(glyph(arrowSections[k], "GLYPHMASK", kArrowSize, kArrowSize,
                                           [k](int f, int x, int y) { return arrowPixel(k, f, x, y); }));
        m.SkinImages().push_back(glyph("GLOBALINFO", "SICONCLOSE", kCloseWidth, kCloseHeight,
                                       [](int f, int x, int y) { return closePixel(f, x, y); }));
        TvMaskData grip = glyph("GLOBALINFO", "GRIPIMAGE", kGripSize, kGripSize,
                                [](int, int x, int y) { return gripPixel(x, y); });
        grip.FrameCount = 1;
        grip.SrcRect = TRect{0, 0, kGripSize, 2 * kGripSize};
        m.SkinImages().push_back(grip);
        m.InitConstantIndexes();
    }

    // The four arrow glyphs become entries of the master bitmap (the base skin's plain entry:
    // three 10 x 10 frames, frame f pixel (x, y) = framePixel(f, x, y)) with `frames` frames.
    void arrowsInMaster(int frames) {
        for (const char* name : {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"}) {
            TvMaskData& md =
                manager->SkinImages()[static_cast<std::size_t>(manager->GetMaskIndex(name, "GLYPHMASK"))];
            delete md.ImageBitmap;
            md.ImageBitmap = nullptr;
            md.SrcRect = TRect{0, 0, 3 * testskin::kFrameWidth, testskin::kFrameHeight};
            md.FrameCount = frames;
            md.MaskKind = 0;
        }
    }

    TvGeneralData& section(const char* name) {
        return manager->SkinSections()[static_cast<std::size_t>(manager->GetSkinIndex(name))];
    }

private:
    // Three frames side by side over a black (opaque) mask.
    template <class Pixel>
    TvMaskData glyph(const char* section, const char* key, int w, int h, Pixel pixel) {
        auto picture = bmptest::solid(3 * w, 2 * h, 0xFF000000u);
        for (int f = 0; f < 3; ++f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) bmptest::px(*picture, f * w + x, y) = pixel(f, x, y);
        TvMaskData md;
        md.ImageBitmap = picture.release();
        md.SectionName = section;
        md.KeyName = key;
        md.SrcRect = TRect{0, 0, 3 * w, 2 * h};
        md.FrameCount = 3;
        md.MaskKind = 1;
        md.EntryType = itisaGlyph;
        md.OwnerManager = manager.get();
        return md;
    }
};

class TabFixture : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<TabSkin> skin = std::make_unique<TabSkin>();
    Owned<TForm> form{new TForm(nullptr)};
    testing_support::InputInjector input;

    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->SetColor(static_cast<TColor>(kFormColor));
        form->Font()->SetName("QuaymorTestFixed");
        form->Font()->SetHeight(-16);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        skin.reset();
        testing_support::DesktopFixture::TearDown();
    }
    // A control of the form at `bounds`, with its window.
    template <class T>
    T* place(const TRect& bounds) {
        auto* control = NewObject<T>(form.get());
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(form.get());
        control->HandleNeeded();
        return control;
    }
    static COLORREF pixel(HWND window, int x, int y) {
        return testing_support::windowPixel(window, POINT{x, y}) & 0x00FFFFFFu;
    }
    static COLORREF pixel(TWinControl* control, int x, int y) { return pixel(control->Handle(), x, y); }
    static POINT on(TControl* control, int x, int y) { return control->ClientToScreen(TPoint(x, y)); }
    // Moves the mouse to `at` while a timer that frees `control` (and clears the pointer) is due:
    // it fires inside the move's handling when the control runs the queue there.
    template <class T>
    void moveWhileATimerFrees(T*& control, POINT at) {
        auto* timer = NewObject<TTimer>(form.get());
        timer->SetInterval(50);
        timer->SetOnTimer([&control, timer](TObject*) {
            timer->SetEnabled(false);
            control->Free();
            control = nullptr;
        });
        time.clock().advance(60);  // due, not yet delivered
        input.moveTo(at);
    }
};

}  // namespace tabskin
