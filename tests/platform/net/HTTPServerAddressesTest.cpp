// Where the HTTP server listens: on an IPv6 address where one is given, counting an IPv6 client
// by its /64, and an address it cannot serve is told with a reason a person reads.

#include "HTTPServerTestSupport.h"

#include <netinet/tcp.h>

using namespace httptest;

namespace {

// Whether this machine has IPv6's loopback address.
bool hasIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

int connectToIpv6Loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The reason activation on `ip` fails with; "" when it does not fail.
std::string refusalOn(const std::string& ip) {
    TIdHTTPServer server;
    TIdSocketHandle* binding = server.Bindings.Add();
    binding->IP = ip;
    binding->Port = 0;
    server.DefaultPort = 0;
    try {
        server.SetActive(true);
    } catch (const EIdException& error) {
        return error.Message();
    }
    return "";
}

} // namespace

TEST_F(HttpServer, ListensOnAnIpv6AddressAndCountsItsClientsByTheirNetwork) {
    if (!hasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address (::1)";
    for (const char* ip : {"::1", "[::1]", "::"}) {
        restartWith(server, [ip](TIdHTTPServer& s) {
            s.Bindings[0]->IP = ip;
            s.Bindings[0]->Port = 0;
            s.MaxConnectionsPerAddress = 2;
        });
        const std::string url = "http://[::1]:" + std::to_string(server.Bindings[0]->Port) + "/doc";
        const std::string answer = run("curl -s -i -g -H 'Host: six' '" + url + "'");
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << ip << ": " << answer;
        EXPECT_EQ(bodyOf(answer), "<kml>six</kml>") << ip;
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(peerIP, "::1") << ip;
        }
    }
    // "::" takes IPv4 clients too, each its own IPv4 address.
    EXPECT_EQ(bodyOf(run("curl -s -i -H 'Host: four' 'http://127.0.0.1:" + std::to_string(server.Bindings[0]->Port) +
                         "/doc'")),
              "<kml>four</kml>");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(peerIP, "127.0.0.1");
    }
    // Two connections from ::1's network are all it may hold: the third is closed as it comes.
    const int first = connectToIpv6Loopback(server.Bindings[0]->Port);
    const int second = connectToIpv6Loopback(server.Bindings[0]->Port);
    for (const int held : {first, second}) {
        sendText(held, "GET /doc HTTP/1.1\r\nHost: h\r\n\r\n");
        EXPECT_NE(receiveUntil(held, "</kml>").find("<kml>h</kml>"), std::string::npos);
    }
    const int third = connectToIpv6Loopback(server.Bindings[0]->Port);
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closedByServer(third));
    for (const int fd : {first, second, third}) ::close(fd);
}

TEST(HttpServerAddresses, AnAddressThatCannotBeServedIsToldWithItsReason) {
    struct Case {
        const char* ip;
        const char* reason;
    };
    // None of these sends anything anywhere: each fails as the socket is made or bound.
    for (const Case& c : {Case{"::2", "No network interface of this computer has the address ::2."},
                          Case{"::zz", "\"::zz\" is not an IPv4 or IPv6 address."},
                          Case{"127.0.0.1:80", "\"127.0.0.1:80\" is not an IPv4 or IPv6 address."}}) {
        const std::string refusal = refusalOn(c.ip);
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.ip << ": " << refusal;
    }
    EXPECT_EQ(refusalOn("127.0.0.1"), "");
}
