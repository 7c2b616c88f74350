// Message boxes: the buttons of each type, the default button, recorded answers, and a box shown
// as a dialog and answered with a key.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/controls/MessageBox.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/NonClient.h"
#include "tests/platform/controls/ControlsFixture.h"
#include "tests/support/CopyAndAnswer.h"

using namespace testing_support;
using namespace controls;

namespace {

// These tests call MessageBox in two modes. In recorded mode no window appears and the answer
// comes from a script or from the default button. In shown mode a real dialog runs its own modal
// loop, so the calling test is blocked until the box is answered; an idle handler installed before
// the call finds the box, looks at it and sends the keys or clicks that end it. Shown boxes and
// beeps collect in lists shared by all tests, and taking a list empties it, which is why SetUp
// takes both.
class MessageBoxes : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        takeShownMessageBoxes();
        takeBeeps();
    }
};

// The captions of a box's buttons, in order, and its static texts.
struct BoxContents {
    std::vector<std::string> buttons;
    std::vector<std::string> texts;
    HWND defaultButton = nullptr;
};

// Walks the box's child windows from first to last, which gives the buttons in the order in which
// the box lays them out. Statics without text are left out. It must run while the box is up, since
// its windows are gone once MessageBox returns.
BoxContents contentsOf(HWND box) {
    BoxContents contents;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string name = GetClassNameString(child);
        if (name == "Button") contents.buttons.push_back(GetWindowTextString(child));
        if (name == "Static" && !GetWindowTextString(child).empty()) contents.texts.push_back(GetWindowTextString(child));
        // The button type is a number in the low bits of the style and not a set of flags, so it
        // is masked out and compared as a whole.
        if (name == "Button" && (GetWindowLongPtr(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) contents.defaultButton = child;
    }
    return contents;
}

TEST_F(MessageBoxes, RecordedBoxAnswersWithTheScriptOrTheDefaultButton) {
    {
        ScopedMessageBoxes recorded(MessageBoxMode::Recorded);
        // Without a script the default button answers: the second one of Yes and No.
        EXPECT_EQ(MessageBox(parent, "Save?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(MessageBox(parent, "Done", nullptr, MB_OK), IDOK);
    }
    {
        ScopedMessageBoxes scripted(MessageBoxMode::Recorded, [](const ShownMessageBox& box) {
            return box.text == "Retry?" ? IDRETRY : IDCANCEL;
        });
        EXPECT_EQ(MessageBox(parent, "Retry?", "Problem", MB_RETRYCANCEL | MB_ICONWARNING), IDRETRY);
    }
    // The records outlive the scopes that set the mode, so the boxes of both blocks are here, in
    // the order in which they were shown.
    const std::vector<ShownMessageBox> shown = takeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Save?");
    EXPECT_EQ(shown[0].caption, "Question");
    EXPECT_EQ(shown[0].style, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[1].caption, "Error") << "a box without a caption is captioned Error";
    EXPECT_EQ(shown[2].answer, IDRETRY);
}

// One kind of box and the key that answers it. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct ShownCase {
    const char* name;
    UINT style;
    int key;  // pressed in the box
    std::vector<std::string> buttons;
    int answer;
};

class ShownBoxes : public MessageBoxes, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownBoxes, BoxIsADialogOfItsButtonsAnsweredWithAKey) {
    const ShownCase& c = GetParam();
    ScopedMessageBoxes shown(MessageBoxMode::Shown);
    BoxContents contents;
    HWND box = nullptr;
    bool ownerEnabled = true;
    int step = 0;
    win::ScopedModalIdleHandler idle([&] {
        // The loop can become idle more than once, but the key must be injected a single time.
        // Returning false tells the loop that nothing was added.
        if (step++ > 0) return false;
        // 0x8002 is 32770, the class atom of dialogs, so a window of another class with the same
        // title is not taken for the box.
        box = FindWindow(MAKEINTATOM(0x8002), "Title");
        if (!box) return false;
        contents = contentsOf(box);
        // Noted here because the owner is enabled again by the time MessageBox returns.
        ownerEnabled = IsWindowEnabled(parent) != FALSE;
        win::injectKey(c.key, true);
        win::injectKey(c.key, false);
        return true;
    });
    const int answer = MessageBox(parent, "The text", "Title", c.style);
    // Checked first: if the handler never found the box, the contents are empty and the
    // comparisons below would mean nothing.
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(contents.buttons, c.buttons) << c.name;
    EXPECT_EQ(contents.texts, std::vector<std::string>{"The text"}) << c.name;
    EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the box is up";
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_FALSE(IsWindow(box));
    const auto recorded = takeShownMessageBoxes();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].answer, c.answer);
}

// The cases cover the ways a key can answer: Return presses the default button, Escape gives
// Cancel, or OK where OK is the only button, and a letter presses the button with that mnemonic
// without Alt. A letter's virtual key code is its capital character, hence 'N' and 'I'.
INSTANTIATE_TEST_SUITE_P(
    Types, ShownBoxes,
    ::testing::Values(ShownCase{"ok_enter", MB_OK, VK_RETURN, {"OK"}, IDOK},
                      ShownCase{"ok_escape", MB_OK, VK_ESCAPE, {"OK"}, IDOK},
                      ShownCase{"okcancel_escape", MB_OKCANCEL, VK_ESCAPE, {"OK", "Cancel"}, IDCANCEL},
                      ShownCase{"yesno_mnemonic", MB_YESNO, 'N', {"&Yes", "&No"}, IDNO},
                      ShownCase{"yesnocancel_second_default", MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN,
                                {"&Yes", "&No", "Cancel"}, IDNO},
                      ShownCase{"abortretryignore_mnemonic", MB_ABORTRETRYIGNORE, 'I', {"&Abort", "&Retry", "&Ignore"},
                                IDIGNORE},
                      ShownCase{"retrycancel_help", MB_RETRYCANCEL | MB_HELP, VK_RETURN, {"&Retry", "Cancel", "Help"},
                                IDRETRY}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// A box with a short text is as wide as its caption needs: the caption shows whole.
TEST_F(MessageBoxes, ShortTextLeavesTheCaptionWhole) {
    ScopedMessageBoxes shown(MessageBoxMode::Shown);
    const char* caption = "A caption longer than the text of its box";
    // The -1 also marks that the box has not been measured yet, so the handler measures and
    // answers once.
    int room = -1;
    win::ScopedModalIdleHandler idle([&] {
        HWND box = FindWindow(MAKEINTATOM(0x8002), caption);
        if (!box || room >= 0) return false;
        room = win::captionTextWidthOf(box);
        win::injectKey(VK_RETURN, true);
        win::injectKey(VK_RETURN, false);
        return true;
    });
    EXPECT_EQ(MessageBox(parent, "Done", caption, MB_OK), IDOK);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = win::createCaptionFont(false);
    // The caption is measured in a memory device context with the same kind of font that captions
    // are drawn in. The old font is selected back before the new one is deleted, because a font
    // must not be deleted while a device context uses it.
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE needed{};
    GetTextExtentPoint32(dc, caption, static_cast<int>(std::strlen(caption)), &needed);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_GE(room, needed.cx) << "the caption is cut";
}

// Ctrl+C on a shown box puts its caption and its text on the clipboard; the box stays up until
// it is answered. Ctrl+C is a chord also when its four keys come before the box looks at any.
TEST_F(MessageBoxes, ControlCCopiesTheCaptionAndTheText) {
    ScopedMessageBoxes shown(MessageBoxMode::Shown);
    for (const ChordTiming timing : {ChordTiming::Apart, ChordTiming::InOneBatch}) {
        SCOPED_TRACE(timing == ChordTiming::Apart ? "keys apart" : "in one batch");
        // Emptied before each pass, so that the text copied in the first pass cannot make the
        // second one succeed.
        ASSERT_TRUE(OpenClipboard(parent));
        EmptyClipboard();
        CloseClipboard();
        int step = 0;
        // The first argument tells the helper whether the box is up, and the helper counts its
        // progress in step, which is checked after the box has closed.
        win::ScopedModalIdleHandler idle(copyThenAnswer(
            [] { return FindWindow(MAKEINTATOM(0x8002), "Receiver") != nullptr; }, step, timing));
        EXPECT_EQ(MessageBox(parent, "Port /dev/ttyUSB0 cannot be opened.", "Receiver", MB_OK | MB_ICONERROR), IDOK);
        EXPECT_EQ(step, 3) << "the box was still up for Return";
        ASSERT_TRUE(OpenClipboard(parent));
        // The handle belongs to the clipboard, so it is locked and unlocked but not freed, and its
        // text is copied into a string before the clipboard is closed.
        auto text = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
        const std::string copied = text ? static_cast<const char*>(GlobalLock(text)) : "";
        if (text) GlobalUnlock(text);
        CloseClipboard();
        EXPECT_EQ(copied, "Receiver\n\nPort /dev/ttyUSB0 cannot be opened.");
    }
}

TEST_F(MessageBoxes, HelpButtonCallsTheCallbackWithTheContext) {
    ScopedMessageBoxes shown(MessageBoxMode::Shown);
    // The callback is a plain function pointer, so its lambda cannot capture anything. A static
    // variable can be used without a capture.
    static DWORD_PTR helpContext = 0;
    MSGBOXPARAMS params;
    params.hwndOwner = parent;
    params.lpszText = "Text";
    params.lpszCaption = "Title";
    params.dwStyle = MB_OK | MB_HELP;
    params.dwContextHelpId = 77;
    params.lpfnMsgBoxCallback = [](HELPINFO* info) { helpContext = info->dwContextId; };
    int step = 0;
    win::ScopedModalIdleHandler idle([&] {
        HWND box = FindWindow(MAKEINTATOM(0x8002), "Title");
        if (!box) return false;
        ++step;
        // Help does not end the box: it is still found on the next idle call, and there OK closes
        // it. Each click has a step of its own, so neither is repeated.
        if (step == 1) SendMessage(GetDlgItem(box, IDHELP), BM_CLICK, 0, 0);
        else if (step == 2) SendMessage(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        else return false;
        return true;
    });
    EXPECT_EQ(MessageBoxIndirect(&params), IDOK);
    EXPECT_EQ(helpContext, 77u);
}

TEST_F(MessageBoxes, IconBoxesBeepWithTheirKind) {
    ScopedMessageBoxes recorded(MessageBoxMode::Shown);
    int step = 0;
    win::ScopedModalIdleHandler idle([&] {
        // Return is injected once, for the one box this test shows.
        if (step++ > 0) return false;
        win::injectKey(VK_RETURN, true);
        win::injectKey(VK_RETURN, false);
        return true;
    });
    MessageBox(parent, "Careful", "Title", MB_OK | MB_ICONWARNING);
    // The beep carries the icon's part of the style alone, without the button bits. Taking it
    // empties the list, so the next check sees only the direct MessageBeep call.
    EXPECT_EQ(takeBeeps(), std::vector<UINT>{MB_ICONWARNING});
    MessageBeep(MB_ICONERROR);
    EXPECT_EQ(takeBeeps(), std::vector<UINT>{MB_ICONERROR});
}

} // namespace
