// Modal forms and the windows that wait for them: a modal form belongs to the window it was raised
// from, a click on that window brings the modal form forward, a form waiting for a modal form
// fires no activation events, and a dialog or a box closing leaves the application active.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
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
        Application->OnActivate = nullptr;
        Application->OnDeactivate = nullptr;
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

// The dialog raises a form and a system message box, each answered, and is closed itself: each
// time the activation goes back to a window of the program, and the application, active all
// along, fires neither of its events. Only another program taking the desktop and the operator
// coming back to the station through the display do.
TEST_F(ModalForms, ADialogOrABoxClosingLeavesTheApplicationActive) {
    Application->OnActivate = [this](TObject*) { events.push_back("application activated"); };
    Application->OnDeactivate = [this](TObject*) { events.push_back("application deactivated"); };
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    int answer = 0;
    int step = 0;
    win::ScopedModalIdleHandler script([&] {
        switch (++step) {
        case 1: box->ShowModal(); break;                   // from the dialog's loop
        case 2: box->SetModalResult(mrOk); break;          // in the box's loop
        case 3: answer = MessageBox(dialog->Handle(), "Saved.", "Station", MB_OK); break;
        case 4:                                            // in the message box's loop
            win::injectKey(VK_RETURN, true);
            win::injectKey(VK_RETURN, false);
            break;
        case 5: dialog->SetModalResult(mrOk); break;
        default: return false;
        }
        return true;
    });
    ASSERT_EQ(GetActiveWindow(), main->Handle());
    events.clear();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"main deactivated", "dialog activated", "dialog deactivated",
                                                "box activated", "box deactivated", "dialog activated",
                                                "dialog deactivated", "main activated"}));
    EXPECT_EQ(GetActiveWindow(), main->Handle());

    events.clear();
    win::deactivateApplication();
    win::activateFromDisplay(main->Handle());
    EXPECT_EQ(events, (std::vector<std::string>{"application deactivated", "application activated"}));
}

} // namespace
