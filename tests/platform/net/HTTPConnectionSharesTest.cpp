// The rules that share an HTTP server's connections out among its clients, case by case: who is
// taken, and which connection goes to make room.

#include "platform/net/IdHTTPConnectionShares.h"

#include <gtest/gtest.h>

#include <optional>

using idnet::ConnectionUse;
using idnet::HeldConnection;

namespace {

// A connection of `client`, doing `use` since `since` (ms), its client last taking at `taken`.
HeldConnection held(std::uint64_t id, const char* client, ConnectionUse use, std::int64_t since,
                    std::int64_t taken = 0) {
    return {id, client, use, since, taken};
}

constexpr auto waiting = ConnectionUse::waiting;
constexpr auto head = ConnectionUse::head;
constexpr auto owed = ConnectionUse::owed;
constexpr auto answering = ConnectionUse::answering;
constexpr auto leaving = ConnectionUse::leaving;

// Four connections at once, three of a client; a whole head in 10 s; an answer taken from within
// 5 s is kept. Every case is at 100 s.
constexpr idnet::ConnectionShares shares{4, 3, 10000, 5000};
constexpr std::int64_t now = 100000;

struct Case {
    const char* what;
    std::vector<HeldConnection> held;
    const char* newcomer;
    bool admitted;
    std::optional<std::uint64_t> closing;
};

} // namespace

TEST(HttpConnectionShares, NewcomersAreTakenAndRoomIsMadeInItsOrder) {
    const std::vector<Case> cases = {
        {"room left", {held(1, "a", answering, 0, 0)}, "b", true, std::nullopt},
        {"the client at its own limit", {held(1, "a", waiting, 0), held(2, "a", waiting, 0), held(3, "a", waiting, 0)},
         "a", false, std::nullopt},
        {"a connection whose client has left first, whoever's it is",
         {held(1, "a", waiting, 0), held(2, "b", waiting, 0), held(3, "b", waiting, 0), held(4, "a", leaving, 90000)},
         "a", true, 4},
        {"idle first, the longest idle; before a slow head and a stalled answer",
         {held(1, "a", answering, 0, 0), held(2, "b", head, 0), held(3, "b", waiting, 90000),
          held(4, "a", waiting, 50000)},
         "c", true, 4},
        {"then a head past its limit, before a stalled answer",
         {held(1, "a", answering, 0, 0), held(2, "b", head, 95000), held(3, "b", head, 80000),
          held(4, "a", owed, 0)},
         "c", true, 3},
        {"then the answer stalled longest of the client holding the most connections",
         {held(1, "a", answering, 0, 10000), held(2, "b", answering, 0, 20000), held(3, "b", answering, 0, 30000),
          held(4, "c", owed, 0)},
         "d", true, 2},
        {"a stalled answer before a head within its limit",
         {held(1, "a", head, 99000), held(2, "a", head, 98000), held(3, "b", answering, 0, 1000),
          held(4, "b", owed, 0)},
         "c", true, 3},
        {"then the head begun longest ago",
         {held(1, "a", head, 99000), held(2, "a", head, 98000), held(3, "b", answering, 0, 99000),
          held(4, "b", owed, 0)},
         "c", true, 2},
        {"answers taken of within 5 s and answers owed are never closed",
         {held(1, "a", answering, 0, 95001), held(2, "a", answering, 0, 99999), held(3, "b", owed, 0),
          held(4, "b", owed, 0)},
         "c", false, std::nullopt},
        {"an answer taken of 5 s ago has stalled",
         {held(1, "a", answering, 0, 95000), held(2, "a", answering, 0, 99999), held(3, "b", owed, 0),
          held(4, "b", owed, 0)},
         "c", true, 1},
        {"a client takes no room from a client holding as many as it",
         {held(1, "a", answering, 0, 99000), held(2, "a", owed, 0), held(3, "b", waiting, 0), held(4, "b", waiting, 0)},
         "a", false, std::nullopt},
        {"but from one holding more",
         {held(1, "a", waiting, 30), held(2, "b", waiting, 10), held(3, "b", waiting, 20), held(4, "b", head, 0)},
         "a", true, 2},
        {"and from its own connections, in the same order",
         {held(1, "a", answering, 0, 0), held(2, "a", waiting, 50), held(3, "b", waiting, 10), held(4, "c", waiting, 0)},
         "a", true, 2},
        {"an idle connection of a client holding one gives room to a client holding none",
         {held(1, "a", waiting, 0), held(2, "b", waiting, 0), held(3, "c", answering, 0, 99000),
          held(4, "d", owed, 0)},
         "e", true, 1},
    };
    for (const Case& c : cases) {
        const idnet::Admission admission = idnet::admit(c.held, c.newcomer, shares, now);
        EXPECT_EQ(admission.admitted, c.admitted) << c.what;
        EXPECT_EQ(admission.closing, c.closing) << c.what;
    }
}

TEST(HttpConnectionShares, ANewcomerForWhomNothingCanGoYetIsTakenBeyondTheLimitByAFewAtMost) {
    idnet::ConnectionShares withOverflow = shares;
    withOverflow.overflow = 1;
    // Every answer taken of a moment ago: nothing can go now.
    std::vector<HeldConnection> fresh = {held(1, "a", answering, 0, 99000), held(2, "a", answering, 0, 99500),
                                         held(3, "b", answering, 0, 99900), held(4, "b", owed, 0)};
    const idnet::Admission beyond = idnet::admit(fresh, "c", withOverflow, now);
    EXPECT_TRUE(beyond.admitted);
    EXPECT_TRUE(beyond.owesRoom);
    EXPECT_FALSE(beyond.closing);
    // The room it owes: none yet; once the first answer has stalled for 5 s, that one.
    fresh.push_back(held(5, "c", owed, now));
    EXPECT_FALSE(idnet::roomFor(fresh, "c", withOverflow, now));
    EXPECT_EQ(idnet::roomFor(fresh, "c", withOverflow, 104000), std::optional<std::uint64_t>(1));
    // One beyond is all: the next is closed as it arrives.
    EXPECT_FALSE(idnet::admit(fresh, "d", withOverflow, now).admitted);
    // Without overflow, nobody is taken beyond.
    EXPECT_FALSE(idnet::admit(std::vector<HeldConnection>(fresh.begin(), fresh.begin() + 4), "c", shares, now).admitted);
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
    const std::vector<HeldConnection> many(100, held(1, "a", answering, 0, 0));
    const idnet::Admission admission = idnet::admit(many, "a", {}, now);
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
