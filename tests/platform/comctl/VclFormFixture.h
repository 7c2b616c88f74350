#pragma once
// The class library's controls on a borderless 400 x 300 form at the screen's corner, in the
// fixed test font (16 pixels high, 8 wide per character); input at the controls' points.

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace testing_support {

class VclFormTest : public DesktopFixture {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->Font()->SetName("QuaymorTestFixed");
        form->Font()->SetHeight(-16);
    }
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    void show() {
        form->Show();
        pumpMessages();
    }
    // A point of a control's client area on the screen.
    static POINT at(TControl* control, int x, int y) { return control->ClientToScreen(TPoint(x, y)); }
    static COLORREF sys(int index) { return GetSysColor(index); }

    TForm* form = nullptr;
    InputInjector input;
};

} // namespace testing_support
