#pragma once
// What a client shows the server of a display in its setup request to be let in, found as the X
// protocol's connection library finds it: the best entry of the user's authority file
// (XAUTHORITY, else ~/.Xauthority) for the server's address and the display's number, a cookie
// (MIT-MAGIC-COOKIE-1) shown as it stands, or a key (XDM-AUTHORIZATION-1) that makes this
// connection's own authenticator. Nothing where the file holds no entry for the display.
//
// Threads: any.

#include <string>

namespace win {

struct X11Authorization {
    std::string name;
    std::string data;
};

// For the socket `fd`, connected to the server of display number `display`.
X11Authorization x11AuthorizationFor(int fd, int display);

} // namespace win
