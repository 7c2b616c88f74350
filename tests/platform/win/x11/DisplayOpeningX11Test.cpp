// Opening a display whose server resets itself as its last client leaves, as a bare X server
// does: the server drops the connections made meanwhile. A program started just as another
// client leaves (a session script's xsetroot before it) still gets its windows, and a display it
// cannot open is told by its true reason, never by the reset.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/Backend.h"
#include "tests/support/Waits.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>

namespace {

using testing_support::PrivateXServer;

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

} // namespace
