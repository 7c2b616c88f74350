#include "platform/net/IdUDPServer.h"

#include "LoopbackPeer.h"
#include "platform/net/IdSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

// Opens a fresh socket for one datagram, so the system picks the source port. The length comes
// from the string's size, so NUL bytes inside the data are sent too.
void sendDatagram(std::uint16_t port, const std::string& data) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
}

// Serves the main thread's Synchronize queue until `done` holds (bounded in real time).
template <class Predicate>
bool pumpUntil(Predicate done) {
    // Bounded by time, not by rounds: a round serves one hand-over, and how many datagrams each
    // carries depends on how the listener was scheduled.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done() && std::chrono::steady_clock::now() < limit) CheckSynchronize(10);
    // Asked once more because the last round may have met the condition just as the time ran out.
    return done();
}

} // namespace

TEST(UDPServer, DeliversEachDatagramOnTheMainThreadWithItsBinding) {
    TIdUDPServer server;
    TIdSocketHandle* binding = server.Bindings.Add();
    binding->IP = "127.0.0.1";
    std::vector<std::string> received;
    // Gathers over all deliveries: once one handler call runs off the main thread, the flag stays
    // false.
    bool onMain = true;
    server.OnUDPRead = [&](TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* from) {
        onMain = onMain && TThread::CurrentThreadIsMain();
        EXPECT_EQ(from, binding);
        EXPECT_EQ(thread->Binding(), binding);
        EXPECT_EQ(from->PeerIP, "127.0.0.1");
        received.emplace_back(data.begin(), data.end());
    };
    server.SetActive(true);
    ASSERT_TRUE(server.Active());
    EXPECT_EQ(server.Binding()->IP, "127.0.0.1");
    // No port was asked for, so the one the system picked must have been read back after binding.
    // The sends below depend on it, hence an assertion that ends the test.
    ASSERT_NE(server.Binding()->Port, 0);

    // Two lines in one datagram must come out as one delivery, not be split at the line ends.
    sendDatagram(binding->Port, "!AIVDM,1\r\n!AIVDM,2\r\n");
    // The explicit length of 3 is needed: built from the literal alone, the string would end at
    // the NUL and hold just "a".
    sendDatagram(binding->Port, std::string("a\0b", 3));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(received[0], "!AIVDM,1\r\n!AIVDM,2\r\n");
    EXPECT_EQ(received[1], std::string("a\0b", 3));
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
}

TEST(UDPServer, AnExceptionInTheHandlerIsDroppedAndTheNextDatagramArrives) {
    TIdUDPServer server;
    server.Bindings.Add()->IP = "127.0.0.1";
    std::vector<std::string> received;
    std::vector<std::string> errors;
    server.OnUDPRead = [&](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) {
        std::string text(data.begin(), data.end());
        // Thrown before the text is recorded, so "bad" never counts towards the size the pump
        // waits for.
        if (text == "bad") throw Exception("road failed");
        received.push_back(text);
    };
    server.OnUDPException = [&](TIdUDPListenerThread*, TIdSocketHandle*, const String& message) {
        errors.push_back(message);
    };
    server.SetActive(true);
    sendDatagram(server.Binding()->Port, "bad");
    sendDatagram(server.Binding()->Port, "good");
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "good");
    EXPECT_EQ(errors, std::vector<std::string>{"road failed"});
}

TEST(UDPServer, DeactivationFromTheMainThreadWhileADatagramWaitsForIt) {
    TIdUDPServer server;
    server.Bindings.Add()->IP = "127.0.0.1";
    int delivered = 0;
    server.OnUDPRead = [&](TIdUDPListenerThread*, const TIdBytes&, TIdSocketHandle*) { ++delivered; };
    server.SetActive(true);
    // Counted while the server is active. sendDatagram closes its own socket, so a lower count
    // after SetActive(false) shows that stopping itself released descriptors, without waiting for
    // the destructor.
    const int descriptors = openDescriptorCount();
    sendDatagram(server.Binding()->Port, "pending");
    // The listener may now be blocked in Synchronize; stopping must serve it, not dead-lock.
    server.SetActive(false);
    // Both outcomes are right: the datagram may be handed over before or during the stop (1) or be
    // dropped by it (0). It must not be delivered twice.
    EXPECT_LE(delivered, 1);
    EXPECT_LT(openDescriptorCount(), descriptors);
}

TEST(UDPServer, BindingAPortInUseRaises) {
    TIdUDPServer first;
    first.Bindings.Add()->IP = "127.0.0.1";
    first.SetActive(true);
    TIdUDPServer second;
    TIdSocketHandle* binding = second.Bindings.Add();
    binding->IP = "127.0.0.1";
    // Asks for the exact port the first server was given, which is still held because that server
    // stays active to the end of the test.
    binding->Port = first.Binding()->Port;
    EXPECT_THROW(second.SetActive(true), EIdCouldNotBindSocket);
    EXPECT_FALSE(second.Active());
}

TEST(UDPServer, ABurstIsDeliveredWholeAndInOrder) {
    // Handed over as it is read, and gathered for a moment after each wake-up first.
    for (const int gather : {0, 300}) {
        SCOPED_TRACE(gather);
        TIdUDPServer server;
        server.Bindings.Add()->IP = "127.0.0.1";
        server.GatherMicroseconds = gather;
        std::vector<std::string> received;
        server.OnUDPRead = [&](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) {
            received.emplace_back(data.begin(), data.end());
        };
        server.SetActive(true);
        // 3,000 datagrams sent back to back before the main thread serves any of them.
        const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(server.Binding()->Port);
        std::vector<std::string> sent;
        for (int i = 0; i < 3000; ++i) {
            // The number shows the order and the trailing dots vary the length, so a size paired
            // with the wrong data would show up. For i = 100 there are 100 % 97 = 3 dots, giving
            // "datagram 100..." of 15 bytes.
            sent.push_back("datagram " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.'));
            ::sendto(sender, sent.back().data(), sent.back().size(), 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address);
        }
        ::close(sender);
        // Waiting for "at least" lets a surplus datagram end the wait and fail the comparison
        // below. On a timeout the printed size tells how many arrived.
        ASSERT_TRUE(pumpUntil([&] { return received.size() >= sent.size(); })) << received.size();
        EXPECT_EQ(received, sent);
    }
}

TEST(UDPServer, TheLargestDatagramIsDeliveredWhole) {
    TIdUDPServer server;
    server.Bindings.Add()->IP = "127.0.0.1";
    std::vector<std::size_t> sizes;
    std::string last;
    server.OnUDPRead = [&](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) {
        sizes.push_back(data.size());
        last.assign(data.begin(), data.end());
    };
    server.SetActive(true);
    // 65,535 bytes of IPv4 datagram less 20 of IP header and 8 of UDP header: 65,507 of data.
    std::string largest(65507, 'x');
    // Puts a letter at every thousandth byte so that different stretches of the data can be told
    // apart: offset 0 gets 'A', 1000 gets 'B', and 26000 starts again at 'A'.
    for (std::size_t i = 0; i < largest.size(); i += 1000)
        largest[i] = static_cast<char>('A' + i / 1000 % 26);
    sendDatagram(server.Binding()->Port, largest);
    // A short datagram right after the largest one must arrive with its own size, 4.
    sendDatagram(server.Binding()->Port, "next");
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{65507, 4}));
    server.SetActive(false);

    TIdUDPServer cutting;
    cutting.Bindings.Add()->IP = "127.0.0.1";
    // A buffer smaller than the datagram: the first 8192 bytes are delivered once and the rest is
    // lost, not handed over as a second piece. The letters 'A' to 'I' at offsets 0 to 8000 fall
    // within the part that is kept.
    cutting.BufferSize = 8192;
    // The handler refers to the same sizes and last, so both servers feed the same locals. The
    // first is already stopped, and sizes is cleared before the second starts.
    cutting.OnUDPRead = server.OnUDPRead;
    sizes.clear();
    cutting.SetActive(true);
    sendDatagram(cutting.Binding()->Port, largest);
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() == 1; }));
    EXPECT_EQ(sizes, std::vector<std::size_t>{8192});
    EXPECT_EQ(last, largest.substr(0, 8192));
}

TEST(UDPServer, AsksForAReceiveBufferOfMegabytesAndTellsWhatWasGranted) {
    TIdUDPServer server;
    server.Bindings.Add()->IP = "127.0.0.1";
    // The granted size reads 0 while the server is inactive, here before the start and again after
    // the stop.
    EXPECT_EQ(server.GrantedReceiveBufferSize(), 0);
    server.SetActive(true);
    // Linux grants at least what it allows any process (its ceiling net.core.rmem_max, unless a
    // privileged process passes it), and reports twice the size it keeps for data.
    long ceiling = 0;
    FILE* limit = std::fopen("/proc/sys/net/core/rmem_max", "r");
    ASSERT_NE(limit, nullptr);
    ASSERT_EQ(std::fscanf(limit, "%ld", &ceiling), 1);
    std::fclose(limit);
    const long asked = 8L * 1024 * 1024;
    // With a ceiling of 212,992, for example, at least 425,984 must be reported. The upper bound
    // is twice the 8 MiB asked for, 16,777,216.
    EXPECT_GE(server.GrantedReceiveBufferSize(), 2 * std::min(asked, ceiling));
    EXPECT_LE(server.GrantedReceiveBufferSize(), 2 * asked);
    server.SetActive(false);
    EXPECT_EQ(server.GrantedReceiveBufferSize(), 0);
}

TEST(UDPSocket, AWakeUpByShutdownGivesEmptyDatagramsWithoutASender) {
    idnet::Socket socket = idnet::Socket::bindUdp("127.0.0.1", 0);
    const std::uint16_t port = socket.localEndpoint().port;
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopback(port);
    constexpr std::size_t slots = 4;
    char buffer[slots * 64];
    std::size_t sizes[slots] = {};
    idnet::Endpoint peers[slots];
    // Real datagrams first: their senders' addresses are what lay in the receiver's slots before.
    for (const char* text : {"one", "two", "three", "four"})
        ::sendto(sender, text, std::strlen(text), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    std::size_t taken = 0;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    // One call may return fewer datagrams than there are free slots, so each round carries on at
    // the first unused one. With 2 taken, the next goes to buffer + 128 and has 2 slots left.
    while (taken < slots && std::chrono::steady_clock::now() < limit)
        taken += socket.receiveMany(buffer + taken * 64, 64, slots - taken, sizes + taken, peers + taken);
    ASSERT_EQ(taken, slots);
    for (const idnet::Endpoint& peer : peers)
        EXPECT_EQ(peer.ip, "127.0.0.1");
    ::close(sender);

    socket.shutdownBoth();
    // Uses the same sizes and peers arrays again on purpose: they still hold the lengths and
    // addresses of the real datagrams, so blank results prove that each returned slot was
    // overwritten.
    const std::size_t woken = socket.receiveMany(buffer, 64, slots, sizes, peers);
    ASSERT_GT(woken, 0u);
    for (std::size_t i = 0; i < woken; ++i) {
        EXPECT_EQ(sizes[i], 0u) << i;
        EXPECT_EQ(peers[i].ip, "") << i;
        EXPECT_EQ(peers[i].port, 0) << i;
    }
}
