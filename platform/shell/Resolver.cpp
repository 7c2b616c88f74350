/*
 * Asks the system's resolver for IPv4 entries only, so a name with nothing but IPv6 entries counts
 * as not resolving.
 */
#include "platform/shell/Resolver.h"

#include <netdb.h>
#include <sys/socket.h>

namespace shell {

bool hostResolves(const String& host) {
    if (host.empty()) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return false;
    const bool found = result != nullptr;
    freeaddrinfo(result);
    return found;
}

} // namespace shell
