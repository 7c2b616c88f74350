#include "platform/win/backend/x11/X11Authorization.h"

#include <X11/Xauth.h>
// The key's encryption is declared only for a library built with it, as the system's is (the
// connection library uses it).
#define HASXDMAUTH 1
#include <X11/Xdmcp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

namespace win {

namespace {

// The address families of an authority entry for a host elsewhere, as the protocol numbers them.
constexpr unsigned short internetFamily = 0;
constexpr unsigned short internet6Family = 6;

constexpr const char* cookieName = "MIT-MAGIC-COOKIE-1";
constexpr const char* keyName = "XDM-AUTHORIZATION-1";
// A key's entry: the authenticator's first 8 bytes, then the key that encrypts it.
constexpr std::size_t keyEntryLength = 16;
constexpr std::size_t authenticatorLength = 24;

struct EntryDisposal {
    void operator()(Xauth* entry) const { XauDisposeAuth(entry); }
};
using Entry = std::unique_ptr<Xauth, EntryDisposal>;

std::optional<sockaddr_storage> addressOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0) return std::nullopt;
    return address;
}

const in6_addr& six(const sockaddr_storage& address) { return reinterpret_cast<const sockaddr_in6&>(address).sin6_addr; }
const sockaddr_in& four(const sockaddr_storage& address) { return reinterpret_cast<const sockaddr_in&>(address); }

// The entry for the server at `peer`: this machine's, under its host name, for a local socket and
// the loopback addresses; the server's address's otherwise. A key is preferred to a cookie.
Entry bestEntry(const sockaddr_storage& peer, int display) {
    unsigned short family = FamilyLocal;
    std::string address;
    if (peer.ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&six(peer))) {
        address.assign(reinterpret_cast<const char*>(&six(peer)) + 12, 4);
    } else if (peer.ss_family == AF_INET6) {
        if (!IN6_IS_ADDR_LOOPBACK(&six(peer))) {
            family = internet6Family;
            address.assign(reinterpret_cast<const char*>(&six(peer)), sizeof(in6_addr));
        }
    } else if (peer.ss_family == AF_INET) {
        address.assign(reinterpret_cast<const char*>(&four(peer).sin_addr), 4);
    } else if (peer.ss_family != AF_UNIX) {
        return nullptr;
    }
    if (address.size() == 4) {
        in_addr_t ipv4 = 0;
        std::memcpy(&ipv4, address.data(), sizeof ipv4);
        if (ipv4 != htonl(INADDR_LOOPBACK)) family = internetFamily;
    }
    if (family == FamilyLocal) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0) return nullptr;
        address = host;
    }
    const std::string number = std::to_string(display);
    std::string key = keyName;
    std::string cookie = cookieName;
    char* names[] = {key.data(), cookie.data()};
    const int lengths[] = {static_cast<int>(key.size()), static_cast<int>(cookie.size())};
    return Entry(XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                                      static_cast<unsigned short>(number.size()), number.data(), 2, names, lengths));
}

// A key's authenticator for the connection whose own end is at `own`: the entry's first 8 bytes,
// this end's IPv4 address and port (made up for a local socket, zero for IPv6), and the time,
// encrypted with the entry's key. The server refuses an authenticator it has seen before.
std::string authenticator(const Xauth& entry, const sockaddr_storage& own) {
    if (entry.data_length < keyEntryLength) return {};
    unsigned char plain[authenticatorLength] = {};
    std::size_t at = 0;
    const auto append = [&](const void* bytes, std::size_t size) {
        std::memcpy(plain + at, bytes, size);
        at += size;
    };
    append(entry.data, 8);
    if (own.ss_family == AF_INET) {
        append(&four(own).sin_addr.s_addr, 4);
        append(&four(own).sin_port, 2);
    } else if (own.ss_family == AF_INET6) {
        // Only an IPv4 address carried in IPv6 is told; any other is told as none.
        const auto& end = reinterpret_cast<const sockaddr_in6&>(own);
        const std::uint32_t noAddress = 0;
        const std::uint16_t noPort = 0;
        if (IN6_IS_ADDR_V4MAPPED(&end.sin6_addr)) {
            append(&end.sin6_addr.s6_addr[12], 4);
            append(&end.sin6_port, 2);
        } else {
            append(&noAddress, 4);
            append(&noPort, 2);
        }
    } else if (own.ss_family == AF_UNIX) {
        // Counted apart from the connection library's own count, which starts at 0: Xlib's
        // connection, made in the same second, must not show the same authenticator.
        static std::atomic<std::uint32_t> nonce{0x80000000u};
        const std::uint32_t address = htonl(0xffffffffu - nonce++);
        const std::uint16_t port = htons(static_cast<std::uint16_t>(::getpid()));
        append(&address, 4);
        append(&port, 2);
    } else {
        return {};
    }
    const std::uint32_t now = htonl(static_cast<std::uint32_t>(std::time(nullptr)));
    append(&now, 4);
    unsigned char wrapped[authenticatorLength];
    XdmcpWrap(plain, reinterpret_cast<unsigned char*>(entry.data) + 8, wrapped, authenticatorLength);
    return std::string(reinterpret_cast<const char*>(wrapped), authenticatorLength);
}

} // namespace

X11Authorization x11AuthorizationFor(int fd, int display) {
    // A local socket whose peer has no name is known by its own.
    std::optional<sockaddr_storage> peer = addressOf(fd, true);
    if (!peer) {
        peer = addressOf(fd, false);
        if (!peer || peer->ss_family != AF_UNIX) return {};
    }
    const Entry entry = bestEntry(*peer, display);
    if (!entry) return {};
    X11Authorization found{std::string(entry->name, entry->name_length), {}};
    if (found.name == cookieName) {
        found.data.assign(entry->data, entry->data_length);
        return found;
    }
    const std::optional<sockaddr_storage> own = addressOf(fd, false);
    if (found.name == keyName && own) found.data = authenticator(*entry, *own);
    if (found.data.empty()) return {};
    return found;
}

} // namespace win
