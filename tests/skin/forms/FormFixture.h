#pragma once
// A form with a skin provider on the headless desktop, skinned with the frame test skin.
//
// The numbers the tests use follow from the system metrics (sizing frame 4, caption 19), the
// test skin (border 4, buttons 16 x 14) and the form's bounds (100, 100, 300 x 200):
//   caption centre line = 19 / 2 + 4 / 2 = 11; button top = 11 - 14 / 2 = 4, bottom 18;
//   close: right = 300 - 4 = 296, left 280; maximize 264..280; minimize 248..264;
//   user title button: 248 - 6 = 242 on the right, 226 on the left;
//   client origin in the form image: (4, 4 + 19 = 23).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace formtest {

using testing_support::screenPixel;
using testing_support::windowPixel;
using namespace testskin;

constexpr int kLeft = 100, kTop = 100, kWidth = 300, kHeight = 200;

// A 0xAARRGGBB image pixel as the COLORREF a DC reads.
inline COLORREF colorRef(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
inline COLORREF colorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }

// A picture pixel of channel value c shown at constant opacity a over a screen channel d (the
// picture is opaque, so its own alpha scaled by a is a), as the screen composes a layered window:
// (c a + 127) div 255 + (d (255 - a) + 127) div 255, at most 255.
inline int composed(int c, int a, int d) { return std::min(255, (c * a + 127) / 255 + (d * (255 - a) + 127) / 255); }
inline COLORREF composed(COLORREF c, int a, COLORREF d) {
    return RGB(composed(GetRValue(c), a, GetRValue(d)), composed(GetGValue(c), a, GetGValue(d)),
               composed(GetBValue(c), a, GetBValue(d)));
}

inline POINT at(int x, int y) { return POINT{kLeft + x, kTop + y}; }

// Each message to the form reaches `watcher` (while it is set) before the form's own procedure.
inline void watchMessages(TForm& form, const std::function<void(TMessage&)>& watcher) {
    TWndMethod own = form.WindowProc;
    form.WindowProc = [&watcher, own](TMessage& message) {
        if (watcher) watcher(message);
        own(message);
    };
}

class FormSkinning : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<FrameSkin> skin;
    Owned<TForm> form;
    TvSkinProvider* provider = nullptr;
    COLORREF desktop = 0;

    void SetUp() override { desktop = screenPixel(at(0, 0)); }
    void TearDown() override {
        form.reset();
        // A skinned form may start a hide as it goes; the hide timer lives with the application,
        // whose windows go with the desktop.
        if (vnHideTimer) vnHideTimer->Free();
        skin.reset();
        CaptionBtnDown = false;
        DesktopFixture::TearDown();
    }
    void show(bool gradient = false, bool withProvider = true) {
        skin = std::make_unique<FrameSkin>(gradient);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        if (withProvider) {
            provider = new TvSkinProvider(form.get());
            provider->SetShowAppIcon(false);
            provider->TitleButtons()->Add();
        }
        form->Show();
        testing_support::pumpMessages();
    }
    // The same with a skin of the test's own.
    void showWith(std::unique_ptr<FrameSkin> ownSkin) {
        skin = std::move(ownSkin);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        provider->TitleButtons()->Add();
        form->Show();
        testing_support::pumpMessages();
    }
    // A borderless form with a provider and the frame skin.
    void showFrameless() {
        skin = std::make_unique<FrameSkin>();
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        provider = new TvSkinProvider(form.get());
        form->Show();
        testing_support::pumpMessages();
    }
    HWND hwnd() const { return form->Handle(); }
    LRESULT hitAt(int x, int y) {
        const POINT p = at(x, y);
        return SendMessage(hwnd(), WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
    }
    int countInCaption(COLORREF colour) {
        int count = 0;
        for (int y = 4; y < 23; ++y)
            for (int x = 8; x < 200; ++x)
                if (windowPixel(hwnd(), POINT{x, y}) == colour) ++count;
        return count;
    }
};

}  // namespace formtest
