#pragma once
// Window classes of the system itself: the classes that programs find by a fixed atom as well as
// by name (the dialog class "#32770" is atom 0x8002, the popup-menu class "#32768" atom 0x8000).
// A window created with MAKEINTATOM of such an atom carries the atom, not a name, in the class
// member of its creation record, which is what window hooks look at.
//
// Threads: register before other threads create windows of the class.

#include "platform/win/WinUser.h"

namespace win {

// Registers `windowClass` under `atom`; returns the atom, or 0 when the name or the atom is taken.
ATOM registerSystemClass(const WNDCLASS& windowClass, ATOM atom);

} // namespace win
