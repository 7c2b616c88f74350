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
// How often the connections are looked at: whether a head has begun to arrive, whether a client
// takes its answer, whether a head has taken too long.
constexpr auto lookEvery = std::chrono::milliseconds(250);
// The bytes of an answer the systems at both ends take at once without its client reading (the
// unsent part kept here, the client's receive window): only what the client acknowledges beyond
// them shows that it reads.
constexpr std::int64_t takenWithoutReading = 256 * 1024;
// Milliseconds after which a choice of a connection to end looks at them all again first.
constexpr std::int64_t freshLook = 50;

std::int64_t milliseconds(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A connection whose client ended its sending, and when to look at it next.
struct Ended {
    std::uint64_t mark;
    Clock::time_point next;
    Clock::duration pause;
};

} // namespace

ConnectionWatch::ConnectionWatch(ConnectionShares shares)
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), shares_(shares) {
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

std::uint64_t ConnectionWatch::opened(int fd, std::string client) {
    std::lock_guard lock(mutex_);
    const std::uint64_t mark = (++serial_ << 32) | static_cast<std::uint32_t>(fd);
    epoll_event event{};
    // Told once: a connection's end is acted on once.
    event.events = EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = mark;
    // Known also when the system cannot watch it: it can still be cut.
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    // A descriptor the engine let go of without telling (it never does) holds no share.
    if (const auto stale = watched_.find(fd); stale != watched_.end()) closedLocked(stale->second.held.id);
    const std::int64_t now = milliseconds(Clock::now());
    const bool taken = !endingAll_ && admit(client, now);
    Watched& connection = watched_[fd];
    connection.held = {mark, std::move(client), ConnectionUse::waiting, now, now};
    ++clients_[connection.held.client];
    ++held_;
    if (!taken) end(fd, connection, false);
    return mark;
}

void ConnectionWatch::requestBegan(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    if (Watched* connection = openConnection(mark)) connection->held.use = ConnectionUse::owed;
}

void ConnectionWatch::answerGoes(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    Watched* connection = openConnection(mark);
    if (!connection) return;
    connection->held.use = ConnectionUse::answering;
    // Nothing taken yet: a client that asks and never reads has no time of grace.
    connection->held.lastTaken = milliseconds(Clock::now()) - shares_.recentlyTaken;
    TcpProgress progress;
    if (tcpProgress(descriptorOf(mark), progress)) connection->acknowledged = progress.acknowledged;
    connection->acknowledgedAtStart = connection->acknowledged;
}

void ConnectionWatch::requestEnded(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    Watched* connection = openConnection(mark);
    if (!connection) return;
    connection->held.use = ConnectionUse::waiting;
    connection->held.since = milliseconds(Clock::now());
    TcpProgress progress;
    if (tcpProgress(descriptorOf(mark), progress)) connection->receivedBefore = progress.received;
}

void ConnectionWatch::closed(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    closedLocked(mark);
}

void ConnectionWatch::closedLocked(std::uint64_t mark) {
    const int fd = descriptorOf(mark);
    const auto found = watched_.find(fd);
    if (found == watched_.end() || found->second.held.id != mark) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    if (!found->second.ending) {
        if (--clients_[found->second.held.client] == 0) clients_.erase(found->second.held.client);
        --held_;
    }
    watched_.erase(found);
    if (watched_.empty()) allClosed_.notify_all();
}

void ConnectionWatch::cut(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    if (Watched* connection = openConnection(mark)) end(descriptorOf(mark), *connection, true);
}

void ConnectionWatch::endAll() {
    std::lock_guard lock(mutex_);
    endingAll_ = true;
    for (const auto& [fd, connection] : watched_) ::shutdown(fd, SHUT_RDWR);
}

void ConnectionWatch::end(int fd, Watched& connection, bool dropUnsent) {
    if (dropUnsent) {
        const linger dropped{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &dropped, sizeof dropped);
    }
    ::shutdown(fd, SHUT_RDWR);
    if (connection.ending) return;
    connection.ending = true;
    if (--clients_[connection.held.client] == 0) clients_.erase(connection.held.client);
    --held_;
}

std::vector<HeldConnection> ConnectionWatch::heldNow() const {
    std::vector<HeldConnection> held;
    held.reserve(held_);
    for (const auto& [fd, connection] : watched_)
        if (!connection.ending) held.push_back(connection.held);
    return held;
}

bool ConnectionWatch::makeRoom(const std::string& client, std::int64_t now) {
    // Chosen on what the connections do now: a crowd changes within a look's interval.
    if (now - lastLook_ >= freshLook) lookAtAll(now);
    std::optional<std::uint64_t> chosen = roomFor(heldNow(), client, shares_, now);
    if (!chosen) return false;
    // What it does may have changed since the connections were last looked at: then they are all
    // looked at again, and the choice made on what they do now.
    if (lookAt(descriptorOf(*chosen), watched_.at(descriptorOf(*chosen)), now)) {
        lookAtAll(now);
        chosen = roomFor(heldNow(), client, shares_, now);
        if (!chosen) return false;
    }
    Watched& room = watched_.at(descriptorOf(*chosen));
    end(descriptorOf(*chosen), room, room.held.use == ConnectionUse::answering);
    return true;
}

bool ConnectionWatch::admit(const std::string& client, std::int64_t now) {
    // With room, a newcomer within its client's limit is taken, as the shares' rules say.
    const auto own = clients_.find(client);
    const int ownCount = own == clients_.end() ? 0 : own->second;
    if (shares_.perClient > 0 && ownCount >= shares_.perClient) return false;
    if (shares_.connections <= 0 || held_ < static_cast<std::size_t>(shares_.connections)) return true;
    if (makeRoom(client, now)) return true;
    const Admission admission = idnet::admit(heldNow(), client, shares_, now);
    if (admission.owesRoom) roomOwed_.push_back(client);
    return admission.admitted;
}

bool ConnectionWatch::lookAt(int fd, Watched& connection, std::int64_t now) {
    TcpProgress progress;
    if (!tcpProgress(fd, progress)) return false;
    HeldConnection& held = connection.held;
    // A client that ended its sending between requests has left: the engine closes its connection
    // in a moment, and until then it is the first to give room. (Its end counts as a byte received.)
    if ((held.use == ConnectionUse::waiting || held.use == ConnectionUse::head) && progress.ended) {
        held.use = ConnectionUse::leaving;
        return true;
    }
    if (held.use == ConnectionUse::waiting && progress.received > connection.receivedBefore) {
        held.use = ConnectionUse::head;
        held.since = now;
        return true;
    }
    if (held.use == ConnectionUse::answering && progress.acknowledged != connection.acknowledged) {
        connection.acknowledged = progress.acknowledged;
        if (progress.acknowledged - connection.acknowledgedAtStart <= takenWithoutReading) return false;
        const bool stalled = now - held.lastTaken >= shares_.recentlyTaken;
        held.lastTaken = now;
        return stalled;
    }
    return false;
}

void ConnectionWatch::lookAtAll(std::int64_t now) {
    for (auto& [fd, connection] : watched_)
        if (!connection.ending) lookAt(fd, connection, now);
    lastLook_ = now;
}

void ConnectionWatch::sweep(std::int64_t now) {
    lookAtAll(now);
    for (auto& [fd, connection] : watched_)
        if (!connection.ending && headTooSlow(connection.held, shares_, now)) end(fd, connection, false);
    // The room owed by newcomers taken beyond the limit, as connections can give it.
    while (!roomOwed_.empty() && held_ > static_cast<std::size_t>(shares_.connections) &&
           makeRoom(roomOwed_.front(), now))
        roomOwed_.pop_front();
    if (held_ <= static_cast<std::size_t>(shares_.connections)) roomOwed_.clear();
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

ConnectionWatch::Watched* ConnectionWatch::openConnection(std::uint64_t mark) {
    const auto found = watched_.find(descriptorOf(mark));
    return found != watched_.end() && found->second.held.id == mark ? &found->second : nullptr;
}

int ConnectionWatch::openDescriptor(std::uint64_t mark) const {
    const int fd = descriptorOf(mark);
    const auto found = watched_.find(fd);
    return found != watched_.end() && found->second.held.id == mark ? fd : -1;
}

void ConnectionWatch::watch() {
    std::vector<Ended> ended;
    epoll_event events[64];
    auto nextLook = Clock::now() + lookEvery;
    for (;;) {
        auto soonest = nextLook;
        for (const Ended& connection : ended) soonest = std::min(soonest, connection.next);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now());
        const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        const int count = ::epoll_wait(epoll_, events, 64, timeout);
        const auto now = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == stopMark) return;
            ended.push_back({events[i].data.u64, now, firstRecheck});
        }
        // Under the lock, so that the engine cannot close a descriptor that is acted on here.
        std::lock_guard lock(mutex_);
        if (now >= nextLook) {
            sweep(milliseconds(now));
            nextLook = now + lookEvery;
        }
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
