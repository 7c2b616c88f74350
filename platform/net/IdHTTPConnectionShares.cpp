#include "platform/net/IdHTTPConnectionShares.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace idnet {

std::string clientOf(std::string_view address) {
    const std::string text(address);
    in6_addr six{};
    if (inet_pton(AF_INET6, text.c_str(), &six) != 1) return text;
    char written[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&six)) {
        inet_ntop(AF_INET, &six.s6_addr[12], written, sizeof written);
        return written;
    }
    in6_addr network{};
    std::memcpy(network.s6_addr, six.s6_addr, 8);
    inet_ntop(AF_INET6, &network, written, sizeof written);
    return std::string(written) + "/64";
}

bool headTooSlow(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now) {
    return connection.use == ConnectionUse::head && shares.wholeHead > 0 && now - connection.since >= shares.wholeHead;
}

std::optional<std::uint64_t> roomFor(const std::vector<HeldConnection>& held, std::string_view client,
                                     const ConnectionShares& shares, std::int64_t now) {
    std::unordered_map<std::string_view, int> counts;
    for (const HeldConnection& connection : held) ++counts[connection.client];
    const int own = counts.contains(client) ? counts[client] : 0;
    const auto mayGiveRoom = [&](const HeldConnection& connection) {
        return connection.client == client || counts[connection.client] > own;
    };
    // The best of each kind, in the order they give room.
    const HeldConnection* waiting = nullptr;
    const HeldConnection* slowHead = nullptr;
    const HeldConnection* stalled = nullptr;
    const HeldConnection* head = nullptr;
    const auto earlier = [](const HeldConnection* best, const HeldConnection& connection) {
        return !best || connection.since < best->since;
    };
    for (const HeldConnection& connection : held) {
        if (connection.use == ConnectionUse::leaving) return connection.id;
        if (!mayGiveRoom(connection)) continue;
        switch (connection.use) {
        case ConnectionUse::waiting:
            if (earlier(waiting, connection)) waiting = &connection;
            break;
        case ConnectionUse::head:
            if (headTooSlow(connection, shares, now)) {
                if (earlier(slowHead, connection)) slowHead = &connection;
            } else if (earlier(head, connection)) {
                head = &connection;
            }
            break;
        case ConnectionUse::answering:
            if (now - connection.lastTaken < shares.recentlyTaken) break;
            if (!stalled || counts[connection.client] > counts[stalled->client] ||
                (counts[connection.client] == counts[stalled->client] && connection.lastTaken < stalled->lastTaken))
                stalled = &connection;
            break;
        case ConnectionUse::owed:
        case ConnectionUse::leaving:
            break;
        }
    }
    for (const HeldConnection* room : {waiting, slowHead, stalled, head})
        if (room) return room->id;
    return std::nullopt;
}

Admission admit(const std::vector<HeldConnection>& held, std::string_view client, const ConnectionShares& shares,
                std::int64_t now) {
    int own = 0;
    for (const HeldConnection& connection : held) own += connection.client == client;
    if (shares.perClient > 0 && own >= shares.perClient) return {};
    if (shares.connections <= 0 || held.size() < static_cast<std::size_t>(shares.connections)) return {true, {}, false};
    if (const std::optional<std::uint64_t> room = roomFor(held, client, shares, now)) return {true, room, false};
    if (held.size() < static_cast<std::size_t>(shares.connections) + static_cast<std::size_t>(std::max(shares.overflow, 0)))
        return {true, {}, true};
    return {};
}

} // namespace idnet
