#pragma once
// Another client of a test's private X server that holds the keyboard grab for its lifetime, as
// a screen locker, another program's menu or a window manager's switcher does. No X headers here.

#include <string>

// Xlib's display, named without its header.
struct _XDisplay;

namespace testing_support {

class KeyboardGrab {
public:
    explicit KeyboardGrab(const std::string& serverName);
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Whether the server gave it the grab.
    bool held() const { return held_; }

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    bool held_ = false;
};

} // namespace testing_support
