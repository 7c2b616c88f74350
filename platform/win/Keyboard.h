#pragma once
// The keyboard layout: the characters that a key message gives when TranslateMessage turns it
// into WM_CHAR. A display reports, with each press, the text that its own layout and input method
// made of it; the window system keeps it by the key's scan code until the key message is
// translated. A key that comes without such a text (a test's injected virtual key) follows the US
// layout.
//
// Threads: any thread.

#include <string>

#include "platform/win/WinUser.h"

namespace win {

// Keeps `text` (UTF-8) as what the press of the key with `scanCode` (1 to 255) typed.
void recordKeyText(UINT scanCode, const std::string& text);

// The characters of a WM_KEYDOWN or WM_SYSKEYDOWN with the keys held as of that message (Shift,
// Ctrl: the thread's key state once it was taken from the queue).
std::u32string keyCharacters(WPARAM virtualKey, LPARAM keyData);

// What a key of a US keyboard types, with or without Shift; 0 for keys that type nothing.
char32_t usLayoutCharacter(int virtualKey, bool shift);

} // namespace win
