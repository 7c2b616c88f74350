// Modal forms and the windows that wait for them: a modal form belongs to the window it was raised
// from, a click on that window brings the modal form forward, and a form waiting for a modal form
// fires no activation events.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/win/ModalLoop.h"
#include "tests/support/DesktopFixture.h"

using namespace testing_support;

namespace {

class ModalForms : public DesktopFixture {
protected:
    void SetUp() override {
        main = NewObject<TForm>(Application);
        main->SetBounds(0, 0, 500, 400);
        Application->SetMainForm(main);
        dialog = NewObject<TForm>(Application);
        dialog->SetBounds(50, 50, 400, 300);
        box = NewObject<TForm>(Application);
        box->SetBounds(150, 120, 200, 100);
        for (auto [form, name] : {std::pair{main, "main"}, {dialog, "dialog"}, {box, "box"}}) {
            form->OnActivate = [this, name = std::string(name)](TObject*) { events.push_back(name + " activated"); };
            form->OnDeactivate = [this, name = std::string(name)](TObject*) { events.push_back(name + " deactivated"); };
        }
        main->Show();
    }
    void TearDown() override {
        for (TForm* form : {box, dialog, main}) form->Free();
        Application->SetMainForm(nullptr);
        DesktopFixture::TearDown();
    }

    static void clickAt(TPoint screen) {
        win::injectMouseMove(screen);
        win::injectMouseButton(win::MouseButton::Left, true, screen);
        win::injectMouseButton(win::MouseButton::Left, false, screen);
    }

    TForm* main = nullptr;
    TForm* dialog = nullptr;
    TForm* box = nullptr;
    std::vector<std::string> events;
};

// The dialog raises a box: the box belongs to the dialog while it waits (the display keeps it over
// the dialog), and the operator, back from another program, clicks the dialog: the box is what
// comes forward and takes the activation. Once answered, the box belongs where it was made again.
TEST_F(ModalForms, AModalFormBelongsToTheWindowItWasRaisedFromAndAClickThereBringsItForward) {
    HWND boxOwner = nullptr;
    HWND activeAfterTheClick = nullptr;
    HWND frontAfterTheClick = nullptr;
    int step = 0;
    win::ScopedModalIdleHandler script([&] {
        switch (++step) {
        case 1: box->ShowModal(); break;  // from the dialog's loop
        case 2:                           // in the box's loop
            boxOwner = GetWindow(box->Handle(), GW_OWNER);
            SetActiveWindow(main->Handle());  // nothing to it: the main window waits too
            win::deactivateApplication();
            clickAt(dialog->ClientToScreen(TPoint(10, dialog->ClientHeight() - 10)));
            activeAfterTheClick = GetActiveWindow();
            frontAfterTheClick = GetTopWindow(nullptr);
            box->SetModalResult(mrOk);
            break;
        case 3: dialog->SetModalResult(mrOk); break;
        default: break;
        }
        return true;
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(boxOwner, dialog->Handle());
    EXPECT_EQ(activeAfterTheClick, box->Handle());
    EXPECT_EQ(frontAfterTheClick, box->Handle());
    EXPECT_EQ(GetWindow(box->Handle(), GW_OWNER), main->Handle());
    EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER), main->Handle());
}

// While the dialog is modal, the main window is activated anyway (by code, or a window manager
// that knows nothing of the dialog): the main form fires no OnActivate under the dialog. Once the
// dialog is gone, the main form is activated as after any dialog.
TEST_F(ModalForms, AFormWaitingForAModalFormFiresNoActivationEvents) {
    std::vector<std::string> whileModal;
    win::ScopedModalIdleHandler script([&] {
        const std::size_t before = events.size();
        SetActiveWindow(main->Handle());
        whileModal.assign(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
        dialog->SetModalResult(mrOk);
        return true;
    });
    events.clear();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(whileModal, std::vector<std::string>{});
    EXPECT_EQ(events, (std::vector<std::string>{"main deactivated", "dialog activated", "dialog deactivated",
                                                "main activated"}));
}

} // namespace
