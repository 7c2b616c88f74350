// The room owed for newcomers taken beyond an HTTP server's limit: it is made once a connection
// can give it, whichever newcomer holds the place beyond the limit by then.

#include "platform/net/IdHTTPAdmission.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A namespace of its own: the suites are compiled together.
namespace admissiontest {

using idnet::ConnectionUse;

namespace {

// Two connections at once, a whole head in 10 s, an answer stalled after 2 s, one newcomer
// beyond the limit at the most unless a case says otherwise.
idnet::ConnectionShares shares(int overflow = 1) { return {2, 0, 10000, 2000, overflow}; }

// An admission whose ends are recorded and take the connection out as the server's do; its looks
// change nothing.
struct Admitting {
    explicit Admitting(idnet::ConnectionShares with)
        : admission(
              with, [](std::uint64_t, std::int64_t) {},
              [this](std::uint64_t id) {
                  ended.push_back(id);
                  admission.held().release(id);
              }) {}
    idnet::ConnectionAdmission admission;
    std::vector<std::uint64_t> ended;
    idnet::HeldConnections& held() { return admission.held(); }
};

} // namespace

TEST(HttpAdmission, TheRoomOwedIsMadeThoughTheNewcomerOwedItGoesForItsClientsNext) {
    Admitting a(shares());
    // Two answers its clients take: nothing can go for a newcomer.
    ASSERT_TRUE(a.admission.admit(1, "a", 1000));
    ASSERT_TRUE(a.admission.admit(2, "a", 1000));
    a.held().change(1, ConnectionUse::answering, 1000);
    a.held().change(2, ConnectionUse::answering, 1000);
    // A newcomer of another client, taken beyond the limit, and the next of its client while the
    // first still waits for its request: that one goes for it, and it holds the place beyond.
    ASSERT_TRUE(a.admission.admit(3, "b", 1100));
    ASSERT_TRUE(a.admission.admit(4, "b", 1200));
    EXPECT_EQ(a.ended, std::vector<std::uint64_t>{3});
    EXPECT_EQ(a.held().size(), 3u);
    // Nothing can go yet; once the answers have stalled, the one stalled longest goes.
    a.held().change(4, ConnectionUse::answering, 1300);
    a.admission.sweep(1500);
    EXPECT_EQ(a.held().size(), 3u);
    a.held().change(1, ConnectionUse::stalled, 1000);
    a.held().change(2, ConnectionUse::stalled, 1200);
    a.admission.sweep(3500);
    EXPECT_EQ(a.ended, (std::vector<std::uint64_t>{3, 1}));
    EXPECT_EQ(a.held().size(), 2u);
    EXPECT_NE(a.held().find(4), nullptr);
}

TEST(HttpAdmission, ANewcomerOwedRoomThatGoesForAnotherOwedRoomLeavesThatOnesOwed) {
    Admitting a(shares(2));
    ASSERT_TRUE(a.admission.admit(1, "a", 1000));
    ASSERT_TRUE(a.admission.admit(2, "a", 1000));
    a.held().change(1, ConnectionUse::answering, 1000);
    a.held().change(2, ConnectionUse::answering, 1000);
    // Two newcomers of clients of their own, both beyond the limit, the first's answer under way.
    ASSERT_TRUE(a.admission.admit(3, "b", 1100));
    a.held().change(3, ConnectionUse::answering, 1150);
    ASSERT_TRUE(a.admission.admit(4, "c", 1200));
    EXPECT_TRUE(a.ended.empty());
    EXPECT_EQ(a.held().size(), 4u);
    // The second's client leaves: its connection is the first to give room, for the first.
    a.held().change(4, ConnectionUse::leaving, 1300);
    a.admission.sweep(1400);
    EXPECT_EQ(a.ended, std::vector<std::uint64_t>{4});
    EXPECT_EQ(a.held().size(), 3u);
    // That gave back its own place only: the first's room is made once an answer has stalled.
    a.held().change(1, ConnectionUse::stalled, 1000);
    a.admission.sweep(3500);
    EXPECT_EQ(a.ended, (std::vector<std::uint64_t>{4, 1}));
    EXPECT_EQ(a.held().size(), 2u);
    EXPECT_NE(a.held().find(3), nullptr);
}

} // namespace admissiontest
