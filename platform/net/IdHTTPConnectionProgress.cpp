#include "platform/net/IdHTTPConnectionProgress.h"

#include "platform/net/IdTcpInfo.h"

#include <sys/socket.h>

namespace idnet {

void ConnectionProgress::beginsWaiting(int fd, TcpSeen& seen) {
    TcpProgress progress;
    ++reads_;
    if (tcpProgress(fd, progress)) seen.receivedBefore = progress.received;
}

void ConnectionProgress::answerBegins(int fd, TcpSeen& seen) {
    TcpProgress progress;
    ++reads_;
    if (tcpProgress(fd, progress)) seen.acknowledged = progress.acknowledged;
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
        if (held.use == ConnectionUse::waiting && progress.received > seen.receivedBefore)
            return Doing{ConnectionUse::head, now};
        return std::nullopt;
    case ConnectionUse::answering:
    case ConnectionUse::stalled:
        if (progress.acknowledged != seen.acknowledged) {
            seen.acknowledged = progress.acknowledged;
            return Doing{ConnectionUse::answering, now};
        }
        if (held.use == ConnectionUse::answering && now - held.since >= recentlyTaken_)
            return Doing{ConnectionUse::stalled, held.since};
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
