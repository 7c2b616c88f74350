// Host checks that stay on this computer: the empty name, a dotted address and the loopback name.

#include "platform/shell/Resolver.h"

#include <gtest/gtest.h>

TEST(HostResolution, AcceptsTheLocalComputerAndDottedAddresses) {
    EXPECT_TRUE(shell::hostResolves(""));
    EXPECT_TRUE(shell::hostResolves("127.0.0.1"));
    EXPECT_TRUE(shell::hostResolves("0.0.0.0"));
    EXPECT_TRUE(shell::hostResolves("localhost"));
}

TEST(HostResolution, RefusesNamesThatCannotResolve) {
    // Names that no resolver can answer: an empty label and a label longer than 63 octets break
    // the rules of DNS names (RFC 1035, 2.3.4), and the top-level name "invalid" is reserved
    // never to exist (RFC 6761, 6.4).
    EXPECT_FALSE(shell::hostResolves("station..example"));
    EXPECT_FALSE(shell::hostResolves(std::string(64, 'l') + ".example"));
    EXPECT_FALSE(shell::hostResolves("station.invalid"));
}
