#include "platform/win/backend/x11/X11DisplayHold.h"

#include "platform/rtl/SysUtils.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// How long a display whose server drops each connection (as it resets itself) is tried, and the
// pause between two tries.
constexpr auto triedFor = std::chrono::seconds(1);
constexpr auto pauseBetweenTries = std::chrono::milliseconds(10);

// Runs `connect` with standard error kept in a file of its own, and gives what was written there
// meanwhile. The connection library writes a server's refusal of the connection's setup there,
// in the server's words, at each refused try and on no other failure: the hold tells it once, in
// its own sentence, instead. Where no file can be had, standard error stays as it is.
std::string keptFromStandardError(const std::function<void()>& connect) {
    const int kept = ::memfd_create("x11-connection-setup", MFD_CLOEXEC);
    const int saved = kept < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved < 0 || ::dup2(kept, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        if (kept >= 0) ::close(kept);
        connect();
        return {};
    }
    connect();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string said;
    char buffer[512];
    for (off_t at = 0;;) {
        const ssize_t read = ::pread(kept, buffer, sizeof buffer, at);
        if (read <= 0) break;
        said.append(buffer, static_cast<std::size_t>(read));
        at += read;
    }
    ::close(kept);
    return said;
}

// What another thread printed while standard error was kept, which was no refusal: printed after
// all.
void passOn(const std::string& said) {
    for (std::size_t at = 0; at < said.size();) {
        const ssize_t written = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

// A server's words on one line: its line ends and other control characters are blanks, runs of
// blanks one, none at either end.
std::string oneLine(const std::string& words) {
    std::string line;
    for (const char c : words) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == '\x7f' || c == ' ';
        if (!blank) line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A refusal told with the server's words, where it gave some.
std::string refusal(const std::string& said) {
    const std::string reason = oneLine(said);
    return reason.empty() ? "the X server refused the connection" : "the X server refused the connection: " + reason;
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
    // dropped one when the server is found listening, and tried again until a second has passed
    // since the first try, however long each try takes. A refusal is the server's answer, the
    // same at each try: it is told at once.
    const auto deadline = std::chrono::steady_clock::now() + triedFor;
    for (;;) {
        xcb_connection_t* connection = nullptr;
        const std::string said = keptFromStandardError([&] {
            errno = 0;
            connection = xcb_connect(name, &screen);
            error = errno;
        });
        state = xcb_connection_has_error(connection);
        if (state == 0) {
            connection_ = connection;
            passOn(said);
            return;
        }
        xcb_disconnect(connection);
        if (state == XCB_CONN_ERROR && !said.empty()) {
            failure_ = refusal(said);
            return;
        }
        passOn(said);
        dropped = state == XCB_CONN_ERROR &&
                  (error == ECONNRESET || error == EAGAIN || error == EPIPE || localServerListens(name));
        if (!dropped || std::chrono::steady_clock::now() + pauseBetweenTries >= deadline) break;
        std::this_thread::sleep_for(pauseBetweenTries);
    }
    switch (state) {
    case XCB_CONN_CLOSED_PARSE_ERR: failure_ = "not a display name"; break;
    case XCB_CONN_CLOSED_INVALID_SCREEN: failure_ = "the display has no screen " + std::to_string(screen); break;
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: failure_ = ErrnoMessage(ENOMEM); break;
    default:
        if (dropped) failure_ = "the X server kept closing the connection";
        else if (connectionRefused(error)) failure_ = ErrnoMessage(error);
        else failure_ = error == 0 ? "no connection could be made to it" : "the X server refused the connection";
    }
}

bool X11DisplayHold::alsoOpens(const std::function<bool()>& open) {
    bool opened = false;
    const std::string said = keptFromStandardError([&] { opened = open(); });
    if (opened) {
        passOn(said);
        return true;
    }
    failure_ = refusal(said);
    return false;
}

X11DisplayHold::~X11DisplayHold() {
    if (connection_) xcb_disconnect(connection_);
}

} // namespace win
