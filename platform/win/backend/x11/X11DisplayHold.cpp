#include "platform/win/backend/x11/X11DisplayHold.h"

#include "platform/rtl/SysUtils.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace win {

namespace {

// The errors of a connection that the system refused or could not make (a reset one is the
// server's, told as dropped).
bool connectionRefused(int error) {
    switch (error) {
    case ECONNREFUSED: case ENOENT: case EACCES: case EPERM: case ETIMEDOUT: case EHOSTUNREACH:
    case ENETUNREACH: case EHOSTDOWN: case EADDRNOTAVAIL: case ENOTDIR:
        return true;
    default:
        return false;
    }
}

// Whether a connection to the local socket `path` (in the abstract namespace when `abstract`) is
// accepted.
bool acceptsConnection(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (offset + path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // An abstract name follows its leading zero, a file's path comes before its closing one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return accepted;
}

// Whether a server listens on the sockets of a display of this machine (its abstract name, then its
// file), as the connection library finds them. A connection that never asks to be set up is no
// client of the server's, so this starts no reset.
bool localServerListens(const char* name) {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(name, &host, &display, &screen)) return false;
    const std::string_view hostName = host;
    const bool local = hostName.empty() || hostName == "unix";
    std::free(host);
    if (!local) return false;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    return acceptsConnection(path, true) || acceptsConnection(path, false);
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
    bool dropped = false;
    // A server that resets itself drops the connections made meanwhile: it resets them, or closes
    // them before its answer could be read (EAGAIN, EPIPE), or closes them after it read the
    // request, which the connection library tells with no error of its own (errno is what its
    // look-ups left, ENOENT for a missing ~/.Xauthority). So a failed connection is taken for a
    // dropped one when the server is found listening, and tried again for up to a second. A
    // server that refuses each time (its authorization fails, which also ends in EAGAIN) is told so
    // after the last.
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
        dropped = state == XCB_CONN_ERROR &&
                  (error == ECONNRESET || error == EAGAIN || error == EPIPE || localServerListens(name));
        if (!dropped) break;
    }
    switch (state) {
    case XCB_CONN_CLOSED_PARSE_ERR: failure_ = "not a display name"; break;
    case XCB_CONN_CLOSED_INVALID_SCREEN: failure_ = "the display has no screen " + std::to_string(screen); break;
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: failure_ = ErrnoMessage(ENOMEM); break;
    default:
        if (dropped) failure_ = "the X server refused the connection";
        else if (connectionRefused(error)) failure_ = ErrnoMessage(error);
        else failure_ = error == 0 ? "no connection could be made to it" : "the X server refused the connection";
    }
}

X11DisplayHold::~X11DisplayHold() {
    if (connection_) xcb_disconnect(connection_);
}

} // namespace win
