#pragma once
// A UDP socket on a free loopback port that collects what the station forwards to it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class UdpReceiver {
public:
    UdpReceiver() {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpReceiver() { ::close(socket_); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    std::uint16_t port() const { return port_; }

    // Every datagram waiting now. Loopback delivery is done when the send returns, so nothing
    // that was sent can still be on its way.
    std::vector<std::string> take() {
        std::vector<std::string> datagrams;
        char buffer[65536];
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t size = ::recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 0)
                break;
            datagrams.emplace_back(buffer, static_cast<std::size_t>(size));
            lastSenderPort = ntohs(from.sin_port);
        }
        return datagrams;
    }
    std::size_t count() { return take().size(); }

    // The source port of the last datagram taken.
    std::uint16_t lastSenderPort = 0;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testing_support
