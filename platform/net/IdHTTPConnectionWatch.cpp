#include "platform/net/IdHTTPConnectionWatch.h"

#include "platform/net/IdTcpInfo.h"

#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace idnet {

namespace {

using Clock = std::chrono::steady_clock;

// How soon a half-closed connection whose last bytes the engine has not read yet is looked at
// again, at first and at the most.
constexpr auto firstRecheck = std::chrono::milliseconds(1);
constexpr auto longestRecheck = std::chrono::milliseconds(250);

// A connection whose client ended its sending, and when to look at it next.
struct Ended {
    std::uint64_t mark;
    Clock::time_point next;
    Clock::duration pause;
};

} // namespace

ConnectionWatch::ConnectionWatch() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) throw std::system_error(errno, std::system_category(), "epoll_create1");
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.u64 = stopMark;
    try {
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, stopper_.fd(), &stop) != 0)
            throw std::system_error(errno, std::system_category(), "epoll_ctl");
        thread_ = std::thread([this] { watch(); });
    } catch (...) {
        ::close(epoll_);
        throw;
    }
}

ConnectionWatch::~ConnectionWatch() {
    stopper_.wake();
    thread_.join();
    ::close(epoll_);
}

std::uint64_t ConnectionWatch::opened(int fd) {
    std::lock_guard lock(mutex_);
    const std::uint64_t mark = (++serial_ << 32) | static_cast<std::uint32_t>(fd);
    epoll_event event{};
    // Told once: a connection's end is acted on once.
    event.events = EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = mark;
    // Known also when the system cannot watch it: it can still be cut.
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    watched_[fd] = mark;
    if (endingAll_) ::shutdown(fd, SHUT_RDWR);
    return mark;
}

void ConnectionWatch::closed(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    const int fd = descriptorOf(mark);
    const auto found = watched_.find(fd);
    if (found == watched_.end() || found->second != mark) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    watched_.erase(found);
    if (watched_.empty()) allClosed_.notify_all();
}

void ConnectionWatch::cut(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    const int fd = openDescriptor(mark);
    if (fd < 0) return;
    const linger dropUnsent{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &dropUnsent, sizeof dropUnsent);
    ::shutdown(fd, SHUT_RDWR);
}

void ConnectionWatch::endAll() {
    std::lock_guard lock(mutex_);
    endingAll_ = true;
    for (const auto& [fd, mark] : watched_) ::shutdown(fd, SHUT_RDWR);
}

bool ConnectionWatch::awaitAllClosed(rtl::Ticks deadline) {
    std::unique_lock lock(mutex_);
    return rtl::Clock::current().waitUntil(lock, allClosed_, deadline, [this] { return watched_.empty(); });
}

std::int64_t ConnectionWatch::taken(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    const int fd = openDescriptor(mark);
    return fd < 0 ? -1 : bytesAcknowledged(fd);
}

int ConnectionWatch::openDescriptor(std::uint64_t mark) const {
    const int fd = descriptorOf(mark);
    const auto found = watched_.find(fd);
    return found != watched_.end() && found->second == mark ? fd : -1;
}

void ConnectionWatch::watch() {
    std::vector<Ended> ended;
    epoll_event events[64];
    for (;;) {
        int timeout = -1;
        if (!ended.empty()) {
            const auto soonest = std::min_element(ended.begin(), ended.end(), [](const Ended& a, const Ended& b) {
                                     return a.next < b.next;
                                 })->next;
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        }
        const int count = ::epoll_wait(epoll_, events, 64, timeout);
        const auto now = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == stopMark) return;
            ended.push_back({events[i].data.u64, now, firstRecheck});
        }
        // Under the lock, so that the engine cannot close a descriptor that is acted on here.
        std::lock_guard lock(mutex_);
        std::erase_if(ended, [&](Ended& connection) {
            if (connection.next > now) return false;
            const int fd = openDescriptor(connection.mark);
            if (fd < 0) return true;
            int unread = 0;
            if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
                // The engine has yet to read what came before the end.
                connection.next = now + connection.pause;
                connection.pause = std::min<Clock::duration>(connection.pause * 2, longestRecheck);
                return false;
            }
            ::shutdown(fd, SHUT_RD);
            return true;
        });
    }
}

} // namespace idnet
