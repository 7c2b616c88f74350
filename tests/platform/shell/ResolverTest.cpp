// Host checks that stay on this computer: the empty name, a dotted address and the loopback name.

#include "platform/shell/Resolver.h"

#include <gtest/gtest.h>

TEST(HostResolution, AcceptsTheLocalComputerAndDottedAddresses) {
    EXPECT_TRUE(shell::hostResolves(""));
    EXPECT_TRUE(shell::hostResolves("127.0.0.1"));
    EXPECT_TRUE(shell::hostResolves("0.0.0.0"));
    EXPECT_TRUE(shell::hostResolves("localhost"));
}
