#include "platform/net/IdHTTPHalfClose.h"

#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace idnet {

namespace {
// How soon a half-closed connection whose last bytes the engine has not read yet is looked at
// again, at first and at the most.
constexpr auto firstRecheck = std::chrono::milliseconds(1);
constexpr auto longestRecheck = std::chrono::milliseconds(250);
} // namespace

HalfCloseWatch::HalfCloseWatch() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) throw std::system_error(errno, std::system_category(), "epoll_create1");
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.u64 = stopMark;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, stopper_.fd(), &stop) != 0) {
        const int error = errno;
        ::close(epoll_);
        throw std::system_error(error, std::system_category(), "epoll_ctl");
    }
}

HalfCloseWatch::~HalfCloseWatch() { ::close(epoll_); }

void HalfCloseWatch::add(int fd, std::uint64_t mark) {
    epoll_event event{};
    // Told once: a connection's end is acted on once.
    event.events = EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = mark;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

void HalfCloseWatch::remove(int fd) { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

bool HalfCloseWatch::wait(Clock::time_point until, std::vector<std::uint64_t>& ended) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    const int timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60000));
    epoll_event events[64];
    const int count = ::epoll_wait(epoll_, events, 64, timeout);
    const auto now = Clock::now();
    for (int i = 0; i < count; ++i) {
        // A copy: the system's events are packed, their marks not aligned.
        const std::uint64_t mark = events[i].data.u64;
        if (mark == stopMark) return false;
        ended.push_back(mark);
        ended_.push_back({mark, now, firstRecheck});
    }
    return true;
}

HalfCloseWatch::Clock::time_point HalfCloseWatch::settle(Clock::time_point now,
                                                         const std::function<int(std::uint64_t)>& descriptor) {
    auto next = Clock::time_point::max();
    std::erase_if(ended_, [&](Ended& connection) {
        if (connection.next > now) {
            next = std::min(next, connection.next);
            return false;
        }
        const int fd = descriptor(connection.mark);
        if (fd < 0) return true;
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
            // The engine has yet to read what came before the end.
            connection.next = now + connection.pause;
            connection.pause = std::min<Clock::duration>(connection.pause * 2, longestRecheck);
            next = std::min(next, connection.next);
            return false;
        }
        ::shutdown(fd, SHUT_RD);
        return true;
    });
    return next;
}

} // namespace idnet
