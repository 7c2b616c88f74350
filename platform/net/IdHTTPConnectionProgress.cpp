#include "platform/net/IdHTTPConnectionProgress.h"

#include "platform/net/IdTcpInfo.h"

#include <sys/socket.h>

#include <string_view>

namespace idnet {

void ConnectionProgress::beginsWaiting(int fd, TcpSeen& seen) {
    TcpProgress progress;
    ++reads_;
    if (tcpProgress(fd, progress)) seen.receivedBefore = progress.received;
}

void ConnectionProgress::answerBegins(int fd, TcpSeen& seen, std::int64_t now) {
    TcpProgress progress;
    ++reads_;
    if (tcpProgress(fd, progress)) seen.acknowledged = progress.acknowledged;
    seen.lastTaken = now;
    seen.shown = false;
}

bool ConnectionProgress::wholeHeadWaits(int fd) {
    // A head that fits the server's memory for it; a longer one is refused anyway.
    char waiting[16 * 1024];
    const ssize_t size = ::recv(fd, waiting, sizeof waiting, MSG_PEEK | MSG_DONTWAIT);
    if (size <= 0) return false;
    const std::string_view bytes(waiting, static_cast<std::size_t>(size));
    return bytes.find("\r\n\r\n") != std::string_view::npos || bytes.find("\n\n") != std::string_view::npos;
}

std::optional<ConnectionProgress::Doing> ConnectionProgress::look(int fd, TcpSeen& seen, const HeldConnection& held,
                                                                 std::int64_t now) {
    TcpProgress progress;
    ++reads_;
    if (!tcpProgress(fd, progress)) return std::nullopt;
    switch (held.use) {
    case ConnectionUse::waiting:
    case ConnectionUse::head:
        // A client that ended its sending between requests has left: the engine closes its
        // connection in a moment, and until then it is the first to give room. (Its end counts as
        // a byte received.)
        if (progress.ended) return Doing{ConnectionUse::leaving, now};
        if (progress.received > seen.receivedBefore) {
            // A whole request the engine has yet to read is owed an answer as one it has read.
            if (wholeHeadWaits(fd)) return Doing{ConnectionUse::owed, now};
            if (held.use == ConnectionUse::waiting) return Doing{ConnectionUse::head, now};
        }
        return std::nullopt;
    case ConnectionUse::answering:
    case ConnectionUse::unproven:
    case ConnectionUse::reading:
    case ConnectionUse::stalled:
        if (progress.acknowledged != seen.acknowledged) {
            seen.acknowledged = progress.acknowledged;
            seen.lastTaken = now;
            // Taken again after it had stopped: its window opened again, as only a reader's does.
            if (held.use == ConnectionUse::unproven || held.use == ConnectionUse::stalled) seen.shown = true;
            if (seen.shown) return Doing{ConnectionUse::reading, now};
            return std::nullopt;
        }
        if (held.use != ConnectionUse::stalled && now - seen.lastTaken >= horizon_)
            return Doing{ConnectionUse::stalled, seen.lastTaken};
        // A returning client's answer as soon as a look finds nothing taken since the last: a
        // reconnecting crowd's newcomers take their first window at once, and a reader on.
        if (held.use == ConnectionUse::answering &&
            (held.returning ? now > seen.lastTaken : now - seen.lastTaken >= recentlyTaken_))
            return Doing{ConnectionUse::unproven, held.since};
        return std::nullopt;
    case ConnectionUse::owed:
    case ConnectionUse::leaving:
        break;
    }
    return std::nullopt;
}

std::int64_t ConnectionProgress::taken(int fd) {
    ++reads_;
    return bytesAcknowledged(fd);
}

void ConnectionProgress::end(int fd, bool dropUnsent) {
    if (dropUnsent) {
        const linger dropped{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &dropped, sizeof dropped);
    }
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace idnet
