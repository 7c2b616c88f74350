#include "platform/net/IdUDPClient.h"

#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace idnet {

// What is known of each host name. Shared with the look-up threads, which write only `address`,
// `error`, `errorCode`, `running` and `finished` under the mutex.
struct NameCache {
    struct Entry {
        std::string address; // dotted IPv4 of the last look-up that found one
        std::string error;   // of the last look-up that failed
        int errorCode = 0;
        bool running = false;
        bool finished = false;     // a look-up ended since the caller last looked
        bool failed = false;       // the last look-up found nothing
        std::uint64_t renewAt = 0; // platform clock ticks; 0: at once
        // The last look-up that asked the client's own name server; joined by the next one or
        // when the client goes.
        std::thread asking;
    };
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    // Fired when the client goes: a look-up asking a name server ends at once.
    Waker cancel;
};

namespace {

// Starts a look-up of `host` on a thread of its own; the caller holds the cache's mutex. One that
// asks the client's name server ends with the client; one by the system's resolver, which cannot
// be interrupted, may outlive it and shares only the cache with it.
void startLookUp(const std::shared_ptr<NameCache>& cache, NameCache::Entry& entry, const std::string& host,
                 const std::string& nameServer) {
    entry.running = true;
    std::thread lookUp([cache, host, nameServer] {
        std::string address;
        std::string error;
        int code = 0;
        try {
            address = nameServer.empty() ? Socket::resolve(host) : Socket::resolve(host, nameServer, cache->cancel);
        } catch (const EIdConnectAborted&) {
            return;
        } catch (const EIdSocketError& failure) {
            error = failure.Message();
            code = failure.LastError;
        }
        std::lock_guard lock(cache->mutex);
        NameCache::Entry& done = cache->entries[host];
        done.running = false;
        done.finished = true;
        done.failed = address.empty();
        if (!address.empty()) {
            done.address = address;
        } else {
            done.error = error;
            done.errorCode = code;
        }
    });
    // The previous look-up of this name has ended (it is not running): joined at once.
    if (entry.asking.joinable()) entry.asking.join();
    if (nameServer.empty())
        lookUp.detach();
    else
        entry.asking = std::move(lookUp);
}

} // namespace

} // namespace idnet

TIdUDPClient::TIdUDPClient() : names_(std::make_shared<idnet::NameCache>()) {}

TIdUDPClient::~TIdUDPClient() {
    names_->cancel.wake();
    std::vector<std::thread> asking;
    {
        std::lock_guard lock(names_->mutex);
        for (auto& [host, entry] : names_->entries)
            if (entry.asking.joinable()) asking.push_back(std::move(entry.asking));
    }
    for (std::thread& lookUp : asking) lookUp.join();
}

void TIdUDPClient::Prepare(const String& host) {
    if (host.empty() || idnet::Socket::isAddress(host))
        return;
    std::lock_guard lock(names_->mutex);
    idnet::NameCache::Entry& entry = names_->entries[host];
    if (!entry.running && entry.address.empty() && !entry.failed)
        idnet::startLookUp(names_, entry, host, NameServer);
}

bool TIdUDPClient::Resolved(const String& host) const {
    if (idnet::Socket::isAddress(host))
        return true;
    std::lock_guard lock(names_->mutex);
    const auto found = names_->entries.find(host);
    return found != names_->entries.end() && !found->second.address.empty();
}

bool TIdUDPClient::Resolving(const String& host) const {
    std::lock_guard lock(names_->mutex);
    const auto found = names_->entries.find(host);
    return found != names_->entries.end() && found->second.running;
}

String TIdUDPClient::addressOf(const String& host) {
    if (host.empty())
        throw EIdSocketError(0, "Host not found: \"\"");
    if (idnet::Socket::isAddress(host))
        return host;
    const std::uint64_t now = GetTickCount64();
    std::lock_guard lock(names_->mutex);
    idnet::NameCache::Entry& entry = names_->entries[host];
    if (entry.finished) {
        // A look-up ended: its result holds for a while from now.
        entry.finished = false;
        entry.renewAt = now + (entry.failed ? failureRetryMs : resolutionLifetimeMs);
    }
    if (!entry.running && (now >= entry.renewAt || (entry.address.empty() && !entry.failed)))
        idnet::startLookUp(names_, entry, host, NameServer);
    if (!entry.address.empty())
        return entry.address;
    if (entry.failed)
        throw EIdSocketError(entry.errorCode, entry.error);
    throw EIdSocketError(0, "Host not resolved yet: " + host);
}

void TIdUDPClient::Send(const String& data) {
    const String address = addressOf(Host);
    if (!socket_)
        socket_ = std::make_unique<idnet::Socket>(idnet::Socket::bindUdp("", 0));
    socket_->sendTo(data.data(), data.size(), address, Port);
}

void TIdUDPClient::SendToEach(std::string_view data, Target* targets, std::size_t count) {
    if (!socket_)
        socket_ = std::make_unique<idnet::Socket>(idnet::Socket::bindUdp("", 0));
    constexpr std::size_t chunk = 16;
    idnet::Endpoint endpoints[chunk];
    std::size_t indexes[chunk];
    int errors[chunk];
    for (std::size_t first = 0; first < count; first += chunk) {
        const std::size_t last = std::min(count, first + chunk);
        std::size_t ready = 0;
        for (std::size_t i = first; i < last; ++i) {
            targets[i].Sent = false;
            targets[i].Error.clear();
            try {
                endpoints[ready] = idnet::Endpoint{addressOf(targets[i].Host), targets[i].Port};
                indexes[ready++] = i;
            } catch (const EIdSocketError& error) {
                targets[i].Error = error.Message();
            }
        }
        socket_->sendToEach(data.data(), data.size(), endpoints, ready, errors);
        for (std::size_t k = 0; k < ready; ++k) {
            Target& target = targets[indexes[k]];
            target.Sent = errors[k] == 0;
            if (!target.Sent)
                target.Error = idnet::socketErrorText(errors[k]);
        }
    }
}

std::uint16_t TIdUDPClient::BoundPort() const {
    return socket_ ? socket_->localEndpoint().port : 0;
}
