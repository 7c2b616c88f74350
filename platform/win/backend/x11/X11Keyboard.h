#pragma once
// Keys of the X display as the window system knows them: the virtual key of a key event, and the
// text that the display's keyboard layout and input method make of a press (which reaches the
// window as WM_CHAR).
//
// Threads: a KeyboardText is used under the lock of the display it was made for.

#include <string>

#include <X11/Xlib.h>

namespace win {

// Windows' virtual key of an X key symbol; 0 for a symbol without one.
int virtualKeyOfKeySym(KeySym symbol);

// The virtual key of a key event whose press typed `typed` (the symbol after the modifiers):
// the key's own first-level symbol decides (Shift+1 is still the 1 key, Shift+. still
// VK_OEM_PERIOD), except on the keypad, whose keys change with NumLock (VK_DECIMAL or VK_DELETE).
int virtualKeyOfEvent(XKeyEvent& event, KeySym typed);

// The display's input method, when it offers one, with an input context per window; without one,
// key symbols are turned into text directly.
class KeyboardText {
public:
    explicit KeyboardText(Display* display);
    ~KeyboardText();
    KeyboardText(const KeyboardText&) = delete;
    KeyboardText& operator=(const KeyboardText&) = delete;

    // An input context for `window`; nullptr without an input method. Freed with forget().
    XIC contextFor(::Window window);
    void forget(XIC context);
    // The events that the input method needs to see on windows of its contexts.
    long eventsWanted(XIC context) const;
    // The text of a key press in UTF-8; empty for keys that type nothing and for presses the
    // input method keeps (the first key of a compose sequence).
    std::string textOf(XIC context, XKeyEvent& press) const;

private:
    Display* display_;
    XIM method_ = nullptr;
};

} // namespace win
