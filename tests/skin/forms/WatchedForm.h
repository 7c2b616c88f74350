#pragma once
// A skinned form whose own window procedure (the one below the provider) is watched: the tests
// read which messages the provider lets through, and look at the screen while one of them passes.
// The form skin's numbers are those of FormsTestSkin.h.

#include <functional>
#include <set>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"

namespace formtest {

class WatchedForm : public FormSkinning {
protected:
    // Called with every message that reaches the form's own procedure.
    std::function<void(TMessage&)> watcher;

    void TearDown() override {
        // The watcher may hold the test body's locals; the form still hears messages as it goes.
        watcher = nullptr;
        FormSkinning::TearDown();
    }

    // The form with the forms skin (extended borders on request) and, on request, a main menu
    // "File"; shown unless asked otherwise.
    void build(bool extendedBorders = false, bool withMenu = false, bool showNow = true) {
        skin.reset();
        skin = std::make_unique<FormsSkin>(extendedBorders);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        if (withMenu) {
            auto* menu = new TMainMenu(form.get());
            auto* file = new TMenuItem(form.get());
            file->SetCaption("File");
            menu->Items()->Add(file);
            form->SetMenu(menu);
        }
        watchMessages(*form, watcher);
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        if (!showNow) return;
        form->Show();
        testing_support::pumpMessages();
    }

    // The messages among `wanted` that reached the form's own procedure while `action` ran, with
    // their WParam.
    std::vector<std::pair<UINT, WPARAM>> passedWhile(const std::set<UINT>& wanted, const std::function<void()>& action) {
        std::vector<std::pair<UINT, WPARAM>> passed;
        watcher = [&](TMessage& message) {
            if (wanted.count(message.Msg)) passed.emplace_back(message.Msg, message.WParam);
        };
        action();
        watcher = nullptr;
        return passed;
    }

    // Runs `probe` when `message` reaches the form's own procedure during `action`.
    void whilePassing(UINT message, const std::function<void()>& probe, const std::function<void()>& action) {
        watcher = [&](TMessage& m) {
            if (m.Msg == message) probe();
        };
        action();
        watcher = nullptr;
    }

    // The fixture's plain form again, after the last one and its skin went (one manager at a
    // time: the one going would take the default role with it).
    void showAgain(bool gradient = false) {
        form.reset();
        skin.reset();
        show(gradient);
    }

    HWND borderWindow() const {
        TvnBorderForm* border = provider->BorderForm();
        return border && border->BorderWindow ? border->BorderWindow->Handle() : nullptr;
    }
};

}  // namespace formtest
