#pragma once
// Raw-socket peers on the loopback interface for the component tests: a listener that accepts one
// connection and plays a script, and a plain client.

#include "tests/support/Waits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <dirent.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace nettest {

inline sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1 whose queue of connections not yet accepted is full: the system
// drops every further connection request unanswered, as a host that is down does, so that a
// connect to it waits for its time-out.
class UnansweringListener {
public:
    UnansweringListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("listen failed");
        port_ = ntohs(address.sin_port);
        // A queue of length 0 holds one connection; the second fills it for certain.
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~UnansweringListener() {
        for (int filler : fillers_) ::close(filler);
        ::close(fd_);
    }
    UnansweringListener(const UnansweringListener&) = delete;
    UnansweringListener& operator=(const UnansweringListener&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    int fillers_[2] = {-1, -1};
};

// A listening socket on 127.0.0.1 at a port the system picks.
class RawListener {
public:
    RawListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0)
            throw std::runtime_error("listen failed");
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~RawListener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    int acceptOne() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A connected raw client; -1 when the connection was refused.
inline int rawConnect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void sendText(int fd, const std::string& text) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Everything until the peer closes (or `limit` bytes).
inline std::string receiveAll(int fd, std::size_t limit = 1 << 20) {
    std::string text;
    char chunk[4096];
    while (text.size() < limit) {
        ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text;
}

// A peer that accepts one connection, sends `script`, then closes (or, unless `closeAfter`, waits
// until the client closes).
struct ScriptedPeer {
    explicit ScriptedPeer(std::string script, bool closeAfter = true)
        : thread([this, script = std::move(script), closeAfter] {
              int fd = listener.acceptOne();
              sendText(fd, script);
              if (!closeAfter) receiveAll(fd);
              ::close(fd);
          }) {}
    ~ScriptedPeer() { thread.join(); }
    RawListener listener;
    std::thread thread;
};

// A port that nothing listens on at the moment.
inline std::uint16_t closedPort() {
    RawListener listener;
    return listener.port();
}

// A port on 127.0.0.1 free for both TCP and UDP, taken below the system's range of ephemeral
// ports: no socket bound to port 0 (a sender, a forwarder, another test process) can be handed
// it, so a station that lets go of it and binds it again, round after round, finds it free.
inline std::uint16_t stationPort() {
    // Processes start far apart (a multiplicative hash of the process id), so that test programs
    // running side by side seldom probe the same ports.
    static std::uint16_t next =
        static_cast<std::uint16_t>(20000 + (static_cast<std::uint32_t>(::getpid()) * 2654435761u) % 12000);
    for (int tries = 0; tries < 12000; ++tries) {
        const std::uint16_t port = next;
        next = next >= 31999 ? 20000 : static_cast<std::uint16_t>(next + 1);
        bool free = true;
        for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
            const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
            sockaddr_in address = loopback(port);
            free = free && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
        }
        if (free)
            return port;
    }
    throw std::runtime_error("no free port below the ephemeral range");
}

inline int openDescriptorCount() {
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(folder)) count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

} // namespace nettest
