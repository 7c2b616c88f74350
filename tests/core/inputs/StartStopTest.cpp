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
