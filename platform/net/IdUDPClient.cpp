#include "platform/net/IdUDPClient.h"

#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

namespace {

// How long a looked-up name is trusted, found or not.
constexpr std::uint64_t resolutionLifetimeMs = 60000;

} // namespace

TIdUDPClient::TIdUDPClient() = default;
TIdUDPClient::~TIdUDPClient() = default;

const String& TIdUDPClient::resolve(const String& host) {
    const std::uint64_t now = GetTickCount64();
    auto known = resolutions_.find(host);
    if (known == resolutions_.end() || now >= known->second.expires) {
        Resolution resolution;
        resolution.expires = now + resolutionLifetimeMs;
        try {
            if (host.empty())
                throw EIdSocketError(0, "Host not found: \"\"");
            resolution.address = idnet::Socket::resolve(host);
        } catch (const EIdSocketError& error) {
            resolution.error = error.Message();
            resolution.errorCode = error.LastError;
        }
        known = resolutions_.insert_or_assign(host, resolution).first;
    }
    if (known->second.address.empty())
        throw EIdSocketError(known->second.errorCode, known->second.error);
    return known->second.address;
}

void TIdUDPClient::Send(const String& data) {
    const String& address = resolve(Host);
    if (!socket_)
        socket_ = std::make_unique<idnet::Socket>(idnet::Socket::bindUdp("", 0));
    socket_->sendTo(data.data(), data.size(), address, Port);
}

std::uint16_t TIdUDPClient::BoundPort() const {
    return socket_ ? socket_->localEndpoint().port : 0;
}
