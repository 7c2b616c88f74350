#pragma once
// The colour tests' desktop: the library's colour form opened on its own (no skin manager, so it
// paints as plain controls), or run through TvColorDialog with a script for its modal loop.
//
// Colours are TColor values (red in the lowest byte); RRGGBB texts are written as they stand.

#include <functional>
#include <memory>

#include "platform/win/ModalLoop.h"
#include "skin/controls/vColorDialog.h"
#include "skin/controls/vDialogs.h"
#include "tests/skin/engine/Probe.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

namespace colourtest {

using testskin::Owned;

// A TColor as the COLORREF a DC reads (the same byte order).
inline COLORREF rgbOf(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }
constexpr TColor rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// A point of a control on the screen.
inline POINT screenOf(TControl* control, int x, int y) {
    const TPoint p = control->ClientToScreen(TPoint{x, y});
    return POINT{p.X, p.Y};
}
inline COLORREF pixelOf(TControl* control, int x, int y) {
    return testing_support::screenPixel(screenOf(control, x, y)) & 0xFFFFFF;
}

class ColourFixture : public testing_support::DesktopFixture {
protected:
    Owned<TvColorDialog> dialog{NewObject<TvColorDialog>(nullptr)};
    Owned<TvColorDialogForm> form;

    void TearDown() override {
        form.reset();
        dialog.reset();
        vColorDialogForm = nullptr;
        DesktopFixture::TearDown();
    }
    // The form shown for the dialog's colour, as TvColorDialog would show it but not modally.
    TvColorDialogForm* open(TColor color) {
        dialog->SetColor(color);
        form.reset(NewObject<TvColorDialogForm>(nullptr));
        form->OwnerDialog = dialog.get();
        form->Show();
        testing_support::pumpMessages();
        return form.get();
    }
    // Runs the dialog; `whileOpen` is called once with the form as soon as it is up and must
    // close it (or start something that does).
    bool run(const std::function<void(TvColorDialogForm*)>& whileOpen) {
        bool done = false;
        win::ScopedModalIdleHandler idle([&] {
            if (done || !vColorDialogForm || !vColorDialogForm->Visible()) return false;
            done = true;
            whileOpen(vColorDialogForm);
            return true;
        });
        const bool result = dialog->Execute();
        EXPECT_TRUE(done) << "the colour form did not come up";
        return result;
    }
};

}  // namespace colourtest
