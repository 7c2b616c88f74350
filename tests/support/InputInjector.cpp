/*
 * Turns each test gesture into injected device events, then lets settle() drain the thread's queue
 * unless pumping is off. Compound gestures reuse the simple ones, so a click settles once after
 * the press and again after the release.
 */
#include "tests/support/InputInjector.h"

#include <cctype>

#include "tests/support/MessagePump.h"

namespace testing_support {

void InputInjector::settle() {
    if (pump_) pumpMessages();
}

void InputInjector::moveTo(POINT screen) {
    win::injectMouseMove(screen);
    settle();
}

void InputInjector::press(POINT screen, win::MouseButton button) {
    win::injectMouseMove(screen);
    win::injectMouseButton(button, true, screen);
    settle();
}

void InputInjector::release(POINT screen, win::MouseButton button) {
    win::injectMouseButton(button, false, screen);
    settle();
}

void InputInjector::click(POINT screen, win::MouseButton button) {
    press(screen, button);
    release(screen, button);
}

void InputInjector::wheel(int delta, POINT screen) {
    win::injectMouseWheel(delta, screen);
    settle();
}

void InputInjector::keyDown(int virtualKey) {
    win::injectKey(virtualKey, true);
    settle();
}

void InputInjector::keyUp(int virtualKey) {
    win::injectKey(virtualKey, false);
    settle();
}

void InputInjector::key(int virtualKey) {
    keyDown(virtualKey);
    keyUp(virtualKey);
}

void InputInjector::type(const std::string& text) {
    for (char c : text) {
        // The character functions take no negative values, and a plain char may be signed.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool upper = std::isupper(u) != 0;
        if (upper) win::injectKey(VK_SHIFT, true);
        // Letter keys are numbered by their capitals: "Hi" gives shift down, H, shift up, I.
        key(std::toupper(u));
        if (upper) win::injectKey(VK_SHIFT, false);
    }
    settle();
}

} // namespace testing_support
