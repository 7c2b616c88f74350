#include "platform/net/IdTCPServer.h"

#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

// Records what the server's events saw, across the connection threads.
struct EventLog {
    // Guards `entries`, which connection threads append to while the test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;

    void add(const std::string& entry) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(entry);
        }
        // Notified after the lock is released, so the woken waiter can take the mutex at once.
        changed.notify_all();
    }
    // Waits (bounded, in real time, for the peer threads) until `count` entries exist.
    bool awaitCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked under the lock before any waiting, so entries added earlier
        // count too. False means the time ran out; more entries than asked for also pass.
        return changed.wait_for(lock, testing_support::mustHappenWithin, [&] { return entries.size() >= count; });
    }
    // Returns a copy, so a test can index it while connection threads go on appending.
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

struct LineServer : ::testing::Test {
    void SetUp() override {
        TIdSocketHandle* binding = server.Bindings.Add();
        binding->IP = "127.0.0.1";
        // Port 0 lets the system pick a free port, which keeps test runs from colliding.
        binding->Port = 0;
        server.OnConnect = [this](TIdContext* context) {
            log.add("connect " + context->Binding()->PeerIP);
        };
        server.OnExecute = [this](TIdContext* context) {
            // One line per call, of at most 20 characters. A time-out after 1000 ms gives empty
            // text, which is not logged, and the handler is simply called again.
            std::string line = context->Connection->IOHandler->ReadLn(IdEOL, 1000, 20);
            if (line == "boom") throw EIdException("handler failed");
            if (!line.empty()) log.add("line " + line);
        };
        server.OnDisconnect = [this](TIdContext* context) {
            // Logs "disconnect 1" if the context still knows the peer's port, else "disconnect 0".
            // Tests that leave `peerPort` at 0 therefore compare only the start of the entry.
            log.add("disconnect " + std::to_string(context->Binding()->PeerPort == peerPort));
        };
        server.OnException = [this](TIdContext*, Exception& error) { log.add("error " + error.Message()); };
    }
    std::uint16_t port() { return server.Bindings[0]->Port; }

    EventLog log;
    std::uint16_t peerPort = 0;
    // Last, so that it stops before the records its events write go.
    TIdTCPServer server;
};

// The port the system gave the client's end, which is the one the server sees as its peer port.
std::uint16_t localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

TEST_F(LineServer, ServesLinesOnTheConnectionThreadAndReportsTheDisconnect) {
    server.SetActive(true);
    ASSERT_NE(port(), 0);
    int peer = rawConnect(port());
    peerPort = localPort(peer);
    sendText(peer, "one\r\ntwo\r\n");
    // The connect and both lines must be logged before the close, so that the fourth entry can
    // only come from the disconnect.
    ASSERT_TRUE(log.awaitCount(3));
    ::close(peer);
    ASSERT_TRUE(log.awaitCount(4));
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"connect 127.0.0.1", "line one", "line two", "disconnect 1"}));
    server.SetActive(false);
}

TEST_F(LineServer, AnExceptionInOnExecuteEndsThatConnectionOnly) {
    server.SetActive(true);
    int peer = rawConnect(port());
    sendText(peer, "boom\r\nnever\r\n");
    EXPECT_EQ(receiveAll(peer), "");  // closed by the server
    ::close(peer);
    ASSERT_TRUE(log.awaitCount(3));
    // Entry 0 is the connect. With the disconnect directly at index 2, the line "never" was not
    // served after the exception.
    EXPECT_EQ(log.snapshot()[1], "error handler failed");
    EXPECT_EQ(log.snapshot()[2].rfind("disconnect", 0), 0u);

    // 40 characters exceed the handler's limit of 20, so this time ReadLn itself raises. The
    // second connection adds entries 3 to 5, with its error at index 4.
    std::string tooLong(40, 'x');
    int second = rawConnect(port());
    sendText(second, tooLong + "\r\n");
    EXPECT_EQ(receiveAll(second), "");
    ::close(second);
    ASSERT_TRUE(log.awaitCount(6));
    EXPECT_EQ(log.snapshot()[4], "error Max line length exceeded.");
}

TEST_F(LineServer, MaxConnectionsClosesTheExtraPeerAtOnce) {
    server.MaxConnections = 1;
    server.SetActive(true);
    int first = rawConnect(port());
    sendText(first, "hello\r\n");
    // Makes sure the first peer holds the only slot before the second one arrives.
    ASSERT_TRUE(log.awaitCount(2));
    int second = rawConnect(port());
    // The connect succeeds even for a peer over the limit, since the system completes it before
    // the server decides.
    ASSERT_GE(second, 0);
    sendText(second, "ignored\r\n");
    EXPECT_EQ(receiveAll(second), "");  // closed without being served
    ::close(second);
    EXPECT_EQ(server.ContextCount(), 1);
    ::close(first);
    // The third entry is the first peer's disconnect: the peer turned away left no entries.
    ASSERT_TRUE(log.awaitCount(3));
    // The slot is free once the first connection's thread has finished, just after OnDisconnect.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (server.ContextCount() > 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    // Once the first peer has gone, a new one is served again.
    int third = rawConnect(port());
    sendText(third, "again\r\n");
    ASSERT_TRUE(log.awaitCount(5));
    EXPECT_EQ(log.snapshot()[4], "line again");
    ::close(third);
    server.SetActive(false);
    EXPECT_EQ(log.snapshot().back().rfind("disconnect", 0), 0u);
}

TEST_F(LineServer, APeerArrivingWhileTheLastOneIsInOnDisconnectTakesItsSlot) {
    // OnDisconnect is held open, as a handler that tells that the server listens again may
    // still be running when a peer reconnects.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    server.OnDisconnect = [&](TIdContext*) {
        log.add("disconnect");
        std::unique_lock<std::mutex> lock(gate);
        // The condition keeps a later disconnect from blocking once the gate has been opened.
        opened.wait(lock, [&] { return open; });
    };
    auto openGate = [&] {
        {
            std::lock_guard<std::mutex> lock(gate);
            open = true;
        }
        opened.notify_all();
    };
    // Opens the gate even when an ASSERT leaves the test early; otherwise the blocked handler
    // would hold up the server's stop.
    struct OpensOnExit {
        std::function<void()> openGate;
        ~OpensOnExit() { openGate(); }
    } guard{openGate};

    server.MaxConnections = 1;
    server.SetActive(true);
    int first = rawConnect(port());
    sendText(first, "hello\r\n");
    ASSERT_TRUE(log.awaitCount(2));
    ::close(first);
    ASSERT_TRUE(log.awaitCount(3));
    EXPECT_EQ(log.snapshot()[2], "disconnect");

    int second = rawConnect(port());
    ASSERT_GE(second, 0);
    sendText(second, "waited\r\n");
    // Not turned away: nothing arrives on it, not even its end, while the slot is still held.
    pollfd polled{second, POLLIN, 0};
    // 0 means that the poll timed out. A close by the server would have made the socket readable
    // and given 1.
    EXPECT_EQ(::poll(&polled, 1, testing_support::mustNotHappenWithinMs), 0);
    openGate();
    ASSERT_TRUE(log.awaitCount(5));
    EXPECT_EQ(log.snapshot()[3], "connect 127.0.0.1");
    EXPECT_EQ(log.snapshot()[4], "line waited");
    ::close(second);
    server.SetActive(false);
}

TEST_F(LineServer, DeactivationEndsServedConnections) {
    server.SetActive(true);
    int peer = rawConnect(port());
    sendText(peer, "held\r\n");
    ASSERT_TRUE(log.awaitCount(2));
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    // Read without waiting: the disconnect must already be logged when SetActive(false) returns,
    // after the connect and the line.
    EXPECT_EQ(log.snapshot().size(), 3u);
    EXPECT_EQ(receiveAll(peer), "");
    ::close(peer);
    EXPECT_EQ(rawConnect(port()), -1);
}

TEST_F(LineServer, ActivationOnAPortInUseRaisesTheSystemText) {
    RawListener occupier;
    // Replaces the fixture's port 0 with one that is already being listened on, so the bind must
    // fail.
    server.Bindings[0]->Port = occupier.port();
    try {
        server.SetActive(true);
        FAIL() << "bound a port in use";
    } catch (const EIdCouldNotBindSocket& error) {
        EXPECT_EQ(error.Message(), "Could not bind socket. Socket Error # 98\r\nAddress already in use.");
    }
    EXPECT_FALSE(server.Active());
}

TEST_F(LineServer, FiftyStartStopCyclesRebindThePortAndReleaseEveryDescriptor) {
    server.SetActive(true);
    // The first activation turns port 0 into a real one, which the binding then keeps for the
    // cycles below.
    const std::uint16_t fixedPort = port();
    server.SetActive(false);
    // Counted after one full start and stop, so descriptors opened once and kept do not look like
    // a leak.
    const int descriptorsBefore = openDescriptorCount();
    for (int cycle = 0; cycle < 50; ++cycle) {
        server.SetActive(true);
        ASSERT_EQ(port(), fixedPort) << cycle;
        int peer = rawConnect(fixedPort);
        ASSERT_GE(peer, 0) << cycle;
        sendText(peer, "x\r\n");
        // Each finished cycle leaves three entries and the current one adds its connect and line:
        // 2 in cycle 0, 5 in cycle 1, 149 in cycle 49.
        ASSERT_TRUE(log.awaitCount(static_cast<std::size_t>(cycle) * 3 + 2));
        server.SetActive(false);
        ::close(peer);
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(LineServer, DeactivationOnTheMainThreadServesAnOnDisconnectThatSynchronises) {
    bool ranOnMain = false;
    server.OnDisconnect = [&](TIdContext*) {
        // Synchronize blocks the connection thread until the main thread runs the call. The main
        // thread is inside SetActive(false) by then, so a plain wait there would deadlock.
        TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::CurrentThreadIsMain(); });
    };
    server.SetActive(true);
    int peer = rawConnect(port());
    sendText(peer, "held\r\n");
    ASSERT_TRUE(log.awaitCount(2));
    server.SetActive(false);
    ::close(peer);
    EXPECT_TRUE(ranOnMain);
}

TEST(TCPServerOwnership, FreeingTheOwnerStopsAnActiveServer) {
    auto* owner = new TComponent(nullptr);
    auto* server = new TIdTCPServer(owner);
    server->Bindings.Add()->IP = "127.0.0.1";
    server->OnExecute = [](TIdContext* context) { context->Connection->IOHandler->ReadLn(IdEOL, 1000); };
    server->SetActive(true);
    // Copied now, because the server is gone once its owner is freed.
    const std::uint16_t port = server->Bindings[0]->Port;
    int peer = rawConnect(port);
    ASSERT_GE(peer, 0);
    owner->Free();
    EXPECT_EQ(receiveAll(peer), "");
    ::close(peer);
    EXPECT_EQ(rawConnect(port), -1);
}
