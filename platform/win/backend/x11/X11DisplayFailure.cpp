#include "platform/win/backend/x11/X11DisplayFailure.h"

#include "platform/rtl/SysUtils.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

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
    int error = 0;
    int state = 0;
    // A server whose last client went (the failed opening's) resets itself, and a connection
    // meanwhile is reset, or closed before the server's answer could be read (EAGAIN, EPIPE):
    // that is tried again, a few times. A server that refuses each time (its authorization fails,
    // which also ends in EAGAIN) is told so after the last.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        errno = 0;
        xcb_connection_t* connection = xcb_connect(name, &screen);
        error = errno;
        state = xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (!(state == XCB_CONN_ERROR && (error == ECONNRESET || error == EAGAIN || error == EPIPE))) break;
    }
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
