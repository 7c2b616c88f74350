// Start-up and exit of the component set's table units against a host that can refuse.

#include "components/WcTableUnits.h"

#include <gtest/gtest.h>

namespace {

// Starts and finishes the table units against a host with fixed answers that counts the COM calls.
// The state behind WcTableUnitsState() is shared by all tests, so the fixture resets it before and
// after each one.
class FakeHost : public TWcTableUnitsHost {
public:
    std::optional<std::uint64_t> FileVersion(const String& fileName) override {
        // The version packs 16-bit fields: 6 at the top, then 10, 0 and 7601. The casts widen the
        // operands first, as shifting a 32-bit int by 48 is undefined.
        if (fileName == "comctl32.dll") return (std::uint64_t(6) << 48) | (std::uint64_t(10) << 32) | 7601;
        return std::nullopt;
    }
    std::int32_t CoInitialize() override {
        ++coInits;
        return coResult;
    }
    void CoUninitialize() override { ++coUninits; }
    bool SystemParameter(UINT action, UINT& value) override {
        // Other queries fail and leave value untouched, so hover width and height keep their
        // default of 2 while the time becomes 250.
        if (action != 102) return false;
        value = 250;
        return true;
    }
    std::int32_t coResult = 0;
    int coInits = 0;
    int coUninits = 0;
};

class WcTableUnitsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWcTableUnits(); }
    void TearDown() override {
        // Runs while the host member still exists, since finishing may call CoUninitialize on it.
        // A second finish after a test's own has no further effect.
        FinishWcTableUnits();
        ResetWcTableUnits();
    }
    FakeHost host;
};

TEST_F(WcTableUnitsTest, StartUpReadsVersionsAndKeepsDefaultsWhereTheHostCannotAnswer) {
    StartWcTableUnits(host);
    const TWcTableUnitsState& s = WcTableUnitsState();
    EXPECT_EQ(s.commonControlsVersion, (std::uint64_t(6) << 48) | (std::uint64_t(10) << 32) | 7601);
    EXPECT_EQ(s.shellVersion, 0u) << "no version information: 0, and start-up goes on";
    EXPECT_EQ(s.version.dwMajorVersion, 6u);
    EXPECT_EQ(s.hoverTime, 250u);
    EXPECT_EQ(s.hoverWidth, 2u);
    EXPECT_EQ(s.hoverHeight, 2u);
    EXPECT_NE(s.shellIdListFormat, 0u);
    EXPECT_EQ(s.keyNames.size(), 9u);
    EXPECT_EQ(s.standardColorNames.size(), 16u);
    EXPECT_EQ(s.constantStrings.size(), 19u);
    // ASSERT stops the test here, before the indexing below could run past a short table.
    ASSERT_EQ(s.standardColors.size(), 16u);
    EXPECT_EQ(s.standardColors[9].Name, "clRed");
    EXPECT_EQ(s.standardColors[9].Value, static_cast<TColor>(0x0000FF));
    ASSERT_EQ(s.systemColors.size(), 25u);
    EXPECT_EQ(s.systemColors[15].Name, "clBtnFace");
    // The entry holds the system colour constant itself, not the RGB value it resolves to.
    EXPECT_EQ(s.systemColors[15].Value, clBtnFace);
    EXPECT_EQ(s.objectCache.size(), 11u);
    EXPECT_EQ(s.colorTable.size(), 70u);
}

TEST_F(WcTableUnitsTest, EachUnitStartsAndFinishesOnce) {
    StartWcTableUnits(host);
    StartWcTableUnits(host);
    EXPECT_EQ(host.coInits, 1);
    FinishWcTableUnits();
    FinishWcTableUnits();
    EXPECT_EQ(host.coUninits, 1);
    EXPECT_TRUE(WcTableUnitsState().keyNames.empty());
    EXPECT_TRUE(WcTableUnitsState().colorTable.empty());
    EXPECT_TRUE(WcTableUnitsState().systemColors.empty());
    EXPECT_TRUE(WcTableUnitsState().objectCache.empty());
}

TEST_F(WcTableUnitsTest, FailedComStartIsNotBalancedAtExit) {
    // The cast makes the value negative, which is how an HRESULT reports failure. COM wants
    // CoUninitialize only after a successful CoInitialize, so the count below stays 0.
    host.coResult = static_cast<std::int32_t>(0x80010106u); // already set up in another mode
    StartWcTableUnits(host);
    EXPECT_FALSE(WcTableUnitsState().comInitialized);
    FinishWcTableUnits();
    EXPECT_EQ(host.coUninits, 0);
}

} // namespace
