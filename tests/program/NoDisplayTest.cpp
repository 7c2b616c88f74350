// A display that cannot be opened: the program says so on standard error, once, with the display's
// name and the reason, before it runs as a station without windows; asked to run headless, it
// tries no display and says nothing of one. The reason for a display without a server is what the
// system answers a connection to the display's socket, tried here as well; a server that refuses
// the connection gives its own words (or none, and is still told as refusing, once asked); a
// server that drops every connection is tried a handful of times, paced; and a server that takes
// the connection and never answers is given up after 2 s. An interrupt or a termination request
// ends the station with status 0 at any moment of that wait and after it.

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
#include <functional>
#include <iterator>
#include <string>
#include <thread>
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
    // And three more: one refuses with no reason at all, one drops every connection as soon as it
    // has read the request, one never answers.
    FakeXServer refusingWithoutWords({{FakeXServer::Answer::refuse}, 0, "", {}, {}});
    FakeXServer dropping({{FakeXServer::Answer::closeAtOnce}, 0, {}, {}, {}});
    FakeXServer silent({{FakeXServer::Answer::neverAnswer}, 0, {}, {}, {}});
    for (FakeXServer* server : {&refusing, &closing, &refusingWithoutWords, &dropping, &silent})
        ASSERT_TRUE(server->start());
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
        {{"QUAYMOR_BACKEND=", "DISPLAY=" + refusingWithoutWords.name()},
         "The X display \"" + refusingWithoutWords.name() +
             "\" cannot be opened (the X server refused the connection), so the program runs without windows.\n"},
        {{"QUAYMOR_BACKEND=", "DISPLAY=" + dropping.name()},
         "The X display \"" + dropping.name() +
             "\" cannot be opened (the X server kept closing the connection), so the program runs without windows.\n"},
        {{"QUAYMOR_BACKEND=x11", "DISPLAY=" + silent.name() + ".0"},
         "The X display \"" + silent.name() +
             ".0\" cannot be opened (the X server did not answer within 2 s), so the program runs without windows.\n"},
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
    // A refusal is the server's answer, with words or without: asked once.
    EXPECT_EQ(refusing.setupRequests(), 1);
    EXPECT_EQ(refusingWithoutWords.connections(), 1);
    EXPECT_EQ(refusingWithoutWords.setupRequests(), 1);
    EXPECT_GE(closing.setupRequests(), 2);
    // A dropping server is tried again after 10 ms, then after twice as long each time, as long
    // as the next try begins within a second of the first: seven tries at most (10 + 20 + 40 + 80
    // + 160 + 320 ms of pauses), fewer where a try takes long.
    const std::vector<std::chrono::steady_clock::time_point> tries = dropping.requestTimes();
    EXPECT_GE(tries.size(), 2u);
    EXPECT_LE(tries.size(), 7u);
    EXPECT_EQ(dropping.connections(), static_cast<int>(tries.size()));
    auto pause = std::chrono::milliseconds(10);
    for (std::size_t at = 1; at < tries.size(); ++at, pause *= 2)
        EXPECT_GE(tries[at] - tries[at - 1], pause) << "before try " << at + 1;
    // One connection that waited for an answer until the station gave up.
    EXPECT_EQ(silent.connections(), 1);
}

// Waits, looking every millisecond, until `done` holds; false when it does not within the limit of
// a wait for what must happen.
bool soon(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(NoDisplay, AStationWaitingForADisplayThatNeverAnswersEndsWithStatus0WhenAskedAtAnyMoment) {
    enum class Moment { whileWaiting, rightAfterTheTelling, onceRunning };
    struct Case {
        int signal;
        bool startedIgnoringIt;  // as a shell starts a job in the background
        Moment moment;
    };
    const Case cases[] = {
        {SIGTERM, false, Moment::whileWaiting},       {SIGTERM, false, Moment::rightAfterTheTelling},
        {SIGTERM, false, Moment::onceRunning},        {SIGINT, false, Moment::whileWaiting},
        {SIGTERM, true, Moment::whileWaiting},        {SIGINT, true, Moment::whileWaiting},
        {SIGTERM, true, Moment::rightAfterTheTelling},
    };
    for (const Case& c : cases) {
        const std::string named = "signal " + std::to_string(c.signal) + (c.startedIgnoringIt ? " (ignored at start)" : "") +
                                  ", moment " + std::to_string(static_cast<int>(c.moment));
        FakeXServer silent({{FakeXServer::Answer::neverAnswer}, 0, {}, {}, {}});
        ASSERT_TRUE(silent.start());
        const std::string told = "The X display \"" + silent.name() +
                                 "\" cannot be opened (the X server did not answer within 2 s), so the program runs "
                                 "without windows.\n";
        settings_test::TemporaryFolder folder;
        Program program(folder);
        program.start(silent.name(), folder.file("said.txt"), c.startedIgnoringIt);
        // The station has asked for the connection's setup and waits for the answer.
        ASSERT_TRUE(soon([&] { return silent.setupRequests() == 1; })) << named;
        if (c.moment == Moment::rightAfterTheTelling) {
            ASSERT_TRUE(soon([&] { return fileContent(folder.file("said.txt")) == told; })) << named;
            // Given up at the end of the wait, neither at once nor never.
            const auto waited = std::chrono::steady_clock::now() - silent.requestTimes().at(0);
            EXPECT_GE(waited, std::chrono::seconds(1)) << named;
            EXPECT_LT(waited, std::chrono::seconds(20)) << named;
        }
        if (c.moment == Moment::onceRunning) {
            ASSERT_TRUE(waitUntil([&] {
                return fileContent(folder.file("quaymor.lock")) == std::to_string(program.pid()) + "\n";
            })) << named;
        }
        EXPECT_EQ(program.stopWith(c.signal, readyWithinMs), 0) << named;
        EXPECT_EQ(fileContent(folder.file("said.txt")), c.moment == Moment::whileWaiting ? "" : told) << named;
        EXPECT_EQ(silent.connections(), 1) << named;
    }
}

} // namespace
