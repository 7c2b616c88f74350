// The keyboard and the activation as the focus comes and goes: each key message is read with the
// keys as they were when it came, keys held when another program takes the keyboard are
// forgotten, the modifiers a device reports with a key count over those seen before, and a window
// that waits for its modal window hands clicks and activations on to it.

#include <gtest/gtest.h>

#include <vector>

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

// What a handler read of the keys when its message came.
struct KeysRead {
    UINT message;
    WPARAM key;
    bool control;  // GetKeyState: as of the message
    bool c;
    bool leftButton;
    bool controlNow;  // GetAsyncKeyState: as the device is now
    bool operator==(const KeysRead&) const = default;
};

void PrintTo(const KeysRead& r, std::ostream* out) {
    *out << messageName(r.message) << "(" << r.key << ") control " << r.control << " c " << r.c << " left "
         << r.leftButton << " control now " << r.controlNow;
}

// Ctrl+C comes in one batch, all four keys before the program looks: each message is read with
// the keys of its own moment, and the character typed is Ctrl+C's, right after the press. A
// click in one batch likewise. The device's own state is already all released.
TEST_F(KeyboardFocus, KeysComingInOneBatchAreEachReadAsTheyWereWhenTheirMessageCame) {
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    pumpMessages();
    std::vector<KeysRead> read;
    spyClass.setHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            read.push_back({message, message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ? 0 : wParam,
                            GetKeyState(VK_CONTROL) < 0, GetKeyState('C') < 0, GetKeyState(VK_LBUTTON) < 0,
                            GetAsyncKeyState(VK_CONTROL) < 0});
        return std::nullopt;
    });
    win::injectKey(VK_CONTROL, true);
    win::injectKey('C', true);
    win::injectKey('C', false);
    win::injectKey(VK_CONTROL, false);
    win::injectMouseButton(win::MouseButton::Left, true, Point(100, 100));
    win::injectMouseButton(win::MouseButton::Left, false, Point(100, 100));
    pumpMessages();
    const std::vector<KeysRead> expected = {
        {WM_KEYDOWN, VK_CONTROL, true, false, false, false},
        {WM_KEYDOWN, 'C', true, true, false, false},
        {WM_CHAR, 0x03, true, true, false, false},
        {WM_KEYUP, 'C', true, false, false, false},
        {WM_KEYUP, VK_CONTROL, false, false, false, false},
        {WM_LBUTTONDOWN, 0, false, false, true, false},
        {WM_LBUTTONUP, 0, false, false, false, false},
    };
    EXPECT_EQ(read, expected);
}

// The keyboard goes to another program while the messages of keys pressed here still wait, and
// a window goes while the releases of its chord wait: once they are handled or gone, no key
// counts as held.
TEST_F(KeyboardFocus, NoKeyStaysHeldWhoseReleaseNeverCameOrWentWithItsWindow) {
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    pumpMessages();
    win::injectKey(VK_MENU, true);
    win::injectKey(VK_SHIFT, true);
    win::deactivateApplication();
    pumpMessages();
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // Ctrl+W closes the window before the releases of Ctrl and W are read.
    input.click(Point(100, 100));
    ASSERT_EQ(GetFocus(), top);
    spyClass.setHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == 'W' && GetKeyState(VK_CONTROL) < 0) DestroyWindow(hwnd);
        return std::nullopt;
    });
    win::injectKey(VK_CONTROL, true);
    win::injectKey('W', true);
    win::injectKey('W', false);
    win::injectKey(VK_CONTROL, false);
    pumpMessages();
    EXPECT_FALSE(IsWindow(top)) << "Ctrl+W was read as a chord";
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState('W'), 0);
}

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
