#pragma once
// A test fixture over the shared headless desktop: a virtual clock for the test, and at the end
// every window the test left is destroyed and the input state is cleared, so that tests do not
// see each other.

#include <gtest/gtest.h>

#include "tests/support/MessagePump.h"

namespace testing_support {

class DesktopFixture : public ::testing::Test {
protected:
    void TearDown() override;
    VirtualTime time;
};

// Destroys every top-level window of this thread and forgets capture, focus and activation.
void resetDesktop();

} // namespace testing_support
