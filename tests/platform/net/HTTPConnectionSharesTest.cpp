// The rules that share an HTTP server's connections out among its clients, case by case: who is
// taken, and which connection goes to make room; and the order kept as connections change, call
// by call against a plain scan of every connection.

#include "platform/net/IdHTTPConnectionShares.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

// A namespace of its own: the suites are compiled together.
namespace sharestest {

using idnet::ConnectionUse;
using idnet::HeldConnection;
using idnet::HeldConnections;

namespace {

// A connection of `client`, doing `use` since `since` (ms; an answer: when its client last took).
HeldConnection held(std::uint64_t id, const char* client, ConnectionUse use, std::int64_t since) {
    return {id, client, use, since};
}

constexpr auto waiting = ConnectionUse::waiting;
constexpr auto head = ConnectionUse::head;
constexpr auto owed = ConnectionUse::owed;
constexpr auto answering = ConnectionUse::answering;
constexpr auto unproven = ConnectionUse::unproven;
constexpr auto reading = ConnectionUse::reading;
constexpr auto stalled = ConnectionUse::stalled;
constexpr auto leaving = ConnectionUse::leaving;

// Four connections at once, three of a client; a whole head in 10 s. Every case is at 100 s.
constexpr idnet::ConnectionShares shares{4, 3, 10000, 5000};
constexpr std::int64_t now = 100000;

// Holds the connections, those of the clients `returning` after a connection of each was ended
// by the rules.
void holdAll(HeldConnections& into, const std::vector<HeldConnection>& connections,
             const std::vector<std::string>& returning = {}) {
    for (const std::string& client : returning) into.ended(client, 0);
    for (const HeldConnection& c : connections) into.hold(c.id, c.client, c.use, c.since);
}

struct Case {
    const char* what;
    std::vector<HeldConnection> held;
    const char* newcomer;
    bool admitted;
    std::optional<std::uint64_t> closing;
    std::vector<std::string> returning = {};
};

} // namespace

TEST(HttpConnectionShares, NewcomersAreTakenAndRoomIsMadeInItsOrder) {
    const std::vector<Case> cases = {
        {"room left", {held(1, "a", stalled, 0)}, "b", true, std::nullopt},
        {"the client at its own limit", {held(1, "a", waiting, 0), held(2, "a", waiting, 0), held(3, "a", waiting, 0)},
         "a", false, std::nullopt},
        {"a connection whose client has left first, whoever's it is",
         {held(1, "a", waiting, 0), held(2, "b", waiting, 0), held(3, "b", waiting, 0), held(4, "a", leaving, 90000)},
         "a", true, 4},
        {"idle first, the longest idle; before a slow head and a stalled answer",
         {held(1, "a", stalled, 0), held(2, "b", head, 0), held(3, "b", waiting, 90000), held(4, "a", waiting, 50000)},
         "c", true, 4},
        {"then a head past its limit, before a stalled answer",
         {held(1, "a", stalled, 0), held(2, "b", head, 95000), held(3, "b", head, 80000), held(4, "a", owed, 0)}, "c",
         true, 3},
        {"then the answer stalled longest of the client holding the most connections",
         {held(1, "a", stalled, 10000), held(2, "b", stalled, 20000), held(3, "b", stalled, 30000),
          held(4, "c", owed, 0)},
         "d", true, 2},
        {"between clients holding as many, the answer stalled longest, not the one that came first",
         {held(1, "a", stalled, 60000), held(2, "b", stalled, 20000), held(3, "c", stalled, 40000),
          held(4, "d", owed, 0)},
         "e", true, 2},
        {"a stalled answer before a head within its limit",
         {held(1, "a", head, 99000), held(2, "a", head, 98000), held(3, "b", stalled, 1000), held(4, "b", owed, 0)},
         "c", true, 3},
        {"then the head begun longest ago",
         {held(1, "a", head, 99000), held(2, "a", head, 98000), held(3, "b", answering, 99000),
          held(4, "b", owed, 0)},
         "c", true, 2},
        {"answers taken of and answers owed are never closed",
         {held(1, "a", answering, 0), held(2, "a", answering, 99999), held(3, "b", owed, 0), held(4, "b", owed, 0)},
         "c", false, std::nullopt},
        {"a client takes no room from a client holding as many as it",
         {held(1, "a", answering, 99000), held(2, "a", owed, 0), held(3, "b", waiting, 0), held(4, "b", waiting, 0)},
         "a", false, std::nullopt},
        {"but from one holding more",
         {held(1, "a", waiting, 30), held(2, "b", waiting, 10), held(3, "b", waiting, 20), held(4, "b", head, 0)},
         "a", true, 2},
        {"and from its own connections, in the same order",
         {held(1, "a", stalled, 0), held(2, "a", waiting, 50), held(3, "b", waiting, 10), held(4, "c", waiting, 0)},
         "a", true, 2},
        {"its own stalled answer before a head of a client holding more",
         {held(1, "a", stalled, 0), held(2, "b", head, 95050), held(3, "b", head, 95010), held(4, "b", head, 95000)}, "a",
         true, 1},
        {"an idle connection of a client holding one gives room to a client holding none",
         {held(1, "a", waiting, 0), held(2, "b", waiting, 0), held(3, "c", answering, 99000), held(4, "d", owed, 0)},
         "e", true, 1},
        {"an answer not shown to be read of a returning client, the newest, before a head within its limit",
         {held(1, "a", head, 99000), held(2, "b", unproven, 40000), held(3, "b", unproven, 60000),
          held(4, "c", unproven, 70000)},
         "d", true, 3, {"b"}},
        {"a stalled answer before a returning client's",
         {held(1, "a", stalled, 50000), held(2, "b", answering, 99000), held(3, "b", unproven, 60000),
          held(4, "c", reading, 99000)},
         "d", true, 1, {"b"}},
        {"a returning client's answer taken of a moment ago stays",
         {held(1, "a", owed, 0), held(2, "b", answering, 99000), held(3, "b", answering, 60000),
          held(4, "c", reading, 99000)},
         "d", false, std::nullopt, {"b"}},
        {"an answer not shown to be read of a client that is not returning only as the last resort (no place "
         "beyond the limit here), the newest; never a reader's",
         {held(1, "a", reading, 10000), held(2, "b", unproven, 20000), held(3, "c", unproven, 90000),
          held(4, "d", answering, 0)},
         "e", true, 3},
        {"a reader's answer stays however long it has shown nothing since, within the horizon",
         {held(1, "a", reading, 10001), held(2, "b", reading, 20000), held(3, "b", owed, 0), held(4, "c", owed, 0)},
         "d", false, std::nullopt},
    };
    for (const Case& c : cases) {
        HeldConnections connections(shares);
        holdAll(connections, c.held, c.returning);
        const idnet::Admission admission = connections.admit(c.newcomer, now);
        EXPECT_EQ(admission.admitted, c.admitted) << c.what;
        EXPECT_EQ(admission.closing, c.closing) << c.what;
    }
}

TEST(HttpConnectionShares, ANewcomerForWhomNothingCanGoYetIsTakenBeyondTheLimitByAFewAtMost) {
    idnet::ConnectionShares withOverflow = shares;
    withOverflow.overflow = 1;
    // Every answer taken of a moment ago: nothing can go now.
    HeldConnections fresh(withOverflow);
    holdAll(fresh, {held(1, "a", answering, 99000), held(2, "a", answering, 99500), held(3, "b", answering, 99900),
                    held(4, "b", owed, 0)});
    const idnet::Admission beyond = fresh.admit("c", now);
    EXPECT_TRUE(beyond.admitted);
    EXPECT_TRUE(beyond.owesRoom);
    EXPECT_FALSE(beyond.closing);
    // The room it owes: none yet; once the first answer has stalled, that one.
    fresh.hold(5, "c", owed, now);
    EXPECT_FALSE(fresh.roomFor("c", now));
    // One beyond is all: the next is closed as it arrives.
    EXPECT_FALSE(fresh.admit("d", now).admitted);
    // And only a client's first connection goes beyond.
    HeldConnections twice(withOverflow);
    holdAll(twice, {held(1, "a", answering, 99000), held(2, "a", answering, 99500), held(3, "b", answering, 99900),
                    held(4, "b", owed, 0)});
    EXPECT_FALSE(twice.admit("a", now).admitted);
    fresh.change(1, stalled, 99000);
    EXPECT_EQ(fresh.roomFor("c", now), std::optional<std::uint64_t>(1));
    // Without overflow, nobody is taken beyond.
    HeldConnections without(shares);
    holdAll(without, {held(1, "a", answering, 99000), held(2, "a", answering, 99500), held(3, "b", answering, 99900),
                      held(4, "b", owed, 0)});
    EXPECT_FALSE(without.admit("c", now).admitted);
}

TEST(HttpConnectionShares, PastThePlacesBeyondTheLimitTheNewestAnswerNotShownToBeReadGivesRoomToAllButAReturningCrowd) {
    idnet::ConnectionShares withOverflow = shares;
    withOverflow.overflow = 1;
    HeldConnections full(withOverflow);
    // A reader that came first and has shown it reads, two answers that have shown nothing yet,
    // the newer from 70 s, and one taken of a moment ago; and one newcomer beyond the limit.
    holdAll(full, {held(1, "a", reading, 30000), held(2, "b", unproven, 10000), held(3, "c", unproven, 70000),
                   held(4, "d", answering, 99000), held(5, "e", answering, 99500)});
    // A newcomer of a client whose connection was ended a while ago is served by the newest.
    full.ended("f", now - 150000);
    const idnet::Admission served = full.admit("f", now);
    EXPECT_TRUE(served.admitted);
    EXPECT_EQ(served.closing, std::optional<std::uint64_t>(3));
    // One of a returning crowd is not: its crowd gives room only of its own.
    full.ended("g", now - 1000);
    EXPECT_TRUE(full.returning("g", now));
    EXPECT_FALSE(full.admit("g", now).admitted);
    // Never the connection passed over: the newest is the newcomer owed room itself.
    full.hold(6, "c", unproven, 95000);
    EXPECT_EQ(full.roomFor("c", now, true), std::optional<std::uint64_t>(6));
    EXPECT_EQ(full.roomFor("c", now, true, 6), std::optional<std::uint64_t>(3));
    // It counts as returning for the horizon after its client's last end.
    EXPECT_FALSE(full.returning("g", now + 149000));
    EXPECT_TRUE(full.returning("g", now + 148999));
}

TEST(HttpConnectionShares, AConnectionIdleOnlyAMomentGivesNoRoomYet) {
    idnet::ConnectionShares withGrace = shares;
    withGrace.idleGrace = 1000;
    HeldConnections connections(withGrace);
    // A newcomer whose request is on its way, the others' answers taken of a moment ago.
    holdAll(connections, {held(1, "a", waiting, now - 999), held(2, "b", answering, 99000), held(3, "c", owed, 0),
                          held(4, "d", answering, 99500)});
    EXPECT_FALSE(connections.roomFor("e", now));
    EXPECT_EQ(connections.roomFor("e", now + 1), std::optional<std::uint64_t>(1));
}

TEST(HttpConnectionShares, AClientIsItsIpv4AddressOrItsIpv6Network) {
    struct Case {
        const char* address;
        const char* client;
    };
    for (const Case& c : {Case{"127.0.0.1", "127.0.0.1"}, Case{"::ffff:10.1.2.3", "10.1.2.3"},
                          Case{"2001:db8::1", "2001:db8::/64"}, Case{"2001:db8::ffff:ffff:ffff:ffff", "2001:db8::/64"},
                          Case{"2001:db8:0:1::1", "2001:db8:0:1::/64"}, Case{"::1", "::/64"},
                          Case{"fe80::1:2:3:4", "fe80::/64"}})
        EXPECT_EQ(idnet::clientOf(c.address), c.client) << c.address;
}

TEST(HttpConnectionShares, WithoutLimitsEveryoneIsTaken) {
    HeldConnections many(idnet::ConnectionShares{});
    for (std::uint64_t id = 1; id <= 100; ++id) many.hold(id, "a", stalled, 0);
    const idnet::Admission admission = many.admit("a", now);
    EXPECT_TRUE(admission.admitted);
    EXPECT_FALSE(admission.closing);
}

TEST(HttpConnectionShares, AHeadIsTooSlowOnceItsWholeLimitHasPassedHoweverItArrives) {
    EXPECT_FALSE(idnet::headTooSlow(held(1, "a", head, 90001), shares, now));
    EXPECT_TRUE(idnet::headTooSlow(held(1, "a", head, 90000), shares, now));
    // Only heads: an idle connection waits for the idle limit.
    EXPECT_FALSE(idnet::headTooSlow(held(1, "a", waiting, 0), shares, now));
    EXPECT_FALSE(idnet::headTooSlow(held(1, "a", head, 0), {4, 3, 0, 5000}, now));
}

namespace {

// The choice made by looking at every connection held, in the rules' words.
std::optional<std::uint64_t> roomByScan(const std::map<std::uint64_t, HeldConnection>& all, const std::string& client,
                                        std::int64_t at, bool lastResort) {
    std::map<std::string, int> counts;
    for (const auto& [id, c] : all) ++counts[c.client];
    const int own = counts[client];
    const auto mayGive = [&](const HeldConnection& c) { return c.client == client || counts[c.client] > own; };
    const HeldConnection* best[6] = {};
    const auto before = [](const HeldConnection* b, const HeldConnection& c) {
        return !b || c.since < b->since || (c.since == b->since && c.id < b->id);
    };
    const auto newer = [](const HeldConnection* b, const HeldConnection& c) {
        return !b || c.since > b->since || (c.since == b->since && c.id < b->id);
    };
    for (const auto& [id, c] : all) {
        if (c.use == leaving) return id;
        if (!mayGive(c)) continue;
        if (c.use == waiting && before(best[0], c)) best[0] = &c;
        if (c.use == head && idnet::headTooSlow(c, shares, at) && before(best[1], c)) best[1] = &c;
        if (c.use == stalled &&
            (!best[2] || counts[c.client] > counts[best[2]->client] ||
             (counts[c.client] == counts[best[2]->client] && before(best[2], c))))
            best[2] = &c;
        if (c.returning && c.use == unproven && newer(best[3], c)) best[3] = &c;
        if (c.use == head && before(best[4], c)) best[4] = &c;
        if (lastResort && !c.returning && c.use == unproven && newer(best[5], c)) best[5] = &c;
    }
    for (const HeldConnection* room : best)
        if (room) return room->id;
    return std::nullopt;
}

} // namespace

TEST(HttpConnectionShares, TheOrderKeptAsConnectionsChangeChoosesAsAScanOfEveryConnectionWould) {
    // A long run of newcomers, changes and closes among a few clients, so that counts tie and
    // cross; after each, every client's choice is the scan's.
    std::mt19937 random(92);
    const std::vector<std::string> clients = {"a", "b", "c", "d", "e", "f"};
    const ConnectionUse uses[] = {waiting, head, owed, answering, unproven, reading, stalled, leaving};
    HeldConnections ordered(shares);
    std::map<std::uint64_t, HeldConnection> all;
    std::map<std::string, std::int64_t> lastEnded;
    std::uint64_t nextId = 1;
    for (int step = 0; step < 20000; ++step) {
        const std::int64_t at = 10000 + step;
        const int event = static_cast<int>(random() % 10);
        if (event < 4 || all.empty()) {
            const std::string& client = clients[random() % clients.size()];
            // Now and then a client's connection was ended by the rules: its next are returning.
            if (random() % 4 == 0) {
                lastEnded[client] = at - static_cast<std::int64_t>(random() % 120000);
                ordered.ended(client, lastEnded[client]);
            }
            const std::int64_t since = at - static_cast<std::int64_t>(random() % 50);
            const bool returning = lastEnded.contains(client) && since - lastEnded[client] < shares.horizon;
            const HeldConnection c{nextId++, client, waiting, since, returning};
            ordered.hold(c.id, c.client, c.use, c.since);
            all[c.id] = c;
        } else {
            auto it = all.begin();
            std::advance(it, static_cast<long>(random() % all.size()));
            if (event < 7 || all.size() > 40) {
                ordered.release(it->first);
                all.erase(it);
            } else {
                // Times drawn from a few, so that ties are frequent.
                it->second.use = uses[random() % std::size(uses)];
                it->second.since = at - 15000 + static_cast<std::int64_t>(random() % 4) * 5000;
                ordered.change(it->first, it->second.use, it->second.since);
            }
        }
        ASSERT_EQ(ordered.size(), all.size());
        for (const std::string& client : clients) {
            int count = 0;
            for (const auto& [id, c] : all) count += c.client == client;
            ASSERT_EQ(ordered.heldBy(client), count) << "step " << step;
            for (const bool lastResort : {false, true})
                ASSERT_EQ(ordered.roomFor(client, at, lastResort), roomByScan(all, client, at, lastResort))
                    << "step " << step << ", " << client << (lastResort ? ", as the last resort" : "");
        }
    }
}

} // namespace sharestest
