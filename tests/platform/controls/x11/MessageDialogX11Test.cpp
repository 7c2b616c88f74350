// A message dialog form of the class library shown on a private X server and answered with keys.

#include <thread>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Dialogs.h"
#include "tests/platform/controls/x11/ControlsX11Fixture.h"

namespace {

TEST_F(ControlsX11Test, AMessageDialogFormIsShownOnTheDisplayAndAnsweredWithKeys) {
    struct Case {
        TMsgDlgButtons buttons;
        const char* keys;
        int expected;
    };
    const Case cases[] = {
        {mbYesNo, "Return", mrYes},            // Yes is the default button
        {mbYesNo, "Escape", mrNo},             // No is the cancel button
        {mbYesNoCancel, "Tab Return", mrNo},   // Tab moves to No, Enter presses it
        {mbOKCancel, "Escape", mrCancel},
    };
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    for (const Case& c : cases) {
        std::thread answerer = answerNextWindowWith(c.keys);
        const int answer = MessageDlg("Delete this item?", mtConfirmation, c.buttons, 0);
        answerer.join();
        EXPECT_EQ(answer, c.expected) << c.keys;
        EXPECT_GT(mapped_.Width(), 100) << "the dialog was not seen on the display";
    }
}

} // namespace
