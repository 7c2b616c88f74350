// The UDP input under load, end to end through the real sockets: a burst sent back to back, a
// datagram larger than any buffer of old, a flood to twelve destinations, a destination whose
// name server never answers, and Stop pressed while a flood runs. Every count is exact at the
// destinations; the decodes are checked against gpsdecode.

#include "InputStation.h"
#include "tests/core/road/Gpsdecode.h"
#include "tests/platform/net/NameServerPeer.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace inputs_test;

// A destination that keeps everything it receives: a socket with as large a receive buffer as
// the system grants, drained all the time by a thread of its own, so that it loses nothing itself.
class Destination {
public:
    Destination() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        int size = 8 * 1024 * 1024;
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address = nettest::loopback(0);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { drain(); });
    }
    ~Destination() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    std::uint16_t port() const { return port_; }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return datagrams_.size();
    }
    std::vector<std::string> datagrams() const {
        std::lock_guard lock(mutex_);
        return datagrams_;
    }

private:
    void drain() {
        char buffer[65536];
        while (!done_) {
            pollfd polled{fd_, POLLIN, 0};
            if (::poll(&polled, 1, 10) <= 0)
                continue;
            ssize_t size;
            while ((size = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) {
                std::lock_guard lock(mutex_);
                datagrams_.emplace_back(buffer, static_cast<std::size_t>(size));
            }
        }
    }

    int fd_;
    std::uint16_t port_ = 0;
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> datagrams_;
    std::thread thread_;
};

std::string destinationRow(const std::string& address, std::uint16_t port) {
    return "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('" + address + "'," + std::to_string(port) +
           ",1,'test',0);\n";
}

// A position report of type 1, 2 or 3 for vessel `mmsi`.
std::string report(std::uint32_t mmsi, int type = 1) {
    return road_test::single(road_test::positionReport(mmsi, 3000000, 600000, type));
}

class UdpLoad : public InputStation {
protected:
    void listen(const std::string& destinations) {
        configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port, destinations);
        start();
        ASSERT_TRUE(waitForStatus(listening())) << status();
    }
    std::string listening() const { return "Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)"; }
    std::uint64_t handled() const { return window.lblVDMcount->value() + window.lblDup->value(); }

    std::uint16_t port = freePort();
    UdpSender sender;
};

TEST_F(UdpLoad, ABurstOf1500DatagramsLosesNothing) {
    Destination destination;
    listen(destinationRow("127.0.0.1", destination.port()));
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 1500; ++i)
        lines.push_back(report(211200000 + i, 1 + static_cast<int>(i % 3)));
    // Sent back to back while this thread, the user-interface thread, serves nothing.
    for (const std::string& line : lines)
        sender.send(port, line + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return destination.size() >= 1500; })) << destination.size();

    std::vector<std::string> expected;
    for (const std::string& line : lines)
        expected.push_back(line + "\r\n");
    EXPECT_EQ(destination.datagrams(), expected);
    const std::vector<std::string> decoded = road_test::gpsdecodeAis(lines);
    ASSERT_EQ(decoded.size(), 1500u);
    std::map<std::string, std::uint64_t> byType;
    for (const std::string& object : decoded)
        ++byType[road_test::jsonField(object, "type")];
    EXPECT_EQ(window.lblVDMcount->value(), 1500u);
    EXPECT_EQ(window.lblM[0]->value(), byType["1"]);
    EXPECT_EQ(window.lblM[1]->value(), byType["2"]);
    EXPECT_EQ(window.lblM[2]->value(), byType["3"]);
    EXPECT_EQ(byType["1"] + byType["2"] + byType["3"], 1500u);
    EXPECT_EQ(window.lblSnapshot->Caption(), "1500");
}

TEST_F(UdpLoad, ADatagramOf12000BytesIsTakenWholeAndTheNextOneIsUnspoiled) {
    Destination destination;
    listen(destinationRow("127.0.0.1", destination.port()));
    // A single-fragment type 1 line is 14 characters of fields, 28 of payload (168 bits) and 5
    // of fill and checksum: 47, plus CR LF 49 bytes. A single-fragment type 5 line carries 71
    // characters of payload (424 bits, 2 fill bits): 90, plus CR LF 92 bytes.
    // 228 x 49 + 9 x 92 = 11,172 + 828 = 12,000 bytes.
    std::string datagram;
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 228; ++i)
        lines.push_back(report(211300000 + i));
    for (std::uint32_t i = 0; i < 9; ++i)
        lines.push_back(road_test::single(road_test::staticVoyage(211300000 + i)));
    for (const std::string& line : lines)
        datagram += line + "\r\n";
    ASSERT_EQ(datagram.size(), 12000u);
    sender.send(port, datagram);
    const std::string next = report(211300999);
    sender.send(port, next + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return destination.size() >= 238; })) << destination.size();

    EXPECT_EQ(window.lblVDMcount->value(), 238u);
    EXPECT_EQ(window.lblM[0]->value(), 229u);
    EXPECT_EQ(window.lblM[4]->value(), 9u);
    EXPECT_EQ(window.lblCRCCount->value(), 0u);
    lines.push_back(next);
    EXPECT_EQ(road_test::gpsdecodeAis(lines).size(), 238u);
    std::vector<std::string> expected;
    for (const std::string& line : lines)
        expected.push_back(line + "\r\n");
    EXPECT_EQ(destination.datagrams(), expected);
}

TEST_F(UdpLoad, AFloodOfTenThousandMessagesReachesTwelveDestinationsWhole) {
    std::vector<std::unique_ptr<Destination>> destinations;
    std::string rows;
    for (int i = 0; i < 12; ++i) {
        destinations.push_back(std::make_unique<Destination>());
        rows += destinationRow("127.0.0.1", destinations.back()->port());
    }
    listen(rows);
    // 10,000 different reports of 500 vessels, sent as fast as the sender goes while this
    // thread serves the station.
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        for (std::uint32_t i = 0; i < 10000; ++i)
            sender.send(port, road_test::single(road_test::positionReport(211400000 + i % 500,
                                                                          static_cast<std::int32_t>(i), 600000)) +
                                  "\r\n");
        sent = true;
    });
    const bool arrived = serveUntil(
        [&] {
            if (!sent)
                return false;
            for (const auto& destination : destinations)
                if (destination->size() < 10000)
                    return false;
            return true;
        });
    flood.join();
    ASSERT_TRUE(arrived) << window.lblVDMcount->value();
    EXPECT_EQ(window.lblVDMcount->value(), 10000u);
    EXPECT_EQ(window.lblDup->value(), 0u);
    for (const auto& destination : destinations)
        EXPECT_EQ(destination->size(), 10000u);
}

TEST_F(UdpLoad, ADestinationWhoseNameServerNeverAnswersHoldsUpNothing) {
    nettest::NameServerPeer names;
    names.swallow(true);
    window.forwarder->udpClient().NameServer = names.address();
    Destination reachable;
    Destination named;
    listen(destinationRow("127.0.0.1", reachable.port()) + destinationRow("silent.test", named.port()));
    for (std::uint32_t i = 0; i < 300; ++i)
        sender.send(port, report(211500000 + i) + "\r\n");
    ASSERT_TRUE(serveUntil([&] { return reachable.size() >= 300; })) << reachable.size();
    EXPECT_EQ(reachable.size(), 300u);
    EXPECT_EQ(named.size(), 0u);
    EXPECT_EQ(window.lblVDMcount->value(), 300u);
    EXPECT_EQ(window.forwarder->sendFailures(), 300u);
    // The look-up went to the name server (on the look-up's own thread, whose question may still
    // be on its way) and is still waiting for its answer: no message did.
    EXPECT_TRUE(serveUntil([&] { return names.queries("silent.test") >= 1; })) << "no question reached the name server";
    EXPECT_TRUE(window.forwarder->udpClient().Resolving("silent.test"));
    std::lock_guard lock(window.stationMutex);
    EXPECT_EQ(window.forwarder->takeSendError(), "Forwarding to silent.test:" + std::to_string(named.port()) +
                                                     " failed: Host not resolved yet: silent.test");
}

TEST_F(UdpLoad, StopPressedByAQueuedActionDuringAFloodAlwaysEnds) {
    Destination destination;
    configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port, destinationRow("127.0.0.1", destination.port()));
    std::vector<std::string> pool;
    for (std::uint32_t i = 0; i < 200; ++i)
        pool.push_back(report(211600000 + i) + "\r\n");
    for (int round = 0; round < 100 && !HasFatalFailure(); ++round) {
        start();
        ASSERT_TRUE(waitForStatus(listening())) << "round " << round << ": " << status();
        std::atomic<bool> flooding{true};
        std::thread flood([&] {
            for (std::size_t i = 0; flooding; ++i)
                sender.send(port, pool[i % pool.size()]);
        });
        const std::uint64_t before = handled();
        ASSERT_TRUE(serveUntil([&] { return handled() >= before + 10; })) << "round " << round;

        // Stop arrives as the termination signal's action does: queued by another thread, run
        // by this one among the listener's hand-overs. A round that has not ended within the limit
        // of a wait for what must happen is a hang.
        std::atomic<bool> stopped{false};
        std::thread([&] {
            TThread::Queue(nullptr, [&] {
                window.btnDisconnectClick(nullptr);
                stopped = true;
            });
        }).join();
        std::atomic<bool> roundOver{false};
        std::thread watchdog([&] {
            const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
            while (!roundOver && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!roundOver) {
                std::fprintf(stderr, "Stop under a flood did not end in round %d\n", round);
                std::abort();
            }
        });
        {
            ClockDriver driver(*clock);
            serveUntil([&] { return stopped.load(); });
        }
        roundOver = true;
        watchdog.join();
        flooding = false;
        flood.join();
        ASSERT_TRUE(stopped) << "round " << round;
        EXPECT_EQ(status(), "Not listening") << "round " << round;
        EXPECT_TRUE(window.receiveThread->Stopped());
    }
}

} // namespace
