#pragma once
// Where the server of a display is reached, read from the display's name as the X protocol's
// connection library reads it, "[protocol/][host]:display[.screen]", and a connection made there
// within a time limit, in the order that library tries: a name with no host, the host "unix" or
// the protocol "unix" is a display of this machine, whose socket in the abstract namespace is
// tried first, then its socket file in /tmp/.X11-unix, and, for a name with neither host nor
// protocol, TCP on this machine last. Any other host is reached over TCP (protocol "tcp", "inet",
// "inet6" or none) on port 6000 + display, at each of its addresses in turn; an IPv6 address
// stands in brackets.
//
// Threads: any.

#include "platform/rtl/Clock.h"

#include <optional>
#include <string>

namespace win {

struct X11DisplayAddress {
    std::string protocol;  // "" when the name gives none
    std::string host;      // "" when the name gives none
    int display = 0;
    int screen = 0;
};

// The address in a display's name; none for what is no display's name.
std::optional<X11DisplayAddress> x11DisplayAddress(const std::string& name);

// A socket, closed with the object.
class X11Socket {
public:
    X11Socket() = default;
    explicit X11Socket(int fd) : fd_(fd) {}
    ~X11Socket();
    X11Socket(X11Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    X11Socket& operator=(X11Socket&& other) noexcept;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A connection to a display's server, or why none was made.
struct X11Connection {
    enum class End { connected, failed, unknownHost, timedOut };
    End end = End::failed;
    X11Socket socket;  // connected
    int error = 0;     // failed: the system's error of the last connection tried
};

// Connects to the server at `address` before the platform clock reaches `deadline`. A host's
// name is looked up on a thread of its own, which is let go at the deadline.
X11Connection connectToDisplay(const X11DisplayAddress& address, rtl::Ticks deadline);

} // namespace win
