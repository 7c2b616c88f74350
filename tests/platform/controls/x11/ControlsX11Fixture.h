#pragma once
// The controls on a private X server: the test watches which window the server maps (as a person
// would see it appear) and answers it with keys, and trades clipboard text with xclip, another
// program of the display. No X headers here: the class library's names clash with Xlib's.

#include <string>
#include <thread>

#include "platform/win/Windows.h"
#include "tests/support/X11Fixture.h"

struct _XDisplay;

class ControlsX11Test : public testing_support::X11Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits (a few seconds at most) for the next window the server maps, then points at its
    // middle, where keys typed on a display without a window manager go, and types `keys`.
    std::thread answerNextWindowWith(const std::string& keys);
    // What xclip reads from the clipboard with `target`.
    std::string pasteElsewhere(const std::string& target = "UTF8_STRING");
    // xclip copies `text` and stays in the background to hand it out; its background part may
    // take the selection after the command returned, which is awaited (a few seconds at most).
    void copyElsewhere(const std::string& text);
    static bool available(const char* program);

    _XDisplay* watcher_ = nullptr;
    // The last window seen mapped.
    RECT mapped_{};
};
