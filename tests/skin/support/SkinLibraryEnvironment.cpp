#include "tests/skin/support/SkinLibraryEnvironment.h"

#include "skin/engine/vnLibrary.h"

namespace testskin {

void SkinLibraryEnvironment::SetUp() { InitSkinLibrary(); }
void SkinLibraryEnvironment::TearDown() { DoneSkinLibrary(); }

namespace {
// Registered while the test program's objects are made; gtest owns the environment.
::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new SkinLibraryEnvironment);
}  // namespace

}  // namespace testskin
