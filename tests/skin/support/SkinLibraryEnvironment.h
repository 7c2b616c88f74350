#pragma once
// Runs the skinning library's start-up before a test program's first test and its shut-down
// after the last, as a program's entry does. Linking quaymor_skin_test_support registers it.

#include <gtest/gtest.h>

namespace testskin {

class SkinLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace testskin
