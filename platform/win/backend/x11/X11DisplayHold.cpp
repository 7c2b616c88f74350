#include "platform/win/backend/x11/X11DisplayHold.h"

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

std::string failureOf(int state, int error, int screen) {
    switch (state) {
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no screen " + std::to_string(screen);
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return ErrnoMessage(ENOMEM);
    default:
        if (connectionRefused(error)) return ErrnoMessage(error);
        return error == 0 ? "no connection could be made to it" : "the X server refused the connection";
    }
}

} // namespace

X11DisplayHold::X11DisplayHold(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        failure_ = "DISPLAY is not set";
        return;
    }
    int screen = 0;
    int error = 0;
    int state = 0;
    // A connection made while the server resets is reset, or closed before the server's answer
    // could be read (EAGAIN, EPIPE): that is tried again, for up to a second. A server that
    // refuses each time (its authorization fails, which also ends in EAGAIN) is told so after the
    // last.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        errno = 0;
        xcb_connection_t* connection = xcb_connect(name, &screen);
        error = errno;
        state = xcb_connection_has_error(connection);
        if (state == 0) {
            connection_ = connection;
            return;
        }
        xcb_disconnect(connection);
        if (!(state == XCB_CONN_ERROR && (error == ECONNRESET || error == EAGAIN || error == EPIPE))) break;
    }
    failure_ = failureOf(state, error, screen);
}

X11DisplayHold::~X11DisplayHold() {
    if (connection_) xcb_disconnect(connection_);
}

} // namespace win
