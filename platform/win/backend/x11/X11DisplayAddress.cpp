/*
 * Splits a display's name into its parts and opens a stream socket to the server they name.
 * connectToDisplay chooses between this machine's sockets and TCP; both ways describe each place
 * to try as a Candidate and hand it to connectTo. One absolute deadline goes through every step,
 * so time spent on an early try is lost to the later ones. The outcome travels back as an
 * X11Connection: an end of failed may lead on to the next place, while timedOut stops the search.
 */
#include "platform/win/backend/x11/X11DisplayAddress.h"

#include "platform/win/backend/x11/X11WithinDeadline.h"

#include <xcb/xcb.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win {

namespace {

constexpr int firstTcpPort = 6000;
// A local server whose queue of connections is full takes none until it accepts one: tried again
// after this pause.
constexpr rtl::Ticks busyPause = 10;

// What socket() and connect() need for one try, held by value so that it outlives the look-up's
// list and can be handed over from another thread.
struct Candidate {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The end keeps its default, failed. An error of 0 means that no system call failed: the protocol
// was refused before any try.
X11Connection failedWith(int error) {
    X11Connection connection;
    connection.error = error;
    return connection;
}

X11Connection timedOut() {
    X11Connection connection;
    connection.end = X11Connection::End::timedOut;
    return connection;
}

// Connects to `candidate`, waiting for a connection under way until `deadline`.
X11Connection connectTo(const Candidate& candidate, rtl::Ticks deadline) {
    rtl::Clock& clock = rtl::Clock::current();
    for (;;) {
        // Each try takes a new socket, which closes itself on every early return. Being
        // non-blocking, it leaves the waiting to poll, where the deadline can be kept; the caller
        // receives it still non-blocking.
        X11Socket socket(::socket(candidate.family, candidate.type | SOCK_CLOEXEC | SOCK_NONBLOCK, candidate.protocol));
        if (socket.fd() < 0) return failedWith(errno);
        if (candidate.family != AF_UNIX) {
            const int on = 1;
            ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        int error = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&candidate.address), candidate.length) == 0
                        ? 0
                        : errno;
        if (error == EAGAIN && candidate.family == AF_UNIX) {
            // Gives up at once when the pause would reach the deadline: with a deadline of 1000 it
            // sleeps at 989 but not at 990.
            if (clock.ticks() + busyPause >= deadline) return timedOut();
            clock.sleep(busyPause);
            continue;
        }
        // An interrupted connect carries on by itself, so it is waited for like one in progress
        // instead of being called again.
        if (error == EINPROGRESS || error == EINTR) {
            for (;;) {
                const rtl::Ticks now = clock.ticks();
                if (now >= deadline) return timedOut();
                pollfd polled{socket.fd(), POLLOUT, 0};
                // The clock decides how long one wait may last. A wait that ends with nothing
                // ready, or is interrupted, goes round to check the deadline again.
                const int ready = ::poll(&polled, 1, clock.descriptorWaitSlice(deadline - now));
                if (ready > 0) break;
                if (ready < 0 && errno != EINTR) return failedWith(errno);
            }
            // Readiness only says that the attempt has ended; SO_ERROR tells how, with 0 for
            // connected.
            socklen_t length = sizeof error;
            if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
        if (error != 0) return failedWith(error);
        X11Connection connection;
        connection.end = X11Connection::End::connected;
        connection.socket = std::move(socket);
        return connection;
    }
}

// The display's socket of this machine at `path`, in the abstract namespace or as a file.
Candidate localSocket(const std::string& path, bool abstract) {
    Candidate candidate;
    candidate.family = AF_UNIX;
    candidate.type = SOCK_STREAM;
    auto& address = reinterpret_cast<sockaddr_un&>(candidate.address);
    address.sun_family = AF_UNIX;
    // An abstract name starts after a zero byte, which the zeroed address already holds. For the
    // 17 characters of "/tmp/.X11-unix/X0" both forms count 18 bytes of sun_path: one zero before
    // the name, or one after it.
    const std::size_t offset = abstract ? 1 : 0;
    // A path too long for sun_path is cut, keeping room for a zero at the end.
    const std::size_t length = std::min(path.size(), sizeof address.sun_path - 1 - offset);
    std::memcpy(address.sun_path + offset, path.data(), length);
    // An abstract name ends with its last character, a file's path with its closing zero.
    candidate.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length + (abstract ? 0 : 1));
    return candidate;
}

struct LookedUp {
    int status = EAI_NONAME;
    std::vector<Candidate> candidates;
};

LookedUp lookUp(const std::string& host, int port, int flags, int family) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICSERV | flags;
    hints.ai_family = family;
    // Without a socket type the look-up would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    LookedUp result;
    result.status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (result.status != 0) return result;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        // An address larger than the storage would overrun it in the copy below.
        if (at->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Candidate candidate;
        candidate.family = at->ai_family;
        candidate.type = at->ai_socktype;
        candidate.protocol = at->ai_protocol;
        std::memcpy(&candidate.address, at->ai_addr, at->ai_addrlen);
        candidate.length = at->ai_addrlen;
        result.candidates.push_back(candidate);
    }
    ::freeaddrinfo(found);
    return result;
}

X11Connection connectTcp(std::string host, const std::string& protocol, int port, rtl::Ticks deadline) {
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return failedWith(0);
    if (host.empty()) host = "localhost";
    int family = AF_UNSPEC;
    int flags = 0;
    // "[::1]" becomes "::1" and may only be a numeric IPv6 address: the flag set here also rules
    // out the look-up by name below.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        family = AF_INET6;
        flags = AI_NUMERICHOST;
    }
    // An address needs no look-up; a name may wait on a name server.
    LookedUp found = lookUp(host, port, flags | AI_NUMERICHOST, family);
    if (found.status == EAI_NONAME && !(flags & AI_NUMERICHOST)) {
        // The values are captured by copy because the look-up may still be running after this call
        // has timed out and returned.
        std::optional<LookedUp> named =
            doneWithin<LookedUp>(deadline, [host, port, flags, family] { return lookUp(host, port, flags, family); });
        if (!named) return timedOut();
        found = std::move(*named);
    }
    if (found.status != 0 || found.candidates.empty()) {
        X11Connection connection;
        connection.end = X11Connection::End::unknownHost;
        return connection;
    }
    // Stops at the first address that connects or runs out of time; when all fail, the last one's
    // error is returned.
    X11Connection connection;
    for (const Candidate& candidate : found.candidates) {
        connection = connectTo(candidate, deadline);
        if (connection.end != X11Connection::End::failed) break;
    }
    return connection;
}

} // namespace

std::optional<X11DisplayAddress> x11DisplayAddress(const std::string& name) {
    // The library reads an empty name as DISPLAY's.
    if (name.empty()) return std::nullopt;
    char* host = nullptr;
    X11DisplayAddress address;
    if (!xcb_parse_display(name.c_str(), &host, &address.display, &address.screen)) return std::nullopt;
    // The library allocates the host's text, so it is copied and then freed here.
    address.host = host;
    std::free(host);
    // The host comes back without its protocol, which is cut from the name itself: "tcp/box:1.0"
    // gives protocol "tcp", host "box", display 1 and screen 0.
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) address.protocol = name.substr(0, slash);
    return address;
}

X11Socket::~X11Socket() {
    if (fd_ >= 0) ::close(fd_);
}

X11Socket& X11Socket::operator=(X11Socket&& other) noexcept {
    // Without this check, assigning a socket to itself would close the descriptor it goes on
    // holding.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

X11Connection connectToDisplay(const X11DisplayAddress& address, rtl::Ticks deadline) {
    // Display 1 gives port 6001.
    const int port = static_cast<unsigned short>(firstTcpPort + address.display);
    const bool local = address.protocol == "unix" || address.host.empty() || address.host == "unix";
    if (!local) return connectTcp(address.host, address.protocol, port, deadline);
    // A local display asked for over another protocol, such as "tcp/unix:0", ends here.
    if (!address.protocol.empty() && address.protocol != "unix") return failedWith(0);
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(address.display);
    X11Connection connection = connectTo(localSocket(path, true), deadline);
    // No server listens in the abstract namespace: its file is looked for.
    if (connection.end != X11Connection::End::failed ||
        (connection.error != ENOENT && connection.error != ECONNREFUSED))
        return connection;
    connection = connectTo(localSocket(path, false), deadline);
    // A time-out does not lead to TCP, as no time would be left for it. The empty host passed on
    // becomes "localhost".
    if (connection.end == X11Connection::End::failed && address.protocol.empty() && address.host.empty())
        connection = connectTcp("", "", port, deadline);
    return connection;
}

} // namespace win
