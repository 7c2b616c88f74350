/*
 * Runs the TCP server input against real loopback sockets. The fixture starts the station
 * listening on its port, and each test then connects raw sockets as peers, checking both the
 * station's status text and what the peer sees on its own socket. Idle time is moved by hand
 * through the clock, while socket waits take real time. A peer is matched to the status line by
 * its local port, so the tests compare exact addresses.
 */
#include "InputStation.h"

namespace {

using namespace inputs_test;

// A raw receiver connected to the station's TCP server.
class Receiver {
public:
    explicit Receiver(std::uint16_t port) : fd_(connectWhenListening(port)) {}
    ~Receiver() { close(); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The local end of this socket is the remote end the station sees, so the system-chosen port
    // read here is the one its status shows.
    std::string address() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
    }
    void send(const std::string& text) { nettest::sendText(fd_, text); }
    // Whether the station closed this connection within `ms` of real time.
    bool closedByStation(int ms = testing_support::mustHappenWithinMs) {
        // An ended connection polls as readable, so recv tells the cases apart: 0 is an orderly
        // end and -1 a reset, both counting as closed. A byte that arrives instead gives false and
        // is consumed. A timeout also gives false.
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0)
            return false;
        char byte;
        return ::recv(fd_, &byte, 1, 0) <= 0;
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        // Keeps the destructor from closing the descriptor again after an explicit close.
        fd_ = -1;
    }

private:
    int fd_;
};

class TcpServerInput : public InputStation {
protected:
    void listen() {
        configure(TfrmMain::modeTcpServer, "TCP_SERVER_CONFIG", "127.0.0.1", port);
        start();
        ASSERT_TRUE(waitForStatus(listening));
    }
    std::string modeText() const { return "127.0.0.1:" + std::to_string(port) + "<-TCP"; }

    const std::string listening = "Listening for incoming connection";
    // Read when listen() and modeText() run, so a test may replace it before configuring.
    std::uint16_t port = freePort();
};

TEST_F(TcpServerInput, ServesOneReceiverAndTurnsASecondAway) {
    listen();
    EXPECT_EQ(window.lblInputMode->Caption(), modeText());

    Receiver first(port);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(waitForStatus("Receiving from " + first.address()));
    EXPECT_TRUE(serveUntil([&] { return trayHint() == "Mode: " + modeText() + "\r\nStatus: " + status(); }));
    first.send("zz" + vdm(211000010) + "\r\n" + otherSentence() + "\r\n");
    // The other sentence is sent last, so once it is counted the VDM line before it has been
    // handled too.
    ASSERT_TRUE(serveUntil([&] { return window.lblOtherCount->value() == 1; }));
    EXPECT_EQ(window.lblVDMcount->value(), 1u);

    Receiver second(port);
    EXPECT_TRUE(second.closedByStation());
    EXPECT_EQ(status(), "Receiving from " + first.address());
    // Shows that turning the second away left the first connection able to deliver: the count goes
    // from 1 to 2.
    first.send(vdm(211000011) + "\r\n");
    EXPECT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 2; }));

    const std::string closed = "Connection <-> " + first.address() + " has been closed.\r\n" + listening;
    first.close();
    EXPECT_TRUE(serveUntil([&] { return trayHint() == "Mode: " + modeText() + "\r\nStatus: " + closed; }));
    EXPECT_TRUE(waitForStatus(listening));

    // Listening again: the next receiver is served.
    Receiver third(port);
    EXPECT_TRUE(waitForStatus("Receiving from " + third.address()));

    stop();
    EXPECT_EQ(status(), "Not listening");
    EXPECT_TRUE(third.closedByStation());
}

TEST_F(TcpServerInput, SilentReceiverIsDisconnectedAfterThreeHundredSeconds) {
    listen();
    Receiver receiver(port);
    ASSERT_TRUE(waitForStatus("Receiving from " + receiver.address()));
    // Exactly 300 s of silence is still allowed; the further second, 301 s in all, ends the
    // connection.
    clock->advance(300 * 1000);
    const auto closed = [&] { return receiver.closedByStation(0); };
    EXPECT_FALSE(closedBeforeReadingOn(closed));
    clock->advance(1000);
    EXPECT_TRUE(closedBeforeReadingOn(closed));
    EXPECT_TRUE(waitForStatus(listening));
}

TEST_F(TcpServerInput, OverlongLineEndsThatConnectionOnly) {
    listen();
    Receiver receiver(port);
    ASSERT_TRUE(waitForStatus("Receiving from " + receiver.address()));
    // With the exclamation mark the line has 1501 characters before its line end.
    receiver.send("!" + std::string(1500, 'A') + "\r\n");
    EXPECT_TRUE(receiver.closedByStation());
    EXPECT_TRUE(waitForStatus(listening));
    Receiver next(port);
    EXPECT_TRUE(waitForStatus("Receiving from " + next.address()));
}

TEST_F(TcpServerInput, PortInUseShowsTheBindErrorAndTheModeWaitsForStop) {
    nettest::RawListener occupant;
    port = occupant.port();
    configure(TfrmMain::modeTcpServer, "TCP_SERVER_CONFIG", "127.0.0.1", port);
    start();
    ASSERT_TRUE(serveUntil([&] { return status().rfind("Could not bind socket.", 0) == 0; })) << status();
    serveFor(20);
    EXPECT_FALSE(window.receiveThread->Stopped());
    stop();
    EXPECT_EQ(status(), "Not listening");
}

} // namespace
