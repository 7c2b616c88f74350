#include "platform/net/IdUDPClient.h"

#include "LoopbackPeer.h"
#include "NameServerPeer.h"
#include "platform/rtl/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

// A datagram socket on 127.0.0.1 that collects what arrives.
class Receiver {
public:
    explicit Receiver(const char* ip = "127.0.0.1", std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(port);
        inet_pton(AF_INET, ip, &address.sin_addr);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Receiver() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // Every datagram waiting now (loopback delivery is done when the send returns).
    std::vector<std::string> take() {
        std::vector<std::string> datagrams;
        char buffer[2048];
        ssize_t size;
        while ((size = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0)
            datagrams.emplace_back(buffer, static_cast<std::size_t>(size));
        return datagrams;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Waits in real time (the look-ups run on threads of their own, against a real name server)
// until `done`, within the limit of a wait for what must happen (it ends as soon as `done` holds).
bool eventually(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The text of the error a send raises; empty when it sends.
std::string sendError(TIdUDPClient& client, const std::string& data) {
    try {
        client.Send(data);
        return "";
    } catch (const EIdSocketError& error) {
        return error.Message();
    }
}

class UDPClient : public ::testing::Test {
protected:
    UDPClient() { client.NameServer = names.address(); }
    rtl::ScopedVirtualClock clock;
    NameServerPeer names;
    Receiver receiver;
    TIdUDPClient client;
};

} // namespace

TEST_F(UDPClient, ANameIsLookedUpApartAndUsedOnceFound) {
    names.add("station.test", "127.0.0.1");
    client.Host = "station.test";
    client.Port = receiver.port();
    // The first send starts the look-up and does not wait for it.
    EXPECT_EQ(sendError(client, "first"), "Host not resolved yet: station.test");
    ASSERT_TRUE(eventually([&] { return client.Resolved("station.test"); }));
    EXPECT_EQ(sendError(client, "second"), "");
    EXPECT_EQ(receiver.take(), std::vector<std::string>{"second"});
    EXPECT_EQ(names.queries("station.test"), 1);
    // Addresses need no look-up.
    client.Host = "127.0.0.1";
    EXPECT_EQ(sendError(client, "third"), "");
    EXPECT_EQ(receiver.take(), std::vector<std::string>{"third"});
}

TEST_F(UDPClient, ANameServerThatNeverAnswersHoldsUpNoSend) {
    names.swallow(true);
    client.Host = "silent.test";
    client.Port = receiver.port();
    client.Prepare("silent.test");
    ASSERT_TRUE(eventually([&] { return names.queries("silent.test") >= 1; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(sendError(client, "lost"), "Host not resolved yet: silent.test");
    // Every send above came back while the look-up was still waiting for its answer.
    EXPECT_TRUE(client.Resolving("silent.test"));
    EXPECT_FALSE(client.Resolved("silent.test"));
    EXPECT_TRUE(receiver.take().empty());
}

TEST_F(UDPClient, ALookUpStillWaitingForItsNameServerEndsWithItsClient) {
    // A look-up left behind would hold its socket to the name server for the resolver's whole
    // time-out, into whatever runs next.
    names.swallow(true);
    const int descriptors = openDescriptorCount();
    {
        TIdUDPClient going;
        going.NameServer = names.address();
        going.Prepare("silent.test");
        ASSERT_TRUE(eventually([&] { return names.queries("silent.test") >= 1; }));
        EXPECT_TRUE(going.Resolving("silent.test"));
        EXPECT_GT(openDescriptorCount(), descriptors);
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(UDPClient, AFailedNameIsTriedAgainAfterThirtySeconds) {
    client.Host = "late.test";
    client.Port = receiver.port();
    client.Prepare("late.test");
    ASSERT_TRUE(eventually([&] { return names.queries("late.test") == 1 && !client.Resolving("late.test"); }));
    const std::string failure = sendError(client, "x");
    EXPECT_EQ(failure.rfind("Host not found: late.test", 0), 0u) << failure;

    // The name appears; the failure stands until it is tried again, 30 s after it was seen.
    names.add("late.test", "127.0.0.1");
    clock->advance(29999);
    EXPECT_EQ(sendError(client, "x"), failure);
    EXPECT_EQ(names.queries("late.test"), 1);
    clock->advance(1);
    EXPECT_EQ(sendError(client, "x"), failure); // starts the new look-up
    ASSERT_TRUE(eventually([&] { return client.Resolved("late.test"); }));
    EXPECT_EQ(names.queries("late.test"), 2);
    EXPECT_EQ(sendError(client, "found"), "");
    EXPECT_EQ(receiver.take(), std::vector<std::string>{"found"});
}

TEST_F(UDPClient, AFoundAddressIsRenewedAfterAMinuteWhileTheOldOneServes) {
    // The name moves to another loopback address, where a receiver waits on the same port.
    Receiver moved("127.0.0.2", receiver.port());
    names.add("moving.test", "127.0.0.1");
    client.Host = "moving.test";
    client.Port = receiver.port();
    client.Prepare("moving.test");
    ASSERT_TRUE(eventually([&] { return client.Resolved("moving.test"); }));
    EXPECT_EQ(sendError(client, "a"), "");
    clock->advance(59999);
    EXPECT_EQ(sendError(client, "b"), "");
    EXPECT_EQ(names.queries("moving.test"), 1);

    // A minute on, the name is looked up again; meanwhile the address it had still serves.
    names.add("moving.test", "127.0.0.2");
    clock->advance(1);
    EXPECT_EQ(sendError(client, "c"), "");
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(eventually([&] { return names.queries("moving.test") == 2 && !client.Resolving("moving.test"); }));
    EXPECT_EQ(sendError(client, "d"), "");
    EXPECT_EQ(moved.take(), std::vector<std::string>{"d"});
    EXPECT_TRUE(receiver.take().empty());
}
