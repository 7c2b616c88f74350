// What a thread handles as the operator's input (handlingOperatorInput), by which a display's
// backend tells a window the operator asked for from one the program shows by itself: a key or a
// button taken from the queue, the characters a key typed, a message posted while handling one
// (the command a popup menu posts for the item chosen), a button on a notification-area icon. Not
// the pointer passing, a timer, another thread's post or send, nor anything once the thread has
// waited for its next message.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win/Input.h"
#include "platform/win/Windows.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;
using menu_tests::MenuScript;

namespace {

constexpr UINT postedAfterInput = WM_APP + 1;
constexpr UINT postedByAnotherThread = WM_APP + 2;
constexpr UINT sentByAnotherThread = WM_APP + 3;
constexpr UINT iconCallback = WM_APP + 4;
constexpr UINT_PTR timerId = 7;

class OperatorInput : public DesktopFixture {
protected:
    void SetUp() override {
        window = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 300, 200));
        pumpMessages();
        spyClass.setHandler([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // Each message noted with the notion in force while it is handled; a click also
            // posts a message of the program's own.
            const bool operatorInput = win::handlingOperatorInput();
            switch (message) {
            case WM_LBUTTONUP:
                PostMessage(window, postedAfterInput, 0, 0);
                [[fallthrough]];
            case WM_LBUTTONDOWN:
            case WM_MOUSEMOVE:
            case WM_KEYDOWN:
            case WM_CHAR:
            case WM_COMMAND:
            case WM_TIMER:
            case postedAfterInput:
            case postedByAnotherThread:
            case sentByAnotherThread:
                seen[message] = operatorInput;
                break;
            case iconCallback: seen[static_cast<UINT>(lParam)] = operatorInput; break;
            default: break;
            }
            (void)wParam;
            return std::nullopt;
        });
    }
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    std::optional<bool> seenFor(UINT message) const {
        auto found = seen.find(message);
        return found == seen.end() ? std::nullopt : std::optional<bool>(found->second);
    }

    MessageLog log;
    SpyWindowClass spyClass{log, "OperatorInput"};
    InputInjector input;
    HWND window = nullptr;
    std::map<UINT, bool> seen;
};

TEST_F(OperatorInput, KeysButtonsAndWhatTheyPostAreTheOperatorsThePointerPassingIsNot) {
    input.moveTo(Point(50, 60));
    input.click(Point(50, 60));
    input.key('A');
    const struct {
        UINT message;
        bool operatorInput;
        const char* what;
    } cases[] = {
        {WM_MOUSEMOVE, false, "the pointer passing"},
        {WM_LBUTTONDOWN, true, "a button pressed"},
        {WM_LBUTTONUP, true, "a button let go"},
        {postedAfterInput, true, "a message posted while handling the click"},
        {WM_KEYDOWN, true, "a key"},
        {WM_CHAR, true, "the character it typed"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.what);
        EXPECT_EQ(seenFor(expected.message), std::optional<bool>(expected.operatorInput));
    }
}

TEST_F(OperatorInput, TimersAndOtherThreadsAreNotTheOperatorsEvenRightAfterAClick) {
    SetTimer(window, timerId, 100, nullptr);
    input.click(Point(50, 60));
    // Straight after the click, before the thread waits: another thread's send and post.
    std::thread other([this] {
        PostMessage(window, postedByAnotherThread, 0, 0);
        SendMessage(window, sentByAnotherThread, 0, 0);
    });
    // The send waits for this thread to serve it.
    while (!seenFor(sentByAnotherThread) || !seenFor(postedByAnotherThread)) {
        pumpMessages();
        std::this_thread::yield();
    }
    other.join();
    time.advance(150);
    KillTimer(window, timerId);
    EXPECT_EQ(seenFor(WM_LBUTTONUP), std::optional<bool>(true));
    EXPECT_EQ(seenFor(sentByAnotherThread), std::optional<bool>(false)) << "another thread's send";
    EXPECT_EQ(seenFor(postedByAnotherThread), std::optional<bool>(false)) << "another thread's post";
    EXPECT_EQ(seenFor(WM_TIMER), std::optional<bool>(false)) << "a timer";
    EXPECT_FALSE(win::handlingOperatorInput()) << "the thread waited since";
}

// A menu's item chosen by the keyboard: the command the menu posts is handled as the operator's
// input, whichever message loop takes it.
TEST_F(OperatorInput, TheCommandOfAMenuItemChosenIsTheOperators) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 41, "Configuration");
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_RETURN);
    MenuScript script(std::move(steps));
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, 0, window, nullptr);
    pumpMessages();
    EXPECT_FALSE(script.overran());
    EXPECT_EQ(seenFor(WM_COMMAND), std::optional<bool>(true));
    DestroyMenu(menu);
}

TEST_F(OperatorInput, AButtonOnANotificationAreaIconIsTheOperatorsAMoveIsNot) {
    win::postNotifyIconMouse(window, iconCallback, 1, WM_MOUSEMOVE);
    win::postNotifyIconMouse(window, iconCallback, 1, WM_LBUTTONDBLCLK);
    pumpMessages();
    EXPECT_EQ(seenFor(WM_MOUSEMOVE), std::optional<bool>(false));
    EXPECT_EQ(seenFor(WM_LBUTTONDBLCLK), std::optional<bool>(true));
}

} // namespace
