#pragma once
// Test support for the live inputs: a main window on a virtual clock in a folder of its own,
// configured through a real params.db, started and stopped as the buttons do; loopback peers that
// play the receiver's side; and sentences to send.

#include "core/main.h"
#include "platform/rtl/Clock.h"
#include "tests/core/road/Station.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace inputs_test {

// A new single-fragment position report of `mmsi`, without line end.
inline std::string vdm(std::uint32_t mmsi) { return road_test::single(road_test::positionReport(mmsi)); }

// A sentence with a good checksum that is not VDM/VDO.
inline std::string otherSentence() {
    return aistest::withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", '$');
}

// Serves the user-interface thread's hand-overs (this test thread is that thread) until `done`
// holds; false when it does not within the limit of a wait for what must happen, in real time.
// The network and the serial line deliver in real time; nothing here waits for a timer of the
// platform clock.
template <class Done>
bool serveUntil(Done done, int limitMs = testing_support::mustHappenWithinMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        CheckSynchronize(0);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Serves hand-overs for `ms` of real time: for checks that something does not happen.
inline void serveFor(int ms) {
    serveUntil([] { return false; }, ms);
}

using testing_support::ClockDriver;

// A sentence server on 127.0.0.1 for the TCP client input: accepts connections and writes to
// the one accepted last.
class SentenceServer {
public:
    SentenceServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = nettest::loopback(0);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("sentence server cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~SentenceServer() {
        closeConnection();
        ::close(listener_);
    }
    SentenceServer(const SentenceServer&) = delete;
    SentenceServer& operator=(const SentenceServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The next connection, when one arrives within `ms` of real time.
    bool accept(int ms = testing_support::mustHappenWithinMs) {
        pollfd polled{listener_, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0)
            return false;
        closeConnection();
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return connection_ >= 0;
    }
    void send(const std::string& text) { nettest::sendText(connection_, text); }
    void closeConnection() {
        if (connection_ >= 0)
            ::close(connection_);
        connection_ = -1;
    }
    // Whether the client closed its end within `ms` of real time (what it sent is skipped); with 0,
    // whether it has closed it.
    bool peerClosed(int ms = testing_support::mustHappenWithinMs) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            pollfd polled{connection_, POLLIN, 0};
            if (::poll(&polled, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0)
                return false;
            char chunk[4096];
            const ssize_t count = ::recv(connection_, chunk, sizeof chunk, 0);
            if (count <= 0)
                return true;
        }
    }
private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    int connection_ = -1;
};

// Sends datagrams to 127.0.0.1.
class UdpSender {
public:
    UdpSender() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSender() { ::close(socket_); }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    void send(std::uint16_t port, const std::string& datagram) {
        sockaddr_in address = nettest::loopback(port);
        ::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

private:
    int socket_;
};

// A connection to the station's TCP server on `port`, made once the server listens (its status
// is shown just before it does); -1 when it does not within half a minute.
inline int connectWhenListening(std::uint16_t port) {
    int fd = -1;
    serveUntil([&] { return (fd = nettest::rawConnect(port)) >= 0; });
    return fd;
}

// A port on 127.0.0.1 that nothing uses at the moment and no ephemeral socket can take.
inline std::uint16_t freePort() { return nettest::stationPort(); }

// A main window on a virtual clock, its settings written to params.db and loaded as an
// activation loads them, statistics cleared; stopped at the end.
class InputStation : public ::testing::Test {
protected:
    InputStation() {
        Main::Finalize();
        Main::Initialize();
    }
    ~InputStation() override { stop(); }

    // params.db with MODE_CONFIG `mode`, the netconfig row `row` (IP, PORT) and `moreSql`.
    void configure(int mode, const std::string& row, const std::string& ip, std::uint32_t rowPort,
                   const std::string& moreSql = "") {
        const std::string sql = settings_test::allTables() +
                                "INSERT INTO netconfig (IP,PORT,NAME) VALUES (''," + std::to_string(mode) +
                                ",'MODE_CONFIG');\n" + "INSERT INTO netconfig (IP,PORT,NAME) VALUES ('" + ip +
                                "'," + std::to_string(rowPort) + ",'" + row + "');\n" + moreSql;
        std::filesystem::remove(folder.file("params.db"));
        settings_test::runSqliteTool(folder.file("params.db"), sql);
        window.loadSettings();
        window.btnClearStatisticsClick(nullptr);
    }
    // An active destination without filter on 127.0.0.1:`port`, as SQL for configure.
    static std::string destination(std::uint16_t port) {
        return "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," + std::to_string(port) +
               ",1,'test',0);\n";
    }

    void start() { window.btnConnectClick(nullptr); }
    void stop() {
        // Time moves only once the input has been asked to stop: moved before, while this thread
        // is still on its way to the button's handler, it could take the input past its idle limit
        // and its pause before connecting again, and the stop would then end a new connection
        // instead of the one the test made.
        const std::stop_token stopping = window.receiveThread->StopToken();
        ClockDriver driver(*clock, 1000, [stopping] { return !stopping.stop_possible() || stopping.stop_requested(); });
        window.btnDisconnectClick(nullptr);
    }

    // Stop, as the button presses it, on a clock that nobody moves: gives whether it returned
    // without waiting for any timer. Were it to wait, a helper moves the clock on after the limit
    // of a wait for what must happen, in real time, so that the test fails rather than hangs.
    bool stopsWithoutTimePassing() {
        const rtl::Ticks before = clock->ticks();
        std::atomic<bool> stopped{false};
        std::thread rescue([&] {
            const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
            while (!stopped && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (stopped)
                return;
            ClockDriver driver(*clock);
            while (!stopped)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        window.btnDisconnectClick(nullptr);
        stopped = true;
        rescue.join();
        return clock->ticks() == before && window.receiveThread->Stopped() && window.snapshotThread->Stopped();
    }

    std::string status() const { return window.lblStatus->Caption(); }
    bool waitForStatus(const std::string& text) {
        return serveUntil([&] { return status() == text; });
    }
    std::string trayHint() const { return window.TrayIcon->Hint(); }

    // Whether the station closed a connection (`closed` looks once) by the time its reader has
    // looked at the time the test set last: a reader that then reads on has decided to keep it
    // open. Its wait for data polls in slices, each begun after a look at the time; two slices
    // begun since the call mean it has looked after the test's step (the first may have looked
    // before).
    template <typename Closed>
    bool closedBeforeReadingOn(Closed closed) {
        const std::uint64_t begun = clock->descriptorSlicesBegun();
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (std::chrono::steady_clock::now() < limit) {
            const bool readOn = clock->descriptorSlicesBegun() >= begun + 2;
            if (closed())
                return true;
            if (readOn)
                return false;
            clock->awaitDescriptorSlicesBegun(begun + 2, 10);
        }
        return false;
    }

    rtl::ScopedVirtualClock clock;
    settings_test::TemporaryFolder folder;
    TfrmMain window{folder.path()};
};

} // namespace inputs_test
