#include "platform/net/IdUDPClient.h"

#include "platform/rtl/Clock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a looked-up name is trusted, found or not.
constexpr std::uint64_t resolutionLifetimeMs = 60000;

String systemErrorText(int error) { return std::strerror(error); }

} // namespace

TIdUDPClient::TIdUDPClient() = default;

TIdUDPClient::~TIdUDPClient() {
    if (socket_ >= 0)
        ::close(socket_);
}

void TIdUDPClient::openSocket() {
    if (socket_ >= 0)
        return;
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        throw EIdUDPClientError("Cannot create UDP socket: " + systemErrorText(errno));
    socket_ = handle;
}

std::uint32_t TIdUDPClient::resolve(const String& host) {
    in_addr numeric{};
    if (::inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        return numeric.s_addr;

    const std::uint64_t now = GetTickCount64();
    auto known = resolutions_.find(host);
    if (known == resolutions_.end() || now >= known->second.expires) {
        Resolution resolution;
        resolution.expires = now + resolutionLifetimeMs;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int result = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (result == 0 && found != nullptr) {
            resolution.found = true;
            resolution.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        } else {
            resolution.error = "Host not found: \"" + host + "\" (" + ::gai_strerror(result) + ")";
        }
        if (found != nullptr)
            ::freeaddrinfo(found);
        known = resolutions_.insert_or_assign(host, resolution).first;
    }
    if (!known->second.found)
        throw EIdUDPClientError(known->second.error);
    return known->second.address;
}

void TIdUDPClient::Send(const String& data) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = resolve(Host);
    destination.sin_port = htons(Port);
    openSocket();
    const ssize_t sent = ::sendto(socket_, data.data(), data.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (sent < 0)
        throw EIdUDPClientError(systemErrorText(errno));
    if (static_cast<std::size_t>(sent) != data.size())
        throw EIdUDPClientError("Datagram cut short by the system");
}

std::uint16_t TIdUDPClient::BoundPort() const {
    if (socket_ < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}
