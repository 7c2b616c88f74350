#pragma once
// The skin of the static tests over the form frame skin, and a form skinned by a provider on
// which the tests create plain static and link windows.
//
// - CHECKBOX: fully transparent (as in ordinary skins), font colour kTextColor, so a static
//   shows the form's background with its text over it: the shown form is active and takes the
//   FORM section's hot colour, kFormHotColor.
// - EDIT: opaque kEditColor, one state.
// - PROBE (of the engine skin): opaque kProbeColor, font colour black.
// The system's message font is the fixed-metric test face at height 11: cells 11 / 2 = 5 wide,
// ascent 11 - 11 / 4 = 9, each glyph a box over columns 1..3 and rows 1..8 of its cell, an
// underline on row 9 + 1 = 10 under the whole cell.

#include <memory>
#include <vector>

#include "platform/controls/NativeClasses.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace staticskin {

using testskin::FreeObject;
using testskin::Owned;

constexpr TColor kTextColor = 0x00103070, kEditColor = 0x00605040;

// As a device context reads them (0x00BBGGRR).
inline COLORREF colorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

// The glyph cells of the message font.
constexpr int kCell = 5, kUnderlineRow = 10;

class StaticSkin : public testskin::FrameSkin {
public:
    // With `gradient` the form's section runs from red at the top to blue at the bottom.
    explicit StaticSkin(bool gradient = false) : FrameSkin(gradient) {
        TvSkinManager& m = *manager;
        TvGeneralData checkBox;
        checkBox.SectionName = "CHECKBOX";
        checkBox.StateCount = 1;
        checkBox.Color = checkBox.Props[0].Color = 0x00FFFFFF;
        checkBox.Transparency = checkBox.Props[0].Transparency = 100;
        checkBox.FontColor = checkBox.Props[0].FontColor = kTextColor;
        m.SkinSections().push_back(checkBox);
        TvGeneralData edit;
        edit.SectionName = "EDIT";
        edit.StateCount = 1;
        edit.Color = edit.Props[0].Color = kEditColor;
        m.SkinSections().push_back(edit);
        m.InitConstantIndexes();
    }
};

class StaticFixture : public testing_support::DesktopFixture {
protected:
    win::ScopedPlatformSettings settings;
    std::unique_ptr<StaticSkin> skin;
    Owned<TForm> form{new TForm(nullptr)};
    std::vector<HWND> windows;

    // The form's background is a gradient.
    virtual bool gradientForm() const { return false; }
    void SetUp() override {
        settings->messageFontFace = "QuaymorTestFixed";
        controls::RegisterNativeClasses();
        skin = std::make_unique<StaticSkin>(gradientForm());
        form->SetBounds(100, 100, 300, 200);
        auto* provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        for (HWND window : windows)
            if (IsWindow(window)) DestroyWindow(window);
        form.reset();
        skin.reset();
        testing_support::DesktopFixture::TearDown();
    }
    // A child window of the form's client area.
    HWND child(const char* className, DWORD style, DWORD exStyle, const TRect& r, const char* text = "") {
        HWND window = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width(),
                                     r.Height(), form->Handle(), nullptr, nullptr, nullptr);
        windows.push_back(window);
        return window;
    }
    HWND textStatic(const char* text, DWORD style = 0, DWORD exStyle = 0, const TRect& r = TRect{20, 20, 80, 40}) {
        return child("STATIC", style, exStyle, r, text);
    }
    static void redraw(HWND window) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        testing_support::pumpMessages();
    }
    // Fills the window's client area with a colour no skin or control paints.
    static void mark(HWND window, COLORREF color) {
        HDC dc = GetDC(window);
        RECT r;
        GetClientRect(window, &r);
        FillDC(dc, r, static_cast<TColor>(color));
        ReleaseDC(window, dc);
    }
    static COLORREF pixel(HWND window, int x, int y) {
        return testing_support::windowPixel(window, POINT{x, y}) & 0x00FFFFFFu;
    }
    // The form's own client pixel at a point of its client area.
    COLORREF formPixel(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(form->Handle(), &p);
        return testing_support::screenPixel(p) & 0x00FFFFFFu;
    }
};

}  // namespace staticskin
