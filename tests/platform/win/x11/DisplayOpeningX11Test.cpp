// Opening a display whose server resets itself as its last client leaves, as a bare X server
// does: the server drops the connections made meanwhile. A program started just as another
// client leaves (a session script's xsetroot before it) still gets its windows, and a display it
// cannot open is told by its true reason, never by the reset. A server of the test's own shows the
// tries the opening makes: a refusal is asked once and told in the server's words, a server that
// closes every connection is tried for a second in all, and one that closes the first connection
// as it resets is tried again, in every run.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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
        // Words with nothing to read in them. (A reason of no bytes at all reaches nobody: the
        // connection library then writes nothing, and the refusal looks like a server that closes
        // the connection.)
        {0, "\r\n", "the X server refused the connection"},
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

TEST(X11DisplayOpening, AServerThatClosesEveryConnectionIsTriedForASecondInAll) {
    const auto delay = std::chrono::milliseconds(300);
    FakeXServer server({{FakeXServer::Answer::closeAfterADelay}, 0, {}, delay, {}});
    ASSERT_TRUE(server.start());
    std::string whyNot;
    const auto started = Clock::now();
    EXPECT_FALSE(win::createX11Backend(server.name().c_str(), &whyNot));
    const auto took = Clock::now() - started;
    EXPECT_EQ(whyNot, "the X server kept closing the connection");
    // Tried again until a second had passed, each try taking the server's delay: the last one
    // begun within the second ends after it.
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_GE(server.setupRequests(), 2);
    EXPECT_LE(server.setupRequests(), 1 + took / delay);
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

} // namespace
