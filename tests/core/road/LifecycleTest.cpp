// The window's creation and activation as far as the road depends on them.

#include "Station.h"

#include <gtest/gtest.h>

using namespace road_test;

namespace {

using LifecycleTest = StationTest;

TEST_F(LifecycleTest, CreationGivesAnEmptyParserAndAHiddenMonitor) {
    TfrmMain fresh(folder.path());
    ASSERT_NE(fresh.parser, nullptr);
    EXPECT_EQ(fresh.parser->heldFragments(), 0);
    EXPECT_TRUE(fresh.dumpCollapsed);
    EXPECT_TRUE(fresh.vdmOnly);
    EXPECT_TRUE(fresh.channelC);
    EXPECT_EQ(fresh.messageText, "");
    EXPECT_EQ(fresh.maxDistance, 0.0);
}

TEST_F(LifecycleTest, ActivationReloadsSettingsArmsTheStartOptionsAndClearsEveryCounter) {
    // The opposite of what the database is about to hold, so that the false after activation can
    // only come from the reloaded VDM_ONLY row.
    window.vdmOnly = true;
    feed(single(positionReport(211000001)));
    feed(aistest::withChecksum("GPGGA,,,,,,0,,,,,,,,", '$'));
    // The characters between $ and * XOR to hexadecimal 56, so 00 is a wrong checksum: this line
    // goes to the CRC counter, the two before it to the VDM and other counters, one each.
    feed("$GPGGA*00");
    ASSERT_EQ(window.lblVDMcount->value() + window.lblOtherCount->value() + window.lblCRCCount->value(), 3u);

    settings_test::runSqliteTool(folder.file("params.db"),
                                 settings_test::allTables() + "INSERT INTO misc (NAME,VALUE) VALUES ('VDM_ONLY',0);");
    // A start time taken before activation would now lag UnixTime() by 5 s and fail the last
    // check.
    advanceSeconds(5);
    window.FormActivate(nullptr);
    EXPECT_FALSE(window.vdmOnly);
    EXPECT_EQ(window.startState, 1);
    EXPECT_EQ(window.lblVDMcount->Caption(), "0");
    EXPECT_EQ(window.lblOtherCount->Caption(), "0");
    EXPECT_EQ(window.lblCRCCount->Caption(), "0");
    EXPECT_EQ(window.lblInBytesCount->Caption(), "0");
    EXPECT_EQ(window.startTime, UnixTime());
}

} // namespace
