#pragma once
// HTTP clients of an HTTP server on this computer's loopback, each from a loopback address of its
// own, with the system's default buffers: readers that take their answer at a pace of their own,
// and a crowd of clients that ask and never read, opening again each connection the server ends.
// For the tests and the bench of a station past its limit of connections.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace slowclients {

// A connection to 127.0.0.1:`port` from the loopback address `source` that has sent `request`, on
// segments of `segment` bytes at the most when given (as a network link gives), with the system's
// default buffers; -1 when it cannot be made within a few seconds.
inline int connectSending(const std::string& source, std::uint16_t port, const std::string& request, int segment = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (segment > 0) ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    // The port is chosen as the connection is made: one picked at binding has to be clear of every
    // connection of the address closed before, which with thousands takes longer than the connection.
    const int late = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Clients of addresses of their own from 127.`network`.0.1 on, one connection each, that ask for
// "/" and never read: each connection the server ends is opened again `reopenAfter` later, on a
// thread of the crowd's own. The server's ends are learnt from the system (an epoll set: a reset
// or an end of the server's sending), so that thousands cost this client nothing while they hold.
class ReconnectingCrowd {
public:
    ReconnectingCrowd(std::uint16_t port, int size, int network, std::chrono::milliseconds reopenAfter)
        : port_(port), reopenAfter_(reopenAfter), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        for (int i = 0; i < size; ++i) {
            members_.push_back({"127." + std::to_string(network) + "." + std::to_string(i / 250) + "." +
                                    std::to_string(1 + i % 250),
                                -1});
            due_.emplace_back(static_cast<std::uint32_t>(i), std::chrono::steady_clock::now());
        }
        thread_ = std::thread([this] {
            while (!stop_) turn();
        });
    }
    ~ReconnectingCrowd() {
        stop_ = true;
        thread_.join();
        for (const Member& member : members_)
            if (member.fd >= 0) ::close(member.fd);
        ::close(epoll_);
    }
    ReconnectingCrowd(const ReconnectingCrowd&) = delete;
    ReconnectingCrowd& operator=(const ReconnectingCrowd&) = delete;

    // Connections opened so far, and those the server ended.
    std::uint64_t opened() const { return opened_; }
    std::uint64_t ended() const { return ended_; }
    bool allOpened() const { return opened_ >= members_.size(); }

private:
    struct Member {
        std::string source;
        int fd;
    };
    void turn() {
        epoll_event events[256];
        const int count = ::epoll_wait(epoll_, events, 256, 20);
        const auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            const std::uint32_t index = events[i].data.u32;
            Member& member = members_[index];
            if (member.fd < 0) continue;
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, member.fd, nullptr);
            ::close(member.fd);
            member.fd = -1;
            ++ended_;
            due_.emplace_back(index, now + reopenAfter_);
        }
        // A few at a time: a server slow to take them in holds up none of the ends.
        for (int opened = 0; opened < 64 && !due_.empty() && due_.front().second <= now; ++opened) {
            const std::uint32_t index = due_.front().first;
            due_.pop_front();
            open(index);
        }
    }
    void open(std::uint32_t index) {
        Member& member = members_[index];
        member.fd = connectSending(member.source, port_, "GET / HTTP/1.1\r\nHost: crowd.example\r\n\r\n");
        if (member.fd < 0) {
            due_.emplace_back(index, std::chrono::steady_clock::now() + reopenAfter_);
            return;
        }
        ++opened_;
        // Its end only: what arrives stays unread.
        epoll_event event{};
        event.events = EPOLLRDHUP;
        event.data.u32 = index;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, member.fd, &event);
    }

    std::uint16_t port_;
    std::chrono::milliseconds reopenAfter_;
    int epoll_;
    std::vector<Member> members_;
    std::deque<std::pair<std::uint32_t, std::chrono::steady_clock::time_point>> due_;
    std::atomic<std::uint64_t> opened_{0};
    std::atomic<std::uint64_t> ended_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A viewer that asks for a document and reads its answer at a pace of its own, with the system's default
// receive buffer, on loopback's segments or, `segment`, on segments of that many bytes.
struct PacedReader {
    int bytesPerSecond = 0;
    int segment = 0;
    // Asks after a crowd has come, rather than before it.
    bool late = false;
    std::string source;
    // What it got: the answer's bytes read at its pace (head and body), the whole answer's length
    // once known, whether the server ended the connection before the whole answer, the seconds it
    // read for at its pace, and what it took at once after that.
    std::size_t read = 0;
    std::size_t whole = std::string::npos;
    bool cut = false;
    double seconds = 0;
    std::size_t rest = 0;

    std::string name() const {
        return std::to_string(bytesPerSecond / 1000) + " kB/s, " +
               (segment > 0 ? std::to_string(segment) + "-byte segments" : std::string("loopback segments")) +
               (late ? ", asking after the crowd came" : ", asking before the crowd");
    }
    // Connects and asks for `path`; false when it cannot.
    bool ask(std::uint16_t port, const std::string& path = "/") {
        fd_ = connectSending(source, port, "GET " + path + " HTTP/1.1\r\nHost: reader.example\r\n\r\n", segment);
        return fd_ >= 0;
    }
    // Reads a tenth of its pace every 100 ms for `duration`, until the answer is whole or cut.
    void readFor(std::chrono::seconds duration) {
        std::string head;
        char chunk[8192];
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (read != whole && !cut && std::chrono::steady_clock::now() - start < duration) {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
            for (std::size_t want = static_cast<std::size_t>(bytesPerSecond / 10); want > 0 && read != whole;) {
                const std::size_t room = whole == std::string::npos ? want : std::min(want, whole - read);
                const ssize_t got = ::recv(fd_, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    cut = true;
                    break;
                }
                if (got < 0) break;
                if (whole == std::string::npos) {
                    head.append(chunk, static_cast<std::size_t>(got));
                    if (const std::size_t end = head.find("\r\n\r\n"); end != std::string::npos) {
                        const std::size_t length = head.find("Content-Length: ");
                        whole = end + 4 + (length < end ? std::strtoul(head.c_str() + length + 16, nullptr, 10) : 0);
                    }
                }
                read += static_cast<std::size_t>(got);
                want -= static_cast<std::size_t>(got);
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Takes the rest of its answer as fast as it comes, for at most `within`: whether the server
    // kept its answer shows only here, as what it sent before an end may last the reader for
    // minutes at its pace. Then closes.
    void readTheRest(std::chrono::seconds within = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        char chunk[65536];
        while (!cut && whole != std::string::npos && read + rest < whole &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, whole - read - rest), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) cut = true;
            if (got > 0) rest += static_cast<std::size_t>(got);
        }
        ::close(fd_);
        fd_ = -1;
    }
    // What its pace allows over the time it read: the whole answer at the most.
    double allowed() const {
        const double paced = bytesPerSecond * seconds;
        return whole == std::string::npos ? paced : std::min(paced, static_cast<double>(whole));
    }

private:
    int fd_ = -1;
};

// Readers of 1, 2 and 5 kB a second, on loopback's segments and on 1,448-byte ones, asking before a
// crowd and after it came: twelve, the `n`th from the address `source(n)`.
inline std::vector<PacedReader> readersOfEveryKind(const std::function<std::string(int)>& source) {
    std::vector<PacedReader> readers;
    for (const bool late : {false, true})
        for (const int segment : {0, 1448})
            for (const int rate : {1000, 2000, 5000}) {
                PacedReader reader;
                reader.bytesPerSecond = rate;
                reader.segment = segment;
                reader.late = late;
                reader.source = source(static_cast<int>(readers.size()));
                readers.push_back(reader);
            }
    return readers;
}

} // namespace slowclients
