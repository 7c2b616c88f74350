/*
 * Puts a borderless white form on screen before the test body runs, with the skin already made;
 * probe() then adds controls to the form and section() gives access to the skin's entries for
 * changes.
 */
#pragma once
// A shown form on the headless desktop with the engine's test skin as the default manager.

#include "platform/vcl/Forms.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"

namespace testskin {

class EngineFixture : public testing_support::DesktopFixture {
protected:
    EngineSkin skin;
    Owned<TForm> form{new TForm(nullptr)};

    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(0x00FFFFFF);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        // The form must go while the skin and the desktop still exist.
        form.reset();
        DesktopFixture::TearDown();
    }
    template <class P = TProbe>
    P* probe(TWinControl* parent, const TRect& bounds, const String& section, int kind = 32) {
        // A null parent means the form itself.
        auto* control = new P(form.get(), parent ? parent : form.get(), bounds, section, kind);
        // Graphic controls have no window to create.
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->HandleNeeded();
        return control;
    }
    TvGeneralData& section(int index) { return skin.manager->SkinSections()[static_cast<std::size_t>(index)]; }
};

}  // namespace testskin
