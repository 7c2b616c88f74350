#pragma once
// The xfce programs the tests start (the window manager xfwm4, the panel) read their settings
// through xfconfd, which they reach on a session bus: each runs under a bus of its own.

namespace testing_support {

inline constexpr const char* sessionBusPath = "/usr/bin/dbus-run-session";

} // namespace testing_support
