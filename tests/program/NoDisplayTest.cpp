// A display that cannot be opened: the program says so on standard error, with the display's name
// and the reason, before it runs as a station without windows; asked to run headless, it tries no
// display and says nothing of one. The reason for a display without a server is what the system
// answers a connection to the display's socket, tried here as well; a server that refuses the
// connection gives its own words.

#include "tests/program/ProgramSupport.h"
#include "tests/program/XDisplay.h"
#include "tests/support/FakeXServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using testing_support::FakeXServer;

// What the system answers a connection to the X server socket of display `number` (its abstract
// name, where a server listens first): 0 when a server accepts it.
int connectionError(int number) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A display number that no server serves here, on either of its sockets.
int displayWithoutServer() {
    for (int number = 4000 + ::getpid() % 1000;; ++number)
        if (connectionError(number) != 0 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
            return number;
}

// Whether the display's sockets accept a connection now, for a failure's message.
std::string socketsOf(const std::string& display) {
    const int number = std::stoi(display.substr(1));
    const int error = connectionError(number);
    const std::string abstract = error == 0 ? "accepts" : "refuses (" + std::string(std::strerror(error)) + ")";
    const bool file = std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number));
    return "its abstract socket " + abstract + ", its socket file is " + (file ? "there" : "missing");
}

TEST(NoDisplay, ADisplayThatCannotBeOpenedIsToldWithItsNameAndTheReasonAndTheStationRunsWithoutWindows) {
    const int number = displayWithoutServer();
    const std::string free = ":" + std::to_string(number);
    ASSERT_EQ(connectionError(number), ECONNREFUSED);
    // Servers of the test's own: one refuses the connection's setup as a server does for a user it
    // does not let in, the other closes every connection a while after it was asked.
    FakeXServer refusing({{FakeXServer::Answer::refuse}, 0, "No protocol specified\n", {}, {}});
    FakeXServer closing({{FakeXServer::Answer::closeAfterADelay}, 0, {}, std::chrono::milliseconds(300), {}});
    ASSERT_TRUE(refusing.start());
    ASSERT_TRUE(closing.start());
    struct Case {
        std::vector<std::string> environment;
        std::string said;
    };
    const Case cases[] = {
        {{"QUAYMOR_BACKEND=", "DISPLAY=" + free},
         "The X display \"" + free + "\" cannot be opened (" + std::strerror(ECONNREFUSED) +
             "), so the program runs without windows.\n"},
        {{"QUAYMOR_BACKEND=x11", "DISPLAY=" + free + ".0"},
         "The X display \"" + free + ".0\" cannot be opened (" + std::strerror(ECONNREFUSED) +
             "), so the program runs without windows.\n"},
        {{"QUAYMOR_BACKEND=", "DISPLAY=no display"},
         "The X display \"no display\" cannot be opened (not a display name), so the program runs without windows.\n"},
        // Told once, in the server's words, the connection library's copy kept from standard error.
        {{"QUAYMOR_BACKEND=", "DISPLAY=" + refusing.name()},
         "The X display \"" + refusing.name() +
             "\" cannot be opened (the X server refused the connection: No protocol specified), so the program "
             "runs without windows.\n"},
        {{"QUAYMOR_BACKEND=", "DISPLAY=" + closing.name()},
         "The X display \"" + closing.name() +
             "\" cannot be opened (the X server kept closing the connection), so the program runs without windows.\n"},
        {{"QUAYMOR_BACKEND=x11", "DISPLAY="},
         "No X display is named (DISPLAY is not set), so the program runs without windows.\n"},
        // Asked for no windows, the program tries no display.
        {{"QUAYMOR_BACKEND=headless", "DISPLAY=" + free}, ""},
    };
    // A running server asked for a screen it does not have.
    XDisplay server;
    const bool served = XDisplay::available() && server.start();
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (served)
        all.push_back({{"QUAYMOR_BACKEND=", "DISPLAY=" + server.name() + ".5"},
                       "The X display \"" + server.name() +
                           ".5\" cannot be opened (the display has no screen 5), so the program runs without windows.\n"});
    EXPECT_TRUE(served) << "Xvfb and xdotool come with the tests' packages";
    for (const Case& c : all) {
        settings_test::TemporaryFolder folder;
        Program program(folder);
        program.moreEnvironment = c.environment;
        program.start("", folder.file("said.txt"));
        // Running as a station: its settings made and its lock naming it.
        EXPECT_TRUE(waitUntil([&] {
            return std::filesystem::exists(folder.file("params.db")) &&
                   fileContent(folder.file("quaymor.lock")) == std::to_string(program.pid()) + "\n";
        })) << c.environment[1];
        EXPECT_EQ(program.stopWith(SIGTERM, readyWithinMs), 0) << c.environment[1];
        EXPECT_EQ(fileContent(folder.file("said.txt")), c.said)
            << c.environment[1]
            << (served ? "; the test's X server is " + server.state() + ", " + socketsOf(server.name()) : "");
    }
    // A refusal is the server's answer: asked once.
    EXPECT_EQ(refusing.setupRequests(), 1);
    EXPECT_GE(closing.setupRequests(), 2);
}

} // namespace
