#include "InputStation.h"
#include "tests/platform/comm/PseudoTerminal.h"

#include <functional>

namespace {

using namespace inputs_test;

class StartStop : public InputStation {
protected:
    // `cycles` Starts and Stops; after each Start `running` checks the input is up again (its
    // port bound anew at once), after each Stop the status must read `stopped`. The process's
    // open descriptors end where they began.
    void cycle(int cycles, const std::function<void()>& running, const std::string& stopped,
               const std::function<void()>& afterStop = [] {}) {
        const int descriptors = nettest::openDescriptorCount();
        for (int i = 0; i < cycles && !HasFatalFailure(); ++i) {
            start();
            running();
            stop();
            ASSERT_EQ(status(), stopped) << "cycle " << i;
            afterStop();
        }
        EXPECT_EQ(nettest::openDescriptorCount(), descriptors);
    }
};

TEST_F(StartStop, UdpPortBindsAgainAtOnce) {
    const std::uint16_t port = freePort();
    configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port);
    const std::string listening = "Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)";
    cycle(50, [&] { ASSERT_TRUE(waitForStatus(listening)) << status(); }, "Not listening");
}

TEST_F(StartStop, TcpServerPortBindsAgainAtOnce) {
    const std::uint16_t port = freePort();
    configure(TfrmMain::modeTcpServer, "TCP_SERVER_CONFIG", "127.0.0.1", port);
    cycle(50,
          [&] {
              // A receiver served proves the port listening; its connection ends with Stop.
              const int receiver = connectWhenListening(port);
              ASSERT_GE(receiver, 0);
              EXPECT_TRUE(serveUntil([&] { return status().rfind("Receiving from", 0) == 0; })) << status();
              ::close(receiver);
          },
          "Not listening");
}

TEST_F(StartStop, TcpClientConnectsAnewEachTime) {
    SentenceServer server;
    configure(TfrmMain::modeTcpClient, "TCP_CONFIG", "127.0.0.1", server.port());
    // Stop waits for the client's current read (200 ms at most): fewer cycles keep this short.
    cycle(20,
          [&] {
              ASSERT_TRUE(server.accept());
              ASSERT_TRUE(waitForStatus("Connected."));
          },
          "Disconnected.", [&] { server.closeConnection(); });
}

TEST_F(StartStop, SerialPortOpensAgainEachTime) {
    PseudoTerminal line;
    configure(TfrmMain::modeSerial, "SERIAL_CONFIG", line.path(), 9600);
    cycle(50, [&] { ASSERT_TRUE(waitForStatus("Opened")); }, "Closed");
}

TEST_F(StartStop, SoundModeShowsItsTextAndWaitsForStop) {
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 0);
    start();
    // The decoder's own status (here: no capture device) may follow at once; the mode stays.
    EXPECT_TRUE(serveUntil([&] { return trayHint().rfind("Mode: WAVE_MAPPER<-Sound", 0) == 0; }));
    EXPECT_EQ(window.lblInputMode->Caption(), "WAVE_MAPPER<-Sound");
    EXPECT_FALSE(window.receiveThread->Stopped());
    stop();
    EXPECT_EQ(status(), "Closed");
    EXPECT_EQ(window.soundStopFlag, 1);
}

// Without windows the operator reads standard error: an input that cannot start shows its reason
// on the status line, and it is printed there with its time (on one line) once per Start.
TEST_F(StartStop, AnInputThatCannotStartIsPrintedWithItsTimeAtEachStart) {
    const int udpOccupant = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::uint16_t udpPort = freePort();
    sockaddr_in address = nettest::loopback(udpPort);
    ASSERT_EQ(::bind(udpOccupant, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    nettest::RawListener tcpOccupant;
    struct Case {
        const char* what;
        int mode;
        const char* row;
        const char* ip;
        std::uint32_t port;
        const char* reason;  // the start of the status shown
        const char* printed; // the status on one line: the socket's text for errno 98 comes on two
    };
    const Case cases[] = {
        {"UDP port taken", TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", udpPort, "Could not bind socket.",
         "Could not bind socket. Socket Error # 98 Address already in use."},
        {"TCP server port taken", TfrmMain::modeTcpServer, "TCP_SERVER_CONFIG", "127.0.0.1", tcpOccupant.port(),
         "Could not bind socket.", "Could not bind socket. Socket Error # 98 Address already in use."},
        {"no serial port", TfrmMain::modeSerial, "SERIAL_CONFIG", "/dev/quaymor-no-such-port", 4800,
         "Unable to open com port", "Unable to open com port (Error: 2)"},
    };
    for (const Case& c : cases) {
        testing_support::StandardErrorCapture standardError;
        configure(c.mode, c.row, c.ip, c.port);
        std::vector<std::string> expected;
        for (int run = 0; run < 2; ++run) {
            start();
            ASSERT_TRUE(serveUntil([&] { return status().rfind(c.reason, 0) == 0; })) << c.what << ": " << status();
            serveFor(20);
            expected.push_back(testing_support::localTimeText(clock->wallTime()) + " " + c.printed);
            EXPECT_EQ(standardError.timedLines(), expected) << c.what << ", run " << run;
            stop();
        }
    }
    ::close(udpOccupant);
}

TEST_F(StartStop, NoInputModeRunsNothingAndChangesNoText) {
    configure(0, "TCP_CONFIG", "127.0.0.1", 1);
    window.lblInputMode->SetCaption("before");
    window.lblStatus->SetCaption("unchanged");
    start();
    ASSERT_TRUE(serveUntil([&] { return window.receiveThread->Stopped(); }));
    stop();
    EXPECT_EQ(window.lblInputMode->Caption(), "before");
    EXPECT_EQ(status(), "unchanged");
}

TEST_F(StartStop, SecondStartLeavesTheRunningInputAsItIs) {
    const std::uint16_t port = freePort();
    configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port);
    start();
    ASSERT_TRUE(waitForStatus("Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)"));
    window.startState = 1;
    start();
    EXPECT_EQ(window.startState, -1);
    serveFor(20);
    EXPECT_EQ(status(), "Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)");
}

} // namespace

// The In/Out ratio and the output bandwidth set the bytes forwarded against the bytes taken in
// and the time since Clear statistics: a Stop and a Start between them must not make the output
// side start again while the input side goes on.
TEST_F(StartStop, RatioAndOutputBandwidthCoverTheSpanSinceClearStatisticsAcrossStopAndStart) {
    using road_test::positionReport;
    using road_test::single;
    testing_support::UdpReceiver receiver;
    const std::uint16_t port = freePort();
    // One destination that takes type 1 only, so that out differs from in.
    configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port,
              "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2,MSG_FLAGS) VALUES ('127.0.0.1'," +
                  std::to_string(receiver.port()) + ",3,'test',0,0,0,0,0,1);\n");
    const std::string listening = "Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)";
    UdpSender sender;
    std::uint32_t mmsi = 211000100;
    auto send = [&](int type) {
        const std::string line = single(positionReport(mmsi++, 3000000, 600000, type));
        ASSERT_EQ(line.size(), 47u) << "the hand-worked figures below count 47 characters a line";
        const std::uint64_t before = window.lblVDMcount->value();
        sender.send(port, line + "\r\n");
        ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == before + 1; }));
    };

    start();
    ASSERT_TRUE(waitForStatus(listening));
    for (int type : {1, 3, 1, 3})
        send(type);
    ASSERT_EQ(receiver.take().size(), 2u);
    // In: 4 lines of 49 bytes with their line ends, 196. Out: 1 (the total's start) + 2 x 49 = 99.
    // 196 / 99 = 1.9798.
    EXPECT_EQ(window.lblDSratio->Caption(), "1.98");

    ASSERT_TRUE(stopsWithoutTimePassing());
    start();
    ASSERT_TRUE(waitForStatus(listening));
    clock->advance(2000);
    send(1);
    ASSERT_EQ(receiver.take().size(), 1u);
    // Since Clear statistics, 2 s ago: in 5 x 49 = 245, out 1 + 3 x 49 = 148. 245 / 148 = 1.6554;
    // 148 / 2 / 1024 = 0.07227 KB/s.
    EXPECT_EQ(window.lblDSratio->Caption(), "1.66");
    EXPECT_EQ(window.lblOutputBandwidth->Caption(), "0.072");
}
