#include "platform/win/backend/x11/X11DisplayFailure.h"

#include "platform/rtl/SysUtils.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>

namespace win {

namespace {

// The errors of a connection that the system refused or could not make.
bool connectionRefused(int error) {
    switch (error) {
    case ECONNREFUSED: case ENOENT: case EACCES: case EPERM: case ETIMEDOUT: case EHOSTUNREACH:
    case ENETUNREACH: case EHOSTDOWN: case ECONNRESET: case EADDRNOTAVAIL: case ENOTDIR:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string x11DisplayFailure(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) return "DISPLAY is not set";
    int screen = 0;
    errno = 0;
    xcb_connection_t* connection = xcb_connect(name, &screen);
    const int error = errno;
    const int state = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (state) {
    case 0: return "it did not answer the first time";
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no screen " + std::to_string(screen);
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return ErrnoMessage(ENOMEM);
    default:
        if (connectionRefused(error)) return ErrnoMessage(error);
        return error == 0 ? "no connection could be made to it" : "the X server refused the connection";
    }
}

} // namespace win
