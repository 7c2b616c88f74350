// Message boxes and the clipboard on a private X server: a box shown for real and answered with
// keys typed on the display, and text traded with another program of the display (xclip).

#include <cstring>
#include <string>
#include <thread>

#include "platform/controls/MessageBox.h"
#include "platform/controls/NativeClasses.h"
#include "platform/win/Windows.h"
#include "tests/platform/controls/x11/ControlsX11Fixture.h"

namespace {

void copyHere(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

std::string pasteHere() {
    if (!OpenClipboard(nullptr)) return "<not opened>";
    std::string text = "<no text>";
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(ControlsX11Test, AMessageBoxIsShownOnTheDisplayAndAnsweredWithKeys) {
    struct Case {
        UINT type;
        const char* keys;
        int expected;
    };
    const Case cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, "Return", IDOK},       // Enter presses the default (first) button
        {MB_OKCANCEL, "Escape", IDCANCEL},                     // Escape is Cancel
        {MB_YESNO | MB_DEFBUTTON2, "Return", IDNO},            // the second button made the default
        {MB_YESNOCANCEL, "Tab Return", IDNO},                  // Tab moves to No, Enter presses it
        {MB_YESNOCANCEL, "shift+Tab Return", IDCANCEL},        // Shift+Tab, typed in one go, goes back
        {MB_YESNOCANCEL | MB_ICONWARNING, "n", IDNO},          // the mnemonic of "&No"
        {MB_OK, "Escape", IDOK},                               // a box with OK alone closes with OK
    };
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    controls::takeShownMessageBoxes();
    for (const Case& c : cases) {
        std::thread answerer = answerNextWindowWith(c.keys);
        const int answer = MessageBox(nullptr, "Keep the received positions?", "Quaymor", c.type);
        answerer.join();
        EXPECT_EQ(answer, c.expected) << c.keys;
        EXPECT_GT(mapped_.Width(), 100) << "the box was not seen on the display";
        const auto boxes = controls::takeShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Keep the received positions?");
        EXPECT_EQ(boxes[0].caption, "Quaymor");
        EXPECT_EQ(boxes[0].answer, c.expected);
    }
}

// Ctrl+C on a box shown on the display hands its caption and text to another program.
TEST_F(ControlsX11Test, ControlCOnAMessageBoxCopiesWhatItSaysForAnotherProgram) {
    if (!available("xclip")) GTEST_SKIP() << "xclip is not installed";
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    std::thread answerer = answerNextWindowWith("ctrl+c Return");
    const int answer = MessageBox(nullptr, "Port /dev/ttyUSB0 cannot be opened.", "Quaymor", MB_OK | MB_ICONERROR);
    answerer.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(pasteElsewhere(), "Quaymor\n\nPort /dev/ttyUSB0 cannot be opened.");
}

TEST_F(ControlsX11Test, TextCopiedHereIsPastedByAnotherProgramInEachTextForm) {
    if (!available("xclip")) GTEST_SKIP() << "xclip is not installed";
    copyHere("Pêche 42");
    EXPECT_EQ(pasteElsewhere(), "Pêche 42");
    // Latin-1 for old programs: ê is the one byte 0xEA.
    EXPECT_EQ(pasteElsewhere("STRING"), "P\xEA" "che 42");
    const std::string targets = pasteElsewhere("TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_NE(targets.find("STRING"), std::string::npos) << targets;
}

TEST_F(ControlsX11Test, TextCopiedByAnotherProgramIsPastedHereUntilTheProgramCopiesAgain) {
    if (!available("xclip")) GTEST_SKIP() << "xclip is not installed";
    copyHere("ours");
    copyElsewhere("MMSI 244 123 456 – theirs");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(pasteHere(), "MMSI 244 123 456 – theirs");
    copyHere("ours again");
    EXPECT_EQ(pasteHere(), "ours again");
    EXPECT_EQ(pasteElsewhere(), "ours again");
}

} // namespace
