#pragma once
// Injects mouse and keyboard input at screen points, as a device would, and pumps the queue
// after each event so that the messages have been handled when the call returns.
//
// Threads: the user-interface thread of the test.

#include <string>

#include "platform/win/Input.h"

namespace testing_support {

class InputInjector {
public:
    explicit InputInjector(bool pump = true) : pump_(pump) {}

    void moveTo(POINT screen);
    void press(POINT screen, win::MouseButton button = win::MouseButton::Left);
    void release(POINT screen, win::MouseButton button = win::MouseButton::Left);
    void click(POINT screen, win::MouseButton button = win::MouseButton::Left);
    void wheel(int delta, POINT screen);
    void keyDown(int virtualKey);
    void keyUp(int virtualKey);
    void key(int virtualKey);
    // Letters, digits and spaces as key strokes (shift for capitals).
    void type(const std::string& text);

private:
    void settle();
    bool pump_;
};

} // namespace testing_support
