#pragma once
// Why an X display cannot be opened, in words for a person: the display is tried once more
// through the X protocol's connection library, which tells a name that is no display's, a screen
// the display lacks and a connection the system refused apart, where Xlib only fails.
//
// Threads: any thread.

#include <string>

namespace win {

// "DISPLAY is not set"; "not a display name"; "the display has no screen 5"; the system's words
// for the failed connection ("Connection refused", "No such file or directory"); "no connection
// could be made to it" (an unknown host); "the X server refused the connection" (an authorization
// that failed: the server's own words, when it gave some, are on standard error before).
// `displayName` nullptr: DISPLAY.
std::string x11DisplayFailure(const char* displayName);

} // namespace win
