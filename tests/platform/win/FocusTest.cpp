// The keyboard and the activation as the focus comes and goes: keys held when another program
// takes the keyboard are forgotten, the modifiers a device reports with a key count over those
// seen before, and a window that waits for its modal window hands clicks and activations on to it.

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

class KeyboardFocus : public DesktopFixture {
protected:
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }

    // A key struck with the modifiers the device reports held.
    void strike(int virtualKey, const win::HeldModifiers& held) {
        win::injectKey(virtualKey, true, 0, nullptr, &held);
        win::injectKey(virtualKey, false, 0, nullptr, &held);
        pumpMessages();
    }

    // The owner of a dialog that waits for a message box, all disabled but the box, and another
    // window over the box.
    void makeWaitingWindows() {
        owner = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 400, 300));
        dialog = spyClass.create(WS_POPUP | WS_CAPTION | WS_VISIBLE, Rect(50, 50, 350, 250), owner);
        box = spyClass.create(WS_POPUP | WS_CAPTION | WS_VISIBLE, Rect(100, 100, 250, 180), dialog);
        other = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(90, 90, 260, 190));
        EnableWindow(owner, FALSE);
        EnableWindow(dialog, FALSE);
    }
    // The operator worked in the other window last, then went to another program.
    void comeBackFromAnotherProgram() {
        SetActiveWindow(other);
        win::deactivateApplication();
        pumpMessages();
        log.clear();
    }

    MessageLog log;
    SpyWindowClass spyClass{log, "QuaymorFocusSpy"};
    InputInjector input;
    HWND owner = nullptr;
    HWND dialog = nullptr;
    HWND box = nullptr;
    HWND other = nullptr;
};

// Alt and Shift are held when another program takes the focus (Alt+Tab) and released there: back
// in the window, a key is a plain key again. Caps Lock stays as it was toggled.
TEST_F(KeyboardFocus, KeysHeldWhenAnotherProgramTakesTheFocusAreForgotten) {
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    input.key(VK_CAPITAL);
    input.keyDown(VK_MENU);
    input.keyDown(VK_SHIFT);
    win::deactivateApplication();
    pumpMessages();
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock stays on";

    input.click(Point(100, 100));
    ASSERT_EQ(GetFocus(), top);
    log.clear();
    input.key('A');
    EXPECT_EQ(log.typedInto(top), U"a");
    EXPECT_EQ(log.count(WM_KEYDOWN, top), 1);
    EXPECT_EQ(log.count(WM_SYSKEYDOWN, top), 0) << "no Alt chord";
    EXPECT_EQ(log.count(WM_SYSCHAR, top), 0);
}

// The window manager grabbed the keyboard (its window menu) while Alt was held, and Alt was
// released there: the next key comes with no modifier held, and counts as plain. A modifier held
// without its press having come here counts too.
TEST_F(KeyboardFocus, TheModifiersADeviceReportsWithAKeyCountOverThoseSeenBefore) {
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    input.keyDown(VK_MENU);
    log.clear();
    strike('A', win::HeldModifiers{});
    EXPECT_EQ(log.typedInto(top), U"a");
    EXPECT_EQ(log.count(WM_SYSKEYDOWN, top), 0) << "Alt was released elsewhere";
    log.clear();
    strike('B', win::HeldModifiers{true, false, false});
    EXPECT_EQ(log.typedInto(top), U"B") << "Shift is held, though its press went elsewhere";
    log.clear();
    strike('C', win::HeldModifiers{false, false, true});
    EXPECT_EQ(log.count(WM_SYSKEYDOWN, top), 1) << "Alt held: an Alt chord";
    EXPECT_EQ(log.count(WM_KEYDOWN, top), 0);
}

// A click on the dialog, or on its owner, activates the box that they wait for and brings it to
// the front; the disabled windows take no click.
TEST_F(KeyboardFocus, AClickOnAWindowWaitingForItsModalWindowBringsThatWindowForward) {
    makeWaitingWindows();
    for (const POINT where : {Point(60, 240), Point(10, 290)}) {
        SCOPED_TRACE(where == Point(60, 240) ? "the dialog" : "the owner");
        comeBackFromAnotherProgram();
        input.click(where);
        EXPECT_EQ(GetActiveWindow(), box);
        EXPECT_EQ(GetTopWindow(nullptr), box) << "the box comes over the other window";
        EXPECT_EQ(log.count(WM_LBUTTONDOWN) + log.count(WM_NCLBUTTONDOWN), 0);
        EXPECT_EQ(log.count(WM_ACTIVATE, owner) + log.count(WM_ACTIVATE, dialog), 0);
    }
}

// The display's window manager activates the owner or the dialog (the operator comes back from
// another program through it): the box takes the activation and comes to the front. An enabled
// window takes its own.
TEST_F(KeyboardFocus, TheDisplaysActivationOfAWindowWaitingForItsModalWindowGoesToThatWindow) {
    makeWaitingWindows();
    for (HWND activated : {owner, dialog}) {
        comeBackFromAnotherProgram();
        EXPECT_EQ(win::activateFromDisplay(activated), box);
        EXPECT_EQ(GetActiveWindow(), box);
        EXPECT_EQ(GetTopWindow(nullptr), box);
        EXPECT_EQ(log.count(WM_ACTIVATE, owner) + log.count(WM_ACTIVATE, dialog), 0);
    }
    EXPECT_EQ(win::activateFromDisplay(other), other);
    EXPECT_EQ(GetActiveWindow(), other);
}

} // namespace
