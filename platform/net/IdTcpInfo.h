#pragma once
// What the system knows of a TCP connection's traffic, for a server that tells a client that
// reads slowly from one that does not read at all, and how much it keeps of what is sent.
//
// Thread safety: may be called from any thread.

#include <cstdint>

namespace idnet {

// The bytes sent on the connection of `fd` that its peer has acknowledged so far: a count that grows
// only as the peer takes what it is sent. -1 when the system does not tell.
std::int64_t bytesAcknowledged(int fd);

// What has gone each way on the connection of `fd`: the bytes sent that its peer has acknowledged,
// the bytes received from it (its end of sending counts as one), and whether it has ended its
// sending. False when the system does not tell.
struct TcpProgress {
    std::int64_t acknowledged = 0;
    std::int64_t received = 0;
    bool ended = false;
};
bool tcpProgress(int fd, TcpProgress& progress);

// Has the system keep at most about `bytes` of what is written to the connection of `fd` unsent
// (beyond what is on its way to the peer): the descriptor shows ready for writing only below it.
// Connections accepted on a listening socket take it from there. False when the system refuses.
bool limitUnsent(int fd, int bytes);

} // namespace idnet
