// Opening a display whose server resets itself as its last client leaves, as a bare X server
// does: the server drops the connections made meanwhile. A program started just as another
// client leaves (a session script's xsetroot before it) still gets its windows, and a display it
// cannot open is told by its true reason, never by the reset. A server of the test's own shows the
// tries the opening makes: a refusal is asked once and told in the server's words (or as a refusal
// where it gave none), a server that closes every connection is tried again after pauses that
// double from 10 ms while a try begins within a second, and one that closes the first connection
// as it resets is tried again, in every run. A server that never answers, the opening's or Xlib's own connection, is
// given up when the setup's 2 s are up on the platform clock. Every form of a display's name that
// the connection library reads reaches the display.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/win/Backend.h"
#include "tests/support/FakeXServer.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/Waits.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>

namespace {

using testing_support::FakeXServer;
using testing_support::PrivateXServer;
using Clock = std::chrono::steady_clock;

// Another client comes and goes, the server's last: the server starts to reset. The client may
// meet the reset that the program's own leaving started, and comes again until it is let in.
bool lastClientLeaves(const std::string& display) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Display* other = XOpenDisplay(display.c_str())) {
            XCloseDisplay(other);
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// Waits in real time until `done` holds; false when it does not within the limit of a wait for
// what must happen.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + testing_support::mustHappenWithin;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A display opened on a thread of its own while the test moves the virtual clock.
class OpeningAside {
public:
    explicit OpeningAside(const std::string& name)
        : thread_([this, name] {
              opened_ = win::createX11Backend(name.c_str(), &whyNot_) != nullptr;
              done_ = true;
          }) {}
    ~OpeningAside() {
        if (thread_.joinable()) thread_.join();
    }
    OpeningAside(const OpeningAside&) = delete;
    OpeningAside& operator=(const OpeningAside&) = delete;
    bool done() const { return done_; }
    // Why the display was not opened ("" where it was), once the opening has ended.
    const std::string& whyNot() {
        if (thread_.joinable()) thread_.join();
        return opened_ ? noReason_ : whyNot_;
    }

private:
    bool opened_ = false;
    std::string whyNot_;
    const std::string noReason_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Whether the opening looks at the virtual clock's time again: two more of its waits on the
// connection begin, the second after a look at the time that follows the test's last move.
bool looksAtTheTimeAgain(rtl::VirtualClock& clock) {
    return clock.awaitDescriptorSlicesBegun(clock.descriptorSlicesBegun() + 2, testing_support::mustHappenWithinMs);
}

TEST(X11DisplayOpening, ADisplayWhoseLastClientHasJustLeftIsOpenedOrToldWhyNot) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer server;
    ASSERT_TRUE(server.start());
    // Only now and then does a connection come while the server resets (in one round of twenty,
    // and in one opening of eight of a bare Xlib client, here): enough rounds meet it.
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(lastClientLeaves(server.name()));
        std::string whyNot;
        // Opened, then closed at once: the program leaves as the last client in its turn.
        EXPECT_TRUE(win::createX11Backend(server.name().c_str(), &whyNot)) << "round " << round << ": " << whyNot;
        whyNot.clear();
        EXPECT_FALSE(win::createX11Backend((server.name() + ".5").c_str(), &whyNot));
        EXPECT_EQ(whyNot, "the display has no screen 5") << "round " << round;
    }
}

TEST(X11DisplayOpening, AServerThatRefusesTheSetupIsAskedOnceAndToldInItsOwnWords) {
    struct Case {
        std::uint8_t status;
        std::string reason;
        std::string told;
    };
    // The reasons as X servers give them, with their line end; the second is asked for an
    // authorization the client did not bring.
    const Case cases[] = {
        {0, "No protocol specified\n", "the X server refused the connection: No protocol specified"},
        {2, "Authorization required, but no authorization protocol specified\n",
         "the X server refused the connection: Authorization required, but no authorization protocol specified"},
        // Words with nothing to read in them, and none at all.
        {0, "\r\n", "the X server refused the connection"},
        {0, "", "the X server refused the connection"},
        {2, "", "the X server refused the connection"},
    };
    for (const Case& c : cases) {
        FakeXServer server({{FakeXServer::Answer::refuse}, c.status, c.reason, {}, {}});
        ASSERT_TRUE(server.start());
        std::string whyNot;
        const testing_support::StandardErrorCapture printed;
        const auto started = Clock::now();
        EXPECT_FALSE(win::createX11Backend(server.name().c_str(), &whyNot));
        const auto took = Clock::now() - started;
        EXPECT_EQ(whyNot, c.told);
        EXPECT_EQ(server.setupRequests(), 1) << c.told;
        EXPECT_LT(took, std::chrono::milliseconds(500)) << c.told;
        // The connection library's copy of the reason is kept from standard error.
        EXPECT_EQ(printed.text(), "") << c.told;
    }
}

TEST(X11DisplayOpening, AServerThatClosesEveryConnectionAWhileAfterIsTriedAgainWhileATryBeginsWithinASecond) {
    const auto delay = std::chrono::milliseconds(300);
    FakeXServer server({{FakeXServer::Answer::closeAfterADelay}, 0, {}, delay, {}});
    ASSERT_TRUE(server.start());
    std::string whyNot;
    const auto started = Clock::now();
    EXPECT_FALSE(win::createX11Backend(server.name().c_str(), &whyNot));
    const auto took = Clock::now() - started;
    EXPECT_EQ(whyNot, "the X server kept closing the connection");
    // Each try takes the server's delay, the last one too: it is waited out. (When a try may
    // begin is held to the platform clock by the case of a server that closes at once.)
    const std::vector<Clock::time_point> tries = server.requestTimes();
    ASSERT_GE(tries.size(), 2u);
    EXPECT_GE(took, tries.back() - started + delay);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_LE(tries.size(), static_cast<std::size_t>(1 + took / delay));
}

TEST(X11DisplayOpening, AConnectionClosedAsTheServerResetsIsTriedAgainAndTheDisplayOpened) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer real;
    ASSERT_TRUE(real.start());
    FakeXServer server({{FakeXServer::Answer::closeAtOnce, FakeXServer::Answer::handOver}, 0, {}, {}, real.name()});
    ASSERT_TRUE(server.start());
    std::string whyNot;
    EXPECT_TRUE(win::createX11Backend(server.name().c_str(), &whyNot)) << whyNot;
    // The hold's first connection, closed; its second, which holds the display; Xlib's.
    EXPECT_EQ(server.setupRequests(), 3);
}

TEST(X11DisplayOpening, AServerThatRefusesTheSecondConnectionIsToldInItsOwnWordsToo) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer real;
    ASSERT_TRUE(real.start());
    // As a server that has let in as many clients as it takes does: the hold is let in, Xlib's
    // own connection is refused.
    FakeXServer server({{FakeXServer::Answer::handOver, FakeXServer::Answer::refuse},
                        0,
                        "Maximum number of clients reached\n",
                        {},
                        real.name()});
    ASSERT_TRUE(server.start());
    std::string whyNot;
    const testing_support::StandardErrorCapture printed;
    EXPECT_FALSE(win::createX11Backend(server.name().c_str(), &whyNot));
    EXPECT_EQ(whyNot, "the X server refused the connection: Maximum number of clients reached");
    EXPECT_EQ(server.setupRequests(), 2);
    EXPECT_EQ(printed.text(), "");
}

TEST(X11DisplayOpening, AServerThatNeverAnswersIsGivenUpWhenTheSetupsTwoSecondsAreUpOnThePlatformClock) {
    FakeXServer server({{FakeXServer::Answer::neverAnswer}, 0, {}, {}, {}});
    ASSERT_TRUE(server.start());
    rtl::ScopedVirtualClock clock;
    OpeningAside opening(server.name());
    ASSERT_TRUE(eventually([&] { return server.setupRequests() == 1; }));
    ASSERT_TRUE(looksAtTheTimeAgain(*clock));
    clock->advance(1999);
    ASSERT_TRUE(looksAtTheTimeAgain(*clock));
    EXPECT_FALSE(opening.done()) << "given up before the time was up";
    clock->advance(1);
    EXPECT_EQ(opening.whyNot(), "the X server did not answer within 2 s");
    EXPECT_EQ(server.connections(), 1);
}

TEST(X11DisplayOpening, AServerThatClosesEveryConnectionAtOnceIsTriedAfterPausesThatDoubleFrom10MsWhileATryBeginsWithinASecond) {
    FakeXServer server({{FakeXServer::Answer::closeAtOnce}, 0, {}, {}, {}});
    ASSERT_TRUE(server.start());
    rtl::ScopedVirtualClock clock;
    OpeningAside opening(server.name());
    // 10 + 20 + 40 + 80 + 160 + 320 = 630 ms of pauses between seven tries: the next pause, of
    // 640 ms, would end past the second.
    for (const rtl::Ticks pause : {10, 20, 40, 80, 160, 320}) {
        ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs)) << "no pause of " << pause << " ms";
        const int tries = server.setupRequests();
        clock->advance(pause - 1);
        EXPECT_EQ(clock->sleepers(), 1) << "the pause of " << pause << " ms ended early";
        EXPECT_EQ(server.setupRequests(), tries) << "tried again before the pause of " << pause << " ms was over";
        clock->advance(1);
        ASSERT_TRUE(eventually([&] { return server.setupRequests() == tries + 1; })) << "after " << pause << " ms";
    }
    EXPECT_EQ(opening.whyNot(), "the X server kept closing the connection");
    EXPECT_EQ(server.setupRequests(), 7);
    EXPECT_EQ(server.connections(), 7);
}

TEST(X11DisplayOpening, XlibsOwnConnectionThatTheServerNeverAnswersIsGivenUpWhenTheSetupsTwoSecondsAreUp) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer real;
    ASSERT_TRUE(real.start());
    // The hold's connection goes on to the real server, which lets it in; Xlib's is never answered.
    FakeXServer server({{FakeXServer::Answer::handOver, FakeXServer::Answer::neverAnswer}, 0, {}, {}, real.name()});
    ASSERT_TRUE(server.start());
    rtl::ScopedVirtualClock clock;
    OpeningAside opening(server.name());
    ASSERT_TRUE(eventually([&] { return server.setupRequests() == 2; }));
    // The opening waits for Xlib on the clock.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(1999);
    EXPECT_EQ(clock->sleepers(), 1);
    EXPECT_FALSE(opening.done()) << "given up before the time was up";
    clock->advance(1);
    EXPECT_EQ(opening.whyNot(), "the X server did not answer within 2 s");
}

TEST(X11DisplayOpening, EachFormOfADisplaysNameReachesItsServer) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer real;
    ASSERT_TRUE(real.start());
    // The test's server takes TCP connections too, on the loopback address, and hands each over.
    FakeXServer relay({{FakeXServer::Answer::handOver}, 0, {}, {}, real.name(), true});
    ASSERT_TRUE(relay.start());
    const std::string number = real.name().substr(1);
    const std::string relayed = relay.name().substr(1);
    // The names of the real server come first: the connection that the clipboard of a backend
    // opened through the relay makes of its own, later, is counted with the relay's cases.
    struct Case {
        std::string name;
        bool relayed;  // the hold's and Xlib's connections go through the relay
    };
    const Case cases[] = {
        {":" + number, false},
        {":" + number + ".0", false},
        {"unix:" + number, false},
        {"unix/:" + number, false},
        {"unix/unix:" + number + ".0", false},
        {":" + relayed, true},
        {"localhost:" + relayed, true},
        {"127.0.0.1:" + relayed + ".0", true},
        {"tcp/localhost:" + relayed, true},
        {"inet/127.0.0.1:" + relayed, true},
    };
    for (const Case& c : cases) {
        const int before = relay.connections();
        std::string whyNot;
        EXPECT_TRUE(win::createX11Backend(c.name.c_str(), &whyNot)) << c.name << ": " << whyNot;
        if (c.relayed) {
            EXPECT_GE(relay.connections() - before, 2) << c.name;
        } else {
            EXPECT_EQ(relay.connections(), 0) << c.name;
        }
    }
}

} // namespace
