#include "platform/net/IdTCPClient.h"

#include "LoopbackPeer.h"
#include "NameServerPeer.h"
#include "tests/support/ReadCountingClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace nettest;

TEST(TCPClient, ReadsLinesInsideConnectThenReportsTheLostConnection) {
    ScriptedPeer peer("$GPGGA,1\r\n!AIVDM,2\r\n\r\npartial");
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = peer.listener.port();
    client.ConnectTimeout = testing_support::mustHappenWithinMs;
    std::vector<std::string> lines;
    std::vector<TIdStatus> statuses;
    client.OnStatus = [&](TObject*, TIdStatus status, const String&) { statuses.push_back(status); };
    std::string lostText;
    client.OnConnected = [&](TObject* sender) {
        EXPECT_EQ(sender, &client);
        while (client.Connected())
            lines.push_back(client.IOHandler->ReadLn(IdEOL, testing_support::mustHappenWithinMs, 1500));
    };
    try {
        client.Connect();
    } catch (const EIdException& error) {
        lostText = error.Message();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"$GPGGA,1", "!AIVDM,2", ""}));
    EXPECT_EQ(lostText, "Connection Closed Gracefully.");
    EXPECT_FALSE(client.Connected());
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[2], hsConnected);
    EXPECT_EQ(statuses.back(), hsDisconnected);
}

TEST(TCPClient, ReadLnGivesEmptyTextOnTimeOutAndKeepsTheConnection) {
    ScriptedPeer peer("first\r\nsec", false);
    TIdTCPClient client;
    client.Host = "localhost";
    client.Port = peer.listener.port();
    client.Connect();
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, testing_support::mustHappenWithinMs, 1500), "first");
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, 30, 1500), "");
    EXPECT_TRUE(client.IOHandler->ReadLnTimedOut());
    EXPECT_TRUE(client.Connected());
    client.IOHandler->Write("ond\r\n");
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
}

TEST(TCPClient, ReadLnWithoutWaitingGivesALineThatHasArrived) {
    RawListener listener;
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = listener.port();
    client.Connect();
    const int peer = listener.acceptOne();
    // Loopback delivery is done when the send returns: the line waits on the client's socket.
    sendText(peer, "first\r\nsec");
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, 0, 1500), "first");
    EXPECT_FALSE(client.IOHandler->ReadLnTimedOut());
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, 0, 1500), "");
    EXPECT_TRUE(client.IOHandler->ReadLnTimedOut());
    sendText(peer, "ond\r\n");
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, 0, 1500), "second");
    client.Disconnect();
    ::close(peer);
}

TEST(TCPClient, ReadLnTimeOutRunsOnThePlatformClock) {
    ScriptedPeer peer("whole\r\npart", false);
    testing_support::ReadCountingClock clock;
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = peer.listener.port();
    client.Connect();
    ASSERT_EQ(client.IOHandler->ReadLn(IdEOL, 500, 1500), "whole");
    std::atomic<bool> done{false};
    std::string line = "unset";
    const std::uint64_t before = clock.reads();
    std::thread reader([&] {
        line = client.IOHandler->ReadLn(IdEOL, 500, 1500);
        done = true;
    });
    // The read looks at the platform clock for its deadline and again in each round; 499 of its
    // 500 ms later it is still waiting. Failures are not fatal here: the reader must still be
    // joined.
    EXPECT_TRUE(clock.awaitReads(before + 2)) << "the read does not look at the platform clock";
    EXPECT_TRUE(clock.advanceAndAwaitRounds(499)) << "the read ended before its time-out";
    EXPECT_FALSE(done);
    clock.advance(1);
    reader.join();
    EXPECT_EQ(line, "");
    EXPECT_TRUE(client.IOHandler->ReadLnTimedOut());
    client.Disconnect();
}

TEST(TCPClient, LineLongerThanTheLimitRaisesAndConnectClosesTheConnection) {
    struct Case {
        std::string script;
        bool raises;
        int readMs;  // the read ends as the text arrives, or (the last case) waits out its time-out
    };
    constexpr int arrives = testing_support::mustHappenWithinMs;
    const Case cases[] = {
        {std::string(10, 'x') + "\r\n", false, arrives},
        {std::string(11, 'x') + "\r\n", true, arrives},
        {std::string(11, 'x'), true, arrives},           // no terminator at all
        {std::string(10, 'x') + "\r", false, 100},       // a CR may still begin the terminator
    };
    for (const Case& test : cases) {
        ScriptedPeer peer(test.script, false);
        TIdTCPClient client;
        client.Host = "127.0.0.1";
        client.Port = peer.listener.port();
        client.OnConnected = [&](TObject*) { client.IOHandler->ReadLn(IdEOL, test.readMs, 10); };
        std::string error;
        try {
            client.Connect();
        } catch (const EIdException& raised) {
            error = raised.Message();
        }
        EXPECT_EQ(error, test.raises ? "Max line length exceeded." : "") << test.script;
        EXPECT_EQ(client.Connected(), !test.raises) << test.script;
        client.Disconnect();
    }
}

TEST(TCPClient, ConnectToAClosedPortRaisesTheSystemText) {
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = closedPort();
    client.ConnectTimeout = testing_support::mustHappenWithinMs;
    bool connectedEvent = false;
    client.OnConnected = [&](TObject*) { connectedEvent = true; };
    try {
        client.Connect();
        FAIL() << "connected to a closed port";
    } catch (const EIdSocketError& error) {
        EXPECT_EQ(error.Message(), "Socket Error # 111\r\nConnection refused.");
        EXPECT_EQ(error.LastError, 111);
    }
    EXPECT_FALSE(connectedEvent);
    EXPECT_FALSE(client.Connected());
}

TEST(TCPClient, DisconnectFromAnotherThreadEndsABlockedRead) {
    ScriptedPeer peer("", false);
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = peer.listener.port();
    client.Connect();
    // Whether the close comes before or during the read, the read must end with an exception.
    std::thread stopper([&] { client.IOHandler->Close(); });
    EXPECT_THROW(client.IOHandler->ReadLn(IdEOL, IdTimeoutInfinite), EIdException);
    stopper.join();
    EXPECT_FALSE(client.Connected());
}

TEST(TCPClient, StopRequestEndsAConnectThatGetsNoAnswerAndAWaitingRead) {
    // A connect that gets no answer waits for its time-out, which a virtual clock never brings.
    rtl::ScopedVirtualClock clock;
    UnansweringListener listener;
    // A name server that never answers: the system's resolver would wait for it seconds on end.
    NameServerPeer silentNames;
    silentNames.swallow(true);

    struct Case {
        const char* what;
        const char* host;
        TIdStatus stopAt; // the step during which the stop comes
        bool stopFirst;   // the stop comes before Connect is called
    };
    for (const Case& c : {Case{"during the connect", "127.0.0.1", hsConnecting, false},
                          Case{"during the name look-up", "station.example", hsResolving, false},
                          Case{"before the connect", "127.0.0.1", hsConnecting, true}}) {
        std::stop_source stop;
        TIdTCPClient client;
        client.Host = c.host;
        client.NameServer = silentNames.address();
        client.Port = listener.port();
        client.ConnectTimeout = 5000;
        client.SetStopToken(stop.get_token());
        std::atomic<bool> reached{false};
        client.OnStatus = [&](TObject*, TIdStatus status, const String&) { reached = reached || status == c.stopAt; };
        std::thread stopper;
        if (c.stopFirst) {
            stop.request_stop();
        } else {
            stopper = std::thread([&] {
                while (!reached) std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                stop.request_stop();
            });
        }
        // Neither the connect's time-out (on a clock that stands still) nor the resolver's (which
        // ends in "Host not found") comes first.
        EXPECT_THROW(client.Connect(), EIdConnectAborted) << c.what;
        if (stopper.joinable()) stopper.join();
        EXPECT_FALSE(client.Connected()) << c.what;
    }

    // A read waiting for a line that does not come ends as on its time-out.
    ScriptedPeer peer("", false);
    std::stop_source stop;
    TIdTCPClient client;
    client.Host = "127.0.0.1";
    client.Port = peer.listener.port();
    client.SetStopToken(stop.get_token());
    client.Connect();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, IdTimeoutInfinite), "");
    EXPECT_TRUE(client.IOHandler->ReadLnTimedOut());
    stopper.join();
    // And so does every later one, at once; the connection itself stays.
    EXPECT_EQ(client.IOHandler->ReadLn(IdEOL, IdTimeoutInfinite), "");
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
}
