#include "InputStation.h"

namespace {

using namespace inputs_test;

class TcpClientInput : public InputStation {
protected:
    // Starts the client against the sentence server and waits for the connection.
    void connect() {
        configure(TfrmMain::modeTcpClient, "TCP_CONFIG", "127.0.0.1", server.port());
        start();
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(waitForStatus("Connected."));
    }
    // The client waits in its pause before the next attempt (the snapshot thread sleeps too).
    void awaitPause() { ASSERT_TRUE(clock->awaitSleepers(2, testing_support::mustHappenWithinMs)); }

    SentenceServer server;
};

TEST_F(TcpClientInput, LinesAreDispatchedFromTheirFirstSentenceCharacter) {
    connect();
    EXPECT_EQ(window.lblInputMode->Caption(), "TCP->127.0.0.1:" + std::to_string(server.port()));
    server.send("xx" + vdm(211000001) + "\r\n" + otherSentence() + "\r\n" + "no sentence\r\n" + "\r\n" +
                "$" + vdm(211000002) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblCRCCount->value() == 2; }));
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblOtherCount->value(), 1u);

    stop();
    EXPECT_EQ(status(), "Disconnected.");
    EXPECT_TRUE(server.peerClosed());
}

TEST_F(TcpClientInput, ClosedConnectionShowsItsEndAndIsRemadeFiveSecondsLater) {
    connect();
    server.closeConnection();
    ASSERT_TRUE(serveUntil([&] { return status() == "Connection Closed Gracefully." || status() == "Disconnected."; }))
        << status();
    awaitPause();
    clock->advance(4999);
    EXPECT_FALSE(server.accept(300));
    clock->advance(1);
    ASSERT_TRUE(server.accept());
    EXPECT_TRUE(waitForStatus("Connected."));
    server.send(vdm(211000003) + "\r\n");
    EXPECT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
}

TEST_F(TcpClientInput, LineOverFifteenHundredCharactersDropsTheConnectionWhichIsRemade) {
    connect();
    // 1500 characters are still a line (that fails its checksum).
    server.send("!" + std::string(1499, 'A') + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblCRCCount->value() == 1; }));
    server.send("!" + std::string(1500, 'A') + "\r\n");
    ASSERT_TRUE(waitForStatus("Max line length exceeded."));
    EXPECT_TRUE(server.peerClosed());
    EXPECT_EQ(window.lblCRCCount->value(), 1u);

    awaitPause();
    clock->advance(5000);
    ASSERT_TRUE(server.accept());
    EXPECT_TRUE(waitForStatus("Connected."));
}

TEST_F(TcpClientInput, ConnectionSilentForMoreThanThreeHundredSecondsIsClosedAndRemade) {
    connect();
    // The read loop runs once a sentence went through; from here on it is silent: empty lines
    // are no sign of life.
    server.send(vdm(211000005) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
    server.send("\r\n\r\n");
    clock->advance(300 * 1000);
    const auto closed = [&] { return server.peerClosed(0); };
    EXPECT_FALSE(closedBeforeReadingOn(closed));
    server.send("\r\n");
    clock->advance(1000);
    ASSERT_TRUE(closedBeforeReadingOn(closed));
    EXPECT_TRUE(waitForStatus("Disconnected."));

    awaitPause();
    clock->advance(5000);
    EXPECT_TRUE(server.accept());
}

TEST_F(TcpClientInput, SentenceResetsTheIdleTime) {
    connect();
    server.send(vdm(211000004) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
    clock->advance(200 * 1000);
    server.send(vdm(211000006) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 2; }));
    clock->advance(200 * 1000);
    EXPECT_FALSE(closedBeforeReadingOn([&] { return server.peerClosed(0); }));
}

TEST_F(TcpClientInput, RefusedConnectionShowsTheRefusalAndStopEndsThePauseAtOnce) {
    configure(TfrmMain::modeTcpClient, "TCP_CONFIG", "127.0.0.1", freePort());
    start();
    awaitPause();
    serveFor(20);
    EXPECT_NE(status().find("refused"), std::string::npos) << status();
    EXPECT_EQ(trayHint(), "Mode: " + window.lblInputMode->Caption() + "\r\nStatus: " + status());
    EXPECT_TRUE(stopsWithoutTimePassing());
}

// Without windows the operator reads standard error: a refusal that comes again at every
// reconnection is printed there with its time once, and a Stop that ends the pause is none.
TEST_F(TcpClientInput, ARefusalRepeatedAtEveryReconnectionIsPrintedOnce) {
    testing_support::StandardErrorCapture standardError;
    configure(TfrmMain::modeTcpClient, "TCP_CONFIG", "127.0.0.1", freePort());
    start();
    awaitPause();
    ASSERT_TRUE(serveUntil([&] { return status().find("refused") != std::string::npos; })) << status();
    // The socket's text for errno 111, on one line.
    const std::vector<std::string> expected = {testing_support::localTimeText(clock->wallTime()) +
                                               " Socket Error # 111 Connection refused."};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The pause ends, the client is refused again and pauses again (the snapshot thread
        // sleeps anew too).
        const std::uint64_t begun = clock->waitsBegun();
        clock->advance(5000);
        ASSERT_TRUE(clock->awaitWaitsBegun(begun + 2, 30000)) << attempt;
        serveFor(20);
        EXPECT_NE(status().find("refused"), std::string::npos) << attempt << ": " << status();
    }
    stop();
    EXPECT_EQ(standardError.timedLines(), expected);
}

TEST_F(TcpClientInput, StopEndsAConnectToAnAddressThatDoesNotAnswer) {
    nettest::UnansweringListener listener;
    configure(TfrmMain::modeTcpClient, "TCP_CONFIG", "127.0.0.1", listener.port());
    start();
    ASSERT_TRUE(waitForStatus("Connecting to 127.0.0.1."));
    serveFor(100);
    EXPECT_EQ(status(), "Connecting to 127.0.0.1.");

    EXPECT_TRUE(stopsWithoutTimePassing());
    EXPECT_EQ(status(), "Connect aborted.");
}

TEST_F(TcpClientInput, StopEndsAReadAtOnce) {
    connect();
    server.send(vdm(211000007) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
    // The client now waits for the next line, which does not come.
    EXPECT_TRUE(stopsWithoutTimePassing());
    EXPECT_EQ(status(), "Disconnected.");
    EXPECT_TRUE(server.peerClosed());
}

TEST_F(TcpClientInput, SettingTheWallClockDoesNotEndOrKeepASilentConnection) {
    connect();
    server.send(vdm(211000008) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
    // A day forward: the connection is not taken for silent.
    clock->setWallTime(clock->wallTime() + std::chrono::hours(24));
    clock->advance(1000);
    EXPECT_FALSE(server.peerClosed(400));
    // A day back: silence still ends it 300 s after the last line.
    clock->setWallTime(clock->wallTime() - std::chrono::hours(48));
    clock->advance(299 * 1000);
    server.send("\r\n");
    EXPECT_FALSE(server.peerClosed(400));
    clock->advance(1000);
    server.send("\r\n");
    EXPECT_TRUE(server.peerClosed());
}

} // namespace
