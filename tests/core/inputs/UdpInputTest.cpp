#include "InputStation.h"

namespace {

using namespace inputs_test;

class UdpInput : public InputStation {
protected:
    void listen(const std::string& address = "127.0.0.1") {
        configure(TfrmMain::modeUdp, "UDP_CONFIG", address, port);
        start();
        ASSERT_TRUE(waitForStatus("Listening on->" + address + ":" + std::to_string(port) + " (UDP)"));
    }
    // Sends a datagram and serves until the window has taken it in: `done` holds.
    template <class Done>
    void deliver(const std::string& datagram, Done done) {
        sender.send(port, datagram);
        ASSERT_TRUE(serveUntil(done)) << datagram;
    }

    std::uint16_t port = freePort();
    UdpSender sender;
};

TEST_F(UdpInput, ShowsItsModeAndStatusAndNotListeningAfterStop) {
    listen();
    const std::string mode = "127.0.0.1:" + std::to_string(port) + "<-UDP";
    EXPECT_EQ(window.lblInputMode->Caption(), mode);
    EXPECT_TRUE(serveUntil([&] { return trayHint() == "Mode: " + mode + "\r\nStatus: " + status(); }));
    stop();
    EXPECT_EQ(status(), "Not listening");
}

TEST_F(UdpInput, BoundToEveryAddressShowsTheAnyAddress) {
    listen("0.0.0.0");
    EXPECT_EQ(window.lblInputMode->Caption(), "0.0.0.0:" + std::to_string(port) + "<-UDP");
}

TEST_F(UdpInput, DatagramsAreCutIntoLinesThroughTheSharedBuffer) {
    listen();
    // Two sentences in one datagram, stray characters before the first cut off.
    deliver("#~" + vdm(211000020) + "\r\n" + vdm(211000021) + "\r\n",
            [&] { return window.lblVDMcount->value() == 2; });

    // A sentence over two datagrams is dispatched when its line end arrives.
    const std::string split = vdm(211000022);
    const std::string head = split.substr(0, 20);
    deliver(head, [&] { return window.lineBuffer == head; });
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
    deliver(split.substr(20) + "\r\n", [&] { return window.lblVDMcount->value() == 3; });

    // NUL bytes are dropped.
    std::string withNuls = vdm(211000023) + "\r\n";
    withNuls.insert(10, 1, '\0');
    withNuls.insert(0, 2, '\0');
    deliver(withNuls, [&] { return window.lblVDMcount->value() == 4; });

    // Stray characters before a second sentence are not cut: that line fails its checksum.
    deliver(vdm(211000024) + "\r\nzz" + vdm(211000025) + "\r\n", [&] { return window.lblCRCCount->value() == 1; });
    EXPECT_EQ(window.lblVDMcount->value(), 5u);

    // A line end alone, with nothing waiting, is one empty line: a checksum failure.
    deliver("\r\n", [&] { return window.lblCRCCount->value() == 2; });
    EXPECT_TRUE(window.lineBuffer.empty());
}

TEST_F(UdpInput, IncompleteLineOfFiveThousandCharactersIsDiscarded) {
    listen();
    const std::string long4999 = "!" + std::string(4998, 'A');
    deliver(long4999, [&] { return window.lineBuffer.size() == 4999; });
    deliver("A", [&] { return window.lineBuffer.empty(); });
    deliver(vdm(211000026) + "\r\n", [&] { return window.lblVDMcount->value() == 1; });
    EXPECT_EQ(window.lblCRCCount->value(), 0u);
}

TEST_F(UdpInput, PortThatCannotBeBoundShowsTheErrorAndTheModeWaitsForStop) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = nettest::loopback(port);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port);
    start();
    ASSERT_TRUE(serveUntil([&] { return status().rfind("Could not bind socket.", 0) == 0; })) << status();
    EXPECT_TRUE(serveUntil([&] { return trayHint().find(status()) != std::string::npos; }));
    serveFor(20);
    EXPECT_FALSE(window.receiveThread->Stopped());
    stop();
    EXPECT_EQ(status(), "Not listening");
    ::close(fd);
}

} // namespace
