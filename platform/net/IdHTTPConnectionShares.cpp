/*
 * Picks the connection that gives its place to a newcomer, and whether the newcomer gets a place
 * at all, without walking over the connections held. Each client keeps its connections that can
 * give room sorted by kind; the first of each kind is indexed under the number of connections the
 * client holds, so a search passes over clients holding no more than the newcomer's. Holding,
 * changing and releasing keep these indexes in step. Clients whose connections were ended are
 * remembered for a time, and connections they open meanwhile count as returning. Nothing is closed
 * here: the choice is advice for the caller to carry out.
 */
#include "platform/net/IdHTTPConnectionShares.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace idnet {

// Text that does not parse as IPv6, a plain IPv4 address included, is returned as it came. An IPv6
// address is cut to its first 8 bytes, since one host can use many addresses within its network:
// 2001:db8:1:2:3:4:5:6 gives 2001:db8:1:2::/64.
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

// A limit of 0 turns the rule off. With a limit of 10000, a head begun at 5000 is too slow from
// 15000 on, that moment included.
bool headTooSlow(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now) {
    return connection.use == ConnectionUse::head && shares.wholeHead > 0 && now - connection.since >= shares.wholeHead;
}

bool idleTooLong(const HeldConnection& connection, const ConnectionShares& shares, std::int64_t now) {
    return connection.use == ConnectionUse::waiting && shares.idleLimit > 0 &&
           now - connection.since >= shares.idleLimit;
}

// The tree is one array: node i has children 2i and 2i + 1, the root is 1, and the leaf for a
// count is at leaves_ + count. Each inner node holds the earliest key below it. An empty key
// clears the leaf.
void HeldConnections::FirstAbove::set(int count, std::optional<Key> key) {
    const auto leaf = static_cast<std::size_t>(count);
    if (leaf >= leaves_) {
        // Twice the leaves, the old ones kept: counts grow one at a time.
        std::size_t grown = std::max<std::size_t>(leaves_, 16);
        while (grown <= leaf) grown *= 2;
        // Growing moves each leaf, as its place depends on the number of leaves, so the inner
        // nodes are computed anew. Count 16 with 16 leaves grows to 32: its leaf is 48, and the
        // nodes refreshed afterwards are 24, 12, 6, 3 and 1.
        std::vector<std::optional<Key>> tree(2 * grown);
        for (std::size_t i = 0; i < leaves_; ++i) tree[grown + i] = tree_[leaves_ + i];
        for (std::size_t i = grown - 1; i > 0; --i) tree[i] = std::min(tree[2 * i], tree[2 * i + 1], earlier);
        tree_ = std::move(tree);
        leaves_ = grown;
    }
    std::size_t at = leaves_ + leaf;
    tree_[at] = key;
    for (at /= 2; at > 0; at /= 2) tree_[at] = std::min(tree_[2 * at], tree_[2 * at + 1], earlier);
}

std::optional<HeldConnections::Key> HeldConnections::FirstAbove::above(int count) const {
    std::optional<Key> least;
    // The leaves from count + 1 to the last, climbing from both ends.
    std::size_t from = leaves_ + static_cast<std::size_t>(count) + 1;
    std::size_t to = 2 * leaves_;
    // The range excludes `to`. With 16 leaves and a count of 13 it is 30 to 32; one step up it is
    // 15 to 16, and node 15 alone answers for counts 14 and 15. A count at or past the last leaf
    // gives an empty range, and so no key.
    for (; from < to; from /= 2, to /= 2) {
        if (from & 1) least = std::min(least, tree_[from++], earlier);
        if (to & 1) least = std::min(least, tree_[--to], earlier);
    }
    return least;
}

bool HeldConnections::earlier(const std::optional<Key>& a, const std::optional<Key>& b) {
    // An empty place is later than any connection.
    return a && (!b || *a < *b);
}

// Connections without a kind are in no index by kind: an answer owed, being taken or shown to be
// read is therefore never chosen to make room. One that is leaving has its own set.
std::optional<HeldConnections::Kind> HeldConnections::kindOf(const HeldConnection& connection) {
    switch (connection.use) {
    case ConnectionUse::waiting:
        return waitingKind;
    case ConnectionUse::head:
        return headKind;
    case ConnectionUse::stalled:
        return stalledKind;
    case ConnectionUse::unproven:
        return connection.returning ? returningKind : unprovenKind;
    case ConnectionUse::owed:
    case ConnectionUse::answering:
    case ConnectionUse::reading:
    case ConnectionUse::leaving:
        break;
    }
    return std::nullopt;
}

HeldConnections::Key HeldConnections::keyOf(const HeldConnection& connection) {
    const std::optional<Kind> kind = kindOf(connection);
    // Answers not shown to be read go newest first.
    const bool newestFirst = kind == returningKind || kind == unprovenKind;
    // Negating the time makes the newest sort first: begun at 1000 and 5000, the keys are -1000
    // and -5000, and the latter leads. Only the keys of the other kinds can be compared with the
    // clock. The id keeps connections of the same moment apart.
    return {newestFirst ? -connection.since : connection.since, connection.id};
}

const HeldConnections::Client* HeldConnections::clientNamed(std::string_view name) const {
    const auto found = clients_.find(name);
    return found == clients_.end() ? nullptr : &found->second;
}

int HeldConnections::heldBy(std::string_view client) const {
    const Client* found = clientNamed(client);
    return found ? found->count : 0;
}

const HeldConnection* HeldConnections::find(std::uint64_t id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : &found->second.connection;
}

// Enters the client under its present count with its first key of this kind. Every change to its
// count or to its own keys must stand between unplace and place, because unplace finds the old
// entry by exactly those values.
void HeldConnections::place(Kind kind, const Client& client) {
    if (client.own[kind].empty()) return;
    std::set<ClientFirst>& same = byCount_[kind][client.count];
    same.insert({*client.own[kind].begin(), &client});
    firstAbove_[kind].set(client.count, same.begin()->first);
}

void HeldConnections::unplace(Kind kind, const Client& client) {
    if (client.own[kind].empty()) return;
    const auto bucket = byCount_[kind].find(client.count);
    bucket->second.erase({*client.own[kind].begin(), &client});
    if (bucket->second.empty()) {
        // An empty bucket must go: firstOf takes the first entry of the highest bucket without
        // checking that there is one.
        byCount_[kind].erase(bucket);
        firstAbove_[kind].set(client.count, std::nullopt);
    } else {
        firstAbove_[kind].set(client.count, bucket->second.begin()->first);
    }
}

// The count is part of the client's place in every kind, so all of them are moved, not just the
// kind of the connection that came or went.
void HeldConnections::recount(Client& client, int change) {
    for (int kind = 0; kind < kinds; ++kind) unplace(static_cast<Kind>(kind), client);
    client.count += change;
    for (int kind = 0; kind < kinds; ++kind) place(static_cast<Kind>(kind), client);
}

void HeldConnections::enter(Held& held) {
    const HeldConnection& connection = held.connection;
    if (connection.use == ConnectionUse::leaving) leaving_.insert(connection.id);
    const std::optional<Kind> kind = kindOf(connection);
    if (!kind) return;
    unplace(*kind, *held.client);
    held.client->own[*kind].insert(keyOf(connection));
    place(*kind, *held.client);
}

void HeldConnections::leave(const Held& held) {
    const HeldConnection& connection = held.connection;
    if (connection.use == ConnectionUse::leaving) leaving_.erase(connection.id);
    const std::optional<Kind> kind = kindOf(connection);
    if (!kind) return;
    unplace(*kind, *held.client);
    held.client->own[*kind].erase(keyOf(connection));
    place(*kind, *held.client);
}

void HeldConnections::hold(std::uint64_t id, std::string_view client, ConnectionUse use, std::int64_t since) {
    // This comes before the client is looked up, as releasing its last connection erases the
    // client's entry.
    if (connections_.contains(id)) release(id);
    auto named = clients_.find(client);
    if (named == clients_.end()) named = clients_.emplace(std::string(client), Client{std::string(client), 0, {}}).first;
    // Counted before the connection is entered, so that it is placed under the new count. Whether
    // it is returning is settled here once and kept: its kind depends on it, and leave must find
    // it under the kind it was entered with.
    recount(named->second, +1);
    Held& held = connections_
                     .emplace(id, Held{{id, std::string(client), use, since, returning(client, since)}, &named->second})
                     .first->second;
    enter(held);
}

void HeldConnections::change(std::uint64_t id, ConnectionUse use, std::int64_t since) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Held& held = found->second;
    if (held.connection.use == use && held.connection.since == since) return;
    // The kind and key are derived from the use and time, so the connection is taken out under the
    // old values before they are overwritten.
    leave(held);
    held.connection.use = use;
    held.connection.since = since;
    enter(held);
}

void HeldConnections::release(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    leave(found->second);
    Client& client = *found->second.client;
    connections_.erase(found);
    recount(client, -1);
    // The client's entry goes with its last connection; until then each Held points to it. Its own
    // sets are empty by now, so no index still refers to it.
    if (client.count == 0) clients_.erase(clients_.find(client.name));
}

// The newcomer's client can always give up a connection of its own; another client only when it
// holds more. If the newcomer's holds 2, a client with 2 is passed over and one with 5 is not.
// `except` needs checking among its own only, as the search above its count cannot reach them.
std::optional<HeldConnections::Key> HeldConnections::firstOf(Kind kind, const Client* own, int ownCount,
                                                             std::optional<std::uint64_t> except) const {
    // Its own first, passing over `except` (one of its own, when it is held at all).
    std::optional<Key> ownFirst;
    if (own)
        for (auto key = own->own[kind].begin(); key != own->own[kind].end() && !ownFirst; ++key)
            if (key->second != except) ownFirst = *key;
    if (kind == stalledKind) {
        // Of the client holding the most, when it holds more than the newcomer's: stalled longest.
        const auto& counts = byCount_[kind];
        if (!counts.empty() && counts.rbegin()->first > ownCount) return counts.rbegin()->second.begin()->first;
        return ownFirst;
    }
    return std::min(ownFirst, firstAbove_[kind].above(ownCount), earlier);
}

// The order of the steps is the order of preference, from what costs a client least. `lastResort`
// adds answers not shown to be read, after everything else.
std::optional<std::uint64_t> HeldConnections::roomFor(std::string_view client, std::int64_t now, bool lastResort,
                                                     std::optional<std::uint64_t> except) const {
    // Taken whatever its client holds, and without regard to `except`.
    if (!leaving_.empty()) return *leaving_.begin();
    const Client* own = clientNamed(client);
    const int ownCount = own ? own->count : 0;
    // Idle longest first: when that one has been idle only a moment, all have.
    if (const std::optional<Key> waiting = firstOf(waitingKind, own, ownCount, except);
        waiting && now - waiting->first >= shares_.idleGrace)
        return waiting->second;
    const std::optional<Key> head = firstOf(headKind, own, ownCount, except);
    // A head past its limit goes before stalled and returning answers; one still within it goes
    // only after them, below. With no limit set, only the later step applies.
    if (head && shares_.wholeHead > 0 && now - head->first >= shares_.wholeHead) return head->second;
    for (const Kind kind : {stalledKind, returningKind})
        if (const std::optional<Key> first = firstOf(kind, own, ownCount, except)) return first->second;
    if (head) return head->second;
    if (lastResort)
        if (const std::optional<Key> unproven = firstOf(unprovenKind, own, ownCount, except)) return unproven->second;
    return std::nullopt;
}

// A client ended again gets a new time and a further entry in the order, so the order can hold
// several entries for one client.
void HeldConnections::ended(std::string_view client, std::int64_t now) {
    const auto known = ended_.find(client);
    if (known != ended_.end())
        known->second = now;
    else
        ended_.emplace(std::string(client), now);
    endedInOrder_.emplace_back(std::string(client), now);
    // Forgotten after the horizon, and the oldest first beyond a few times the limit's worth.
    const std::size_t most = 4 * static_cast<std::size_t>(std::max(shares_.connections, 1024));
    while (!endedInOrder_.empty() &&
           (endedInOrder_.size() > most || now - endedInOrder_.front().second >= shares_.horizon)) {
        const auto& [name, at] = endedInOrder_.front();
        // Only the entry with the latest time forgets the client: ended at 100 and at 500, it
        // stays known when the entry of 100 is dropped.
        if (const auto last = ended_.find(name); last != ended_.end() && last->second == at) ended_.erase(last);
        endedInOrder_.pop_front();
    }
}

// The time is checked again here, since old entries are dropped only when another connection is
// ended.
bool HeldConnections::returning(std::string_view client, std::int64_t now) const {
    const auto known = ended_.find(client);
    return known != ended_.end() && now - known->second < shares_.horizon;
}

// Each client with a connection held counts at least 1, so searching above 0 covers them all. The
// result is a copy, still readable once the connection has been released.
std::optional<HeldConnection> HeldConnections::oldestHead() const {
    const std::optional<Key> first = firstAbove_[headKind].above(0);
    if (!first) return std::nullopt;
    return connections_.at(first->second).connection;
}

std::optional<HeldConnection> HeldConnections::longestWaiting() const {
    const std::optional<Key> first = firstAbove_[waitingKind].above(0);
    if (!first) return std::nullopt;
    return connections_.at(first->second).connection;
}

// Changes nothing, so the caller can ask again after updating a connection. The client's own limit
// comes first and refuses even when places are free; a limit of 0 or less, for the client or in
// total, means none.
Admission HeldConnections::admit(std::string_view client, std::int64_t now) const {
    const int own = heldBy(client);
    if (shares_.perClient > 0 && own >= shares_.perClient) return {};
    if (shares_.connections <= 0 || size() < static_cast<std::size_t>(shares_.connections)) return {true, {}, false};
    if (const std::optional<std::uint64_t> room = roomFor(client, now)) return {true, room, false};
    // Beyond the limit, a client's first connection only: a crowd that came at once takes a few
    // places there, not all of them, and a viewer of its own still finds one.
    if (own == 0 &&
        size() < static_cast<std::size_t>(shares_.connections) + static_cast<std::size_t>(std::max(shares_.overflow, 0)))
        return {true, {}, true};
    // No place left there: a newcomer that is not a returning crowd's is served all the same.
    if (!returning(client, now))
        if (const std::optional<std::uint64_t> room = roomFor(client, now, true)) return {true, room, false};
    return {};
}

} // namespace idnet
