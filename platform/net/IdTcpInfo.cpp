#include "platform/net/IdTcpInfo.h"

// The system's own description of the connection's state: the C library's copy of it stops short
// of the acknowledged byte count. Built apart from the units that include the C library's.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace idnet {

namespace {
// The state of a connection both ends still send on, in the system's numbering (its name is in the
// C library's header, which clashes with the system's).
constexpr std::uint8_t tcpEstablished = 1;
} // namespace

std::int64_t bytesAcknowledged(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return -1;
    return static_cast<std::int64_t>(info.tcpi_bytes_acked);
}

bool tcpProgress(int fd, TcpProgress& progress) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    progress.acknowledged = static_cast<std::int64_t>(info.tcpi_bytes_acked);
    progress.received = static_cast<std::int64_t>(info.tcpi_bytes_received);
    progress.ended = info.tcpi_state != tcpEstablished;
    return true;
}

bool limitUnsent(int fd, int bytes) {
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &bytes, sizeof bytes) == 0;
}

} // namespace idnet
