#include "platform/net/IdHTTPConnectionWatch.h"

#include <sys/socket.h>

#include <chrono>
#include <vector>

namespace idnet {

namespace {

using Clock = std::chrono::steady_clock;

// How often the connections are looked at: whether a head has begun to arrive, whether a client
// takes its answer, whether a head has taken too long.
constexpr auto lookEvery = std::chrono::milliseconds(250);

std::int64_t milliseconds(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::int64_t nowMs() { return milliseconds(Clock::now()); }

} // namespace

ConnectionWatch::ConnectionWatch(ConnectionShares shares)
    : closeStalled_(shares.closeStalled),
      progress_(shares.recentlyTaken, shares.horizon),
      admission_(
          shares, [this](std::uint64_t mark, std::int64_t now) { lookAt(mark, now); },
          [this](std::uint64_t mark) {
              const HeldConnection* held = admission_.held().find(mark);
              end(mark, held && (held->use == ConnectionUse::answering || held->use == ConnectionUse::unproven ||
                                 held->use == ConnectionUse::reading || held->use == ConnectionUse::stalled));
          }) {
    thread_ = std::thread([this] { watch(); });
}

ConnectionWatch::~ConnectionWatch() {
    halfCloses_.stop();
    thread_.join();
}

std::uint64_t ConnectionWatch::opened(int fd, std::string client) {
    std::lock_guard lock(mutex_);
    const std::uint64_t reads = progress_.reads();
    const std::uint64_t mark = (++serial_ << 32) | static_cast<std::uint32_t>(fd);
    // A descriptor the engine let go of without telling (it never does) holds no share.
    if (const auto stale = watched_.find(fd); stale != watched_.end()) closedLocked(stale->second.mark);
    // Known also when the system cannot watch it: it can still be cut.
    halfCloses_.add(fd, mark);
    watched_[fd].mark = mark;
    const bool taken = !endingAll_ && admission_.admit(mark, client, nowMs());
    if (!taken) end(mark, false);
    ++work_.newcomers;
    work_.counterReads += progress_.reads() - reads;
    return mark;
}

void ConnectionWatch::requestBegan(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    admission_.held().change(mark, ConnectionUse::owed, nowMs());
}

void ConnectionWatch::answerGoes(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    Watched* connection = openConnection(mark);
    if (!connection || connection->ending) return;
    const std::int64_t now = nowMs();
    progress_.answerBegins(descriptorOf(mark), connection->seen, now);
    // Taken from its first byte: whether its client reads shows as it goes.
    admission_.held().change(mark, ConnectionUse::answering, now);
}

void ConnectionWatch::requestEnded(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    Watched* connection = openConnection(mark);
    if (!connection || connection->ending) return;
    progress_.beginsWaiting(descriptorOf(mark), connection->seen);
    admission_.held().change(mark, ConnectionUse::waiting, nowMs());
}

void ConnectionWatch::closed(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    closedLocked(mark);
}

void ConnectionWatch::closedLocked(std::uint64_t mark) {
    if (!openConnection(mark)) return;
    const int fd = descriptorOf(mark);
    halfCloses_.remove(fd);
    admission_.held().release(mark);
    watched_.erase(fd);
    if (watched_.empty()) allClosed_.notify_all();
}

void ConnectionWatch::cut(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    end(mark, true);
}

void ConnectionWatch::endAll() {
    std::lock_guard lock(mutex_);
    endingAll_ = true;
    for (const auto& [fd, connection] : watched_) ::shutdown(fd, SHUT_RDWR);
}

void ConnectionWatch::end(std::uint64_t mark, bool dropUnsent) {
    Watched* connection = openConnection(mark);
    if (!connection) return;
    ConnectionProgress::end(descriptorOf(mark), dropUnsent);
    connection->ending = true;
    admission_.held().release(mark);
}

void ConnectionWatch::lookAt(std::uint64_t mark, std::int64_t now) {
    Watched* connection = openConnection(mark);
    const HeldConnection* held = admission_.held().find(mark);
    if (!connection || !held) return;
    if (const auto doing = progress_.look(descriptorOf(mark), connection->seen, *held, now))
        admission_.held().change(mark, doing->use, doing->since);
}

void ConnectionWatch::look(std::int64_t now) {
    // What a head or a request owed does next the engine tells, and a client's end of sending the
    // half-close watch: the counters tell only whether a request has come and how answers are taken.
    for (const auto& [fd, connection] : watched_) {
        const HeldConnection* held = connection.ending ? nullptr : admission_.held().find(connection.mark);
        if (held && held->use != ConnectionUse::head && held->use != ConnectionUse::owed &&
            held->use != ConnectionUse::leaving) {
            lookAt(connection.mark, now);
            held = admission_.held().find(connection.mark);
            if (closeStalled_ && held && held->use == ConnectionUse::stalled)
                admission_.endStalled(connection.mark, now);
        }
    }
    admission_.sweep(now);
}

bool ConnectionWatch::awaitAllClosed(rtl::Ticks deadline) {
    std::unique_lock lock(mutex_);
    return rtl::Clock::current().waitUntil(lock, allClosed_, deadline, [this] { return watched_.empty(); });
}

std::int64_t ConnectionWatch::taken(std::uint64_t mark) {
    std::lock_guard lock(mutex_);
    return openConnection(mark) ? progress_.taken(descriptorOf(mark)) : -1;
}

AdmissionWork ConnectionWatch::admissionWork() {
    std::lock_guard lock(mutex_);
    return work_;
}

ConnectionWatch::Watched* ConnectionWatch::openConnection(std::uint64_t mark) {
    const auto found = watched_.find(descriptorOf(mark));
    return found != watched_.end() && found->second.mark == mark ? &found->second : nullptr;
}

void ConnectionWatch::watch() {
    std::vector<std::uint64_t> ended;
    auto nextLook = Clock::now() + lookEvery;
    auto nextSettle = Clock::time_point::max();
    for (;;) {
        ended.clear();
        if (!halfCloses_.wait(std::min(nextLook, nextSettle), ended)) return;
        const auto now = Clock::now();
        // Under the lock, so that the engine cannot close a descriptor that is acted on here.
        std::lock_guard lock(mutex_);
        for (const std::uint64_t mark : ended) {
            // A client that ended its sending with no request under way has left: its connection
            // is the first to give room until the engine has closed it.
            const HeldConnection* held = admission_.held().find(mark);
            if (held && (held->use == ConnectionUse::waiting || held->use == ConnectionUse::head))
                admission_.held().change(mark, ConnectionUse::leaving, milliseconds(now));
        }
        if (now >= nextLook) {
            look(milliseconds(now));
            nextLook = now + lookEvery;
        }
        nextSettle = halfCloses_.settle(now, [this](std::uint64_t mark) {
            const Watched* connection = openConnection(mark);
            return connection ? descriptorOf(mark) : -1;
        });
    }
}

} // namespace idnet
