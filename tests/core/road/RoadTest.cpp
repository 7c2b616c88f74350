// The road of one line through the main window: counters, duplicates, channel C, forwarding,
// the monitor, the statistics texts and Clear statistics.

#include "Station.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace road_test;

namespace {

// Adds readings of the per-type labels to the station fixture, so that a test can check both that
// one type was counted and that no other was.
class RoadTest : public StationTest {
protected:
    // The labels are indexed from 0 while message types start at 1: type 5 is read from lblM[4].
    // The type must be at least 1, as 0 would wrap round to a huge index.
    std::uint64_t typeCount(int type) const { return window.lblM[static_cast<std::size_t>(type - 1)]->value(); }
    // The values are unsigned, so a total of 0 means that no label moved, without looking at them
    // one by one.
    std::uint64_t typeCountTotal() const {
        std::uint64_t total = 0;
        for (const TCounterLabel* counter : window.lblM)
            total += counter->value();
        return total;
    }
};

TEST_F(RoadTest, BadChecksumCountsACrcErrorAndNothingElse) {
    std::string line = single(positionReport(211000001));
    // Replaces the last checksum digit by one that differs from it whatever it was: a 0 becomes 1,
    // anything else becomes 0.
    line.back() = line.back() == '0' ? '1' : '0';
    feed(line);
    EXPECT_EQ(window.lblCRCCount->value(), 1u);
    // The checksum is judged before the bytes are counted, so a rejected line adds nothing to the
    // total.
    EXPECT_EQ(window.inputByteTotal, 0u);
    EXPECT_EQ(window.lblInBytesCount->Caption(), "0");
    EXPECT_EQ(window.lblVDMcount->value() + window.lblOtherCount->value() + window.lblDup->value(), 0u);
}

TEST_F(RoadTest, TwoFragmentMessageCountsOnItsLastFragmentAndShowsBothLines) {
    window.dumpCollapsed = false;
    const std::vector<std::string> lines = fragments(staticVoyage(211000001), 2, "3", "B");
    feed(lines[0]);
    // Bytes count as soon as a fragment arrives, with 2 more for its CR LF; all other counters and
    // the monitor wait until the message is complete.
    EXPECT_EQ(window.inputByteTotal, lines[0].size() + 2);
    EXPECT_EQ(window.lblVDMcount->value() + window.lblChannelBCount->value() + typeCountTotal(), 0u);
    EXPECT_EQ(window.memoNMEA->Text(), "");

    feed(lines[1]);
    EXPECT_EQ(window.inputByteTotal, lines[0].size() + lines[1].size() + 4);
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblChannelBCount->value(), 1u);
    EXPECT_EQ(typeCount(5), 1u);
    EXPECT_EQ(window.memoNMEA->Text(), lines[0] + "\r\n" + lines[1] + "\r\n");
    EXPECT_EQ(window.messageText, "");
}

TEST_F(RoadTest, RepeatCountsAsDuplicateUpToTenWholeSecondsAfterTheFirstSighting) {
    // The filter compares whole seconds, not milliseconds. A pair at 100 and 10900 ms falls in
    // seconds 0 and 10, a difference of 10 and so a duplicate; a pair at 0 and 11000 ms differs by
    // 11 and is new.
    const struct {
        int firstAtMs;  // of the first copy, within the test's own stretch of time
        int repeatAtMs; // of the repeat
        bool duplicate;
    } cases[] = {
        {0, 0, true},        {0, 1000, true},     {0, 10000, true},  {0, 10999, true},
        {0, 11000, false},   {900, 11000, false}, // 10.1 s apart, but 11 whole seconds
        {100, 10900, true},  {0, 60000, false},
    };
    std::uint32_t mmsi = 211000100;
    for (const auto& c : cases) {
        // A new MMSI for each case, so that no sentence left in the filter by an earlier case can
        // match.
        const std::string line = single(positionReport(++mmsi));
        // Every case starts on a whole second of its own, well after the previous one.
        advanceSeconds(100);
        clock->advance(static_cast<rtl::Ticks>(c.firstAtMs));
        feed(line);
        // For the case 900 and 11000 this advances 10100 ms, from within second 0 to the start of
        // second 11.
        clock->advance(static_cast<rtl::Ticks>(c.repeatAtMs - c.firstAtMs));
        // The counters run on through all the cases, so the effect of the repeat is read as a
        // difference.
        const std::uint64_t duplicatesBefore = window.lblDup->value();
        const std::uint64_t newBefore = window.lblVDMcount->value();
        feed(line);
        EXPECT_EQ(window.lblDup->value() - duplicatesBefore, c.duplicate ? 1u : 0u)
            << "first at " << c.firstAtMs << " ms, repeat at " << c.repeatAtMs << " ms";
        EXPECT_EQ(window.lblVDMcount->value() - newBefore, c.duplicate ? 0u : 1u);
        // Fills up the second in progress, so that the next case starts on a whole one: after a
        // repeat at 10999 ms it adds 1 ms, after one at 11000 ms a full 1000.
        clock->advance(static_cast<rtl::Ticks>(1000 - c.repeatAtMs % 1000));
    }
}

TEST_F(RoadTest, RepeatEveryFiveSecondsIsNewAgainOnceItsFirstSightingIsOlderThanTenSeconds) {
    const std::string line = single(positionReport(211000001));
    std::string seen;
    // Eight copies, at 0 to 35 s. Those at 5 and 10 are at most 10 s after the sighting at 0; the
    // one at 15 is past it and becomes the sighting that 20 and 25 are measured against. If a
    // repeat renewed the entry, all copies after the first would be duplicates, being just 5 s
    // apart.
    for (int second = 0; second <= 35; second += 5) {
        const std::uint64_t before = window.lblVDMcount->value();
        feed(line);
        // The VDM counter moves for a new message and stands still for a duplicate, which tells
        // the two apart.
        seen += window.lblVDMcount->value() > before ? 'N' : 'D';
        advanceSeconds(5);
    }
    // New at 0, 15 and 30: a repeat does not extend the window of the first sighting.
    EXPECT_EQ(seen, "NDDNDDND");
    EXPECT_EQ(window.lblDup->value(), 5u);
}

TEST_F(RoadTest, RepeatAfterTheClockWasSetBackIsNew) {
    const std::string first = single(positionReport(211000001));
    const std::string second = single(positionReport(211000002));
    feed(first);
    advanceSeconds(2);
    // Set back by 5 s: now - first sighting = -3 s, which as an unsigned difference is
    // 4294967293 s, more than 10: the entry goes, and the repeat counts as new.
    clock->setWallTime(clock->wallTime() - std::chrono::seconds(5));
    feed(first);
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
    EXPECT_EQ(window.lblDup->value(), 0u);
    // On the clock as it now stands, repeats are duplicates again within 10 whole seconds.
    feed(second);
    // Exactly 10 s after both sentences were last taken as new, the greatest age that still makes
    // a repeat a duplicate.
    advanceSeconds(10);
    feed(second);
    feed(first);
    // The three are the first sentence before the clock was set back, the same one after it, and
    // the second sentence once.
    EXPECT_EQ(window.lblVDMcount->value(), 3u);
    EXPECT_EQ(window.lblDup->value(), 2u);
}

TEST_F(RoadTest, SameMessageOnTheOtherChannelIsADuplicate) {
    const std::string bits = positionReport(211000001);
    feed(single(bits, "A"));
    // The channel letter has no part in the filter's key. The repeat is stopped before the channel
    // counters, so B stays at 0 although a sentence arrived on it.
    feed(single(bits, "B"));
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblDup->value(), 1u);
    EXPECT_EQ(window.lblChannelACount->value(), 1u);
    EXPECT_EQ(window.lblChannelBCount->value(), 0u);
}

TEST_F(RoadTest, ChannelCMessageWithChannelCSetMovesOnlyTheVdmAndChannelCCounters) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    window.dumpCollapsed = false;
    // A value other than 0, to show whether the message touched it: one that goes the whole road
    // sets it back to 0, as the second half of the test checks.
    window.watchdogTicks = 7;
    window.channelC = true;
    feed(single(positionReport(211000001), "C"));

    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblChannelCCount->value(), 1u);
    EXPECT_EQ(window.lblChannelACount->value() + window.lblChannelBCount->value(), 0u);
    EXPECT_EQ(typeCountTotal(), 0u);
    EXPECT_EQ(window.vessels.count(), 0u);
    EXPECT_EQ(window.watchdogTicks, 7u);
    EXPECT_EQ(window.memoNMEA->Text(), "");
    EXPECT_TRUE(receiver.take().empty());
    EXPECT_EQ(window.messageText, "");

    // Without the switch a channel-C message goes the whole road.
    window.channelC = false;
    // Another MMSI than before, so that the duplicate filter cannot decide the outcome of this
    // half.
    const std::string line = single(positionReport(211000002), "C");
    feed(line);
    EXPECT_EQ(window.lblChannelCCount->value(), 2u);
    EXPECT_EQ(typeCount(1), 1u);
    EXPECT_EQ(window.vessels.count(), 1u);
    EXPECT_EQ(window.watchdogTicks, 0u);
    EXPECT_EQ(receiver.take(), std::vector<std::string>{line + "\r\n"});
}

TEST_F(RoadTest, InputByteTotalIsShownInBytesKilobytesMegabytesOrGigabytes) {
    // The unit is chosen from the exact total, before rounding: 1048575 is still below 1024 *
    // 1024, so it is shown in K, and 1023.999 rounds to 1024.00.
    const struct {
        std::uint32_t total;
        const char* caption;
    } cases[] = {
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.00 K"},
        {1536, "1.50 K"},
        {1048575, "1024.00 K"},
        {1048576, "1.00 M"},
        {1073741823, "1024.00 M"},
        {1073741824, "1.00 G"},
    };
    for (const auto& c : cases) {
        // addInputBytes adds to the running total, so each case has to start from 0.
        window.btnClearStatisticsClick(nullptr);
        // The test calls addInputBytes directly instead of through the road, so it takes the
        // station mutex itself. The lock ends with the loop's body, before the next clearing.
        std::lock_guard lock(window.stationMutex);
        window.addInputBytes(*window.lblInBytesCount, c.total);
        EXPECT_EQ(window.lblInBytesCount->Caption(), c.caption) << c.total;
    }
    // The total is 64 bits wide: it goes on past 4 G.
    window.btnClearStatisticsClick(nullptr);
    std::lock_guard lock(window.stationMutex);
    for (int i = 0; i < 5; ++i)
        window.addInputBytes(*window.lblInBytesCount, 1073741824);
    // 5 * 2^30 is 5368709120. A total of 32 bits would have wrapped round to 1073741824 and read
    // 1.00 G.
    EXPECT_EQ(window.inputByteTotal, 5ull << 30);
    EXPECT_EQ(window.lblInBytesCount->Caption(), "5.00 G");
}

TEST_F(RoadTest, InputBandwidthIsTheAverageSinceClearStatistics) {
    const std::string line = single(positionReport(211000001));
    feed(line); // in the second of the clearing: no bandwidth yet
    EXPECT_EQ(window.lblBandwidth->Caption(), "0");
    advanceSeconds(3);
    const std::string other = aistest::withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", '$');
    feed(other);
    // The division by 3 below is in integers and drops the fraction: 200 bytes in 3 s would be 66
    // per second and read 0.064, where an exact division would give 0.065.
    const std::uint64_t total = line.size() + 2 + other.size() + 2;
    char expected[32];
    // Whole bytes per second first, then kilobytes.
    std::snprintf(expected, sizeof expected, "%.3f", static_cast<double>(total / 3) / 1024);
    EXPECT_EQ(window.lblBandwidth->Caption(), expected);
}

TEST_F(RoadTest, TypeWithoutLabelIsNamedInTheMonitorEvenWhileItIsHidden) {
    // Collapsed, the monitor takes none of the received sentences, so whatever text it holds comes
    // from naming the types.
    window.dumpCollapsed = true;
    feed(single(messageOfType(0, 211000001)));
    feed(single(messageOfType(40, 211000002)));
    EXPECT_EQ(window.memoNMEA->Text(), "MSG0\r\nMSG40\r\n");
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
    EXPECT_EQ(typeCountTotal(), 0u);
}

TEST_F(RoadTest, EveryLabelledTypeCountsOnItsOwnLabel) {
    for (int type = 1; type <= 27; ++type)
        feed(single(messageOfType(type, 211000000 + static_cast<std::uint32_t>(type))));
    // Checked after all 27 messages have gone in, so that a message counted on another type's
    // label shows up as a 2 there and a 0 on its own.
    for (int type = 1; type <= 27; ++type)
        EXPECT_EQ(typeCount(type), 1u) << "type " << type;
    EXPECT_EQ(window.lblVDMcount->value(), 27u);
    EXPECT_EQ(window.lblChannelACount->value(), 27u);
}

TEST_F(RoadTest, MaximumDistanceGrowsOnlyWithPositionReports) {
    window.stationPositionKnown = true;
    window.stationLatitude = 0;
    window.stationLongitude = 0;
    char expected[32];
    // AIS positions are in 1/10000 minute, so 600000 is 60 minutes, or one degree.
    const double far = greatCircleDistance(0, 0, 600000, 0); // one degree north: about 59.9 nm
    std::snprintf(expected, sizeof expected, "%.2f nm", far);

    feed(single(positionReport(211000001, 600000, 0)));
    EXPECT_EQ(window.lblMaxDistance->Caption(), expected);
    // A static report carries no position, so the maximum has to stay as it is even though the
    // vessel is one already heard.
    feed(fragments(staticVoyage(211000001), 2, "1"));
    EXPECT_EQ(window.lblMaxDistance->Caption(), expected);
    // Half a degree away, nearer than the first report: the maximum must not fall to the latest
    // distance.
    feed(single(positionReport(211000002, 300000, 0, 3)));
    EXPECT_EQ(window.lblMaxDistance->Caption(), expected);
    EXPECT_DOUBLE_EQ(window.maxDistance, far);

    // Without a station position the caption keeps its text from Clear statistics.
    window.btnClearStatisticsClick(nullptr);
    window.stationPositionKnown = false;
    // As far out as the first report, which would have set a new maximum if the station's position
    // were known.
    feed(single(positionReport(211000003, 600000, 0)));
    EXPECT_EQ(window.lblMaxDistance->Caption(), "? nm");
}

TEST_F(RoadTest, RatioAndOutputBandwidthFollowTheForwarder) {
    // No destinations: both keep the texts of Clear statistics.
    feed(single(positionReport(211000001)));
    EXPECT_EQ(window.lblDSratio->Caption(), "1.00");
    EXPECT_EQ(window.lblOutputBandwidth->Caption(), "0");

    UdpReceiver receiver;
    forwardTo({&receiver});
    // Starts the totals and the time again with a destination in place: the input at 0 and the
    // output at 1, which keeps the ratio's divisor from being 0.
    window.btnClearStatisticsClick(nullptr);
    advanceSeconds(2);
    // Static data of a vessel without a known position is not sent: the output total stays 1,
    // so the ratio is the input total.
    const std::vector<std::string> voyage = fragments(staticVoyage(211000009), 2, "2");
    feed(voyage);
    const std::uint64_t firstTotal = voyage[0].size() + voyage[1].size() + 4;
    EXPECT_TRUE(receiver.take().empty());
    EXPECT_EQ(window.lblDSratio->Caption(), Format("%.02f", {static_cast<double>(firstTotal)}));

    // A position for the same vessel, which may be sent. The single datagram taken next shows that
    // the static report held back earlier does not follow it out.
    const std::string line = single(positionReport(211000009));
    feed(line);
    ASSERT_EQ(receiver.take().size(), 1u);
    const double in = static_cast<double>(firstTotal + line.size() + 2);
    // The 1 is the output total's starting value. With a line of 47 characters the total would be
    // 1 + 47 + 2 = 50, and over 2 s the bandwidth 50 / 2 / 1024, shown as 0.024.
    const double out = 1.0 + static_cast<double>(line.size() + 2);
    char ratio[32], bandwidth[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", in / out);
    std::snprintf(bandwidth, sizeof bandwidth, "%.3f", out / 2 / 1024);
    EXPECT_EQ(window.lblDSratio->Caption(), ratio);
    EXPECT_EQ(window.lblOutputBandwidth->Caption(), bandwidth);
}

TEST_F(RoadTest, OtherSentenceIsForwardedOnlyWithoutVdmOnly) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    window.dumpCollapsed = false;
    const std::string gga = aistest::withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", '$');

    // The switch decides about forwarding alone: the sentence is still counted, added to the bytes
    // and shown in the monitor.
    window.vdmOnly = true;
    feed(gga);
    EXPECT_EQ(window.lblOtherCount->value(), 1u);
    EXPECT_EQ(window.inputByteTotal, gga.size() + 2);
    EXPECT_EQ(window.memoNMEA->Text(), gga + "\r\n");
    EXPECT_TRUE(receiver.take().empty());

    window.vdmOnly = false;
    // The same sentence within the same second is counted and sent again, so the duplicate filter
    // does not apply to sentences of this kind.
    feed(gga);
    EXPECT_EQ(window.lblOtherCount->value(), 2u);
    EXPECT_EQ(receiver.take(), std::vector<std::string>{gga + "\r\n"});
}

TEST_F(RoadTest, UnfinishedFragmentDoesNotGoOutWithTheNextMessage) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    window.dumpCollapsed = false;
    const std::vector<std::string> lost = fragments(staticVoyage(211000001), 2, "4");
    const std::string next = single(positionReport(211000002));
    // The parser keeps this fragment for its missing partner; neither the monitor nor the receiver
    // gets it yet.
    feed(lost[0]);
    feed(next);
    EXPECT_EQ(receiver.take(), std::vector<std::string>{next + "\r\n"});
    EXPECT_EQ(window.memoNMEA->Text(), next + "\r\n");
    // Its second fragment, coming after all, completes it apart from the message between them.
    feed(lost[1]);
    EXPECT_EQ(window.lblM[4]->value(), 1u);
    EXPECT_EQ(window.memoNMEA->Text(), next + "\r\n" + lost[0] + "\r\n" + lost[1] + "\r\n");
    EXPECT_EQ(window.messageText, "");
    // The 6 is a CR LF for each of three lines. The first fragment was counted on its arrival and
    // is not counted again on completion.
    EXPECT_EQ(window.inputByteTotal, lost[0].size() + next.size() + lost[1].size() + 6);
}

// A platform clock whose wall time fails when asked for the n-th time after arming: an error
// raised in the middle of the road.
class FailingClock final : public rtl::Clock {
public:
    rtl::Ticks ticks() const override { return inner_.ticks(); }
    std::chrono::system_clock::time_point wallTime() const override {
        // At 0 the clock is unarmed, and the first condition keeps the count from going below
        // that. Armed with 2, the first call leaves 1 and passes, the second reaches 0 and throws,
        // and later calls pass again without a reset.
        if (callsBeforeFailure_ > 0 && --callsBeforeFailure_ == 0)
            throw std::runtime_error("wall clock failed");
        return inner_.wallTime();
    }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, rtl::Ticks deadline,
                   const std::function<bool()>& ready) override {
        return inner_.waitUntil(lock, condition, deadline, ready);
    }
    void failOnCall(int call) { callsBeforeFailure_ = call; }

private:
    // Separate from the fixture's clock and not advanced by the test that uses it, so its time
    // stands still there.
    rtl::VirtualClock inner_;
    // Mutable because wallTime() is const in the interface and still has to count its calls.
    mutable int callsBeforeFailure_ = 0;
};

TEST_F(RoadTest, ErrorInsideTheRoadLeavesNoHalfMessageBehind) {
    FailingClock failing;
    rtl::Clock::install(&failing);
    const std::vector<std::string> broken = fragments(staticVoyage(211000001), 2, "5");
    // Fed before the clock is armed, so that the calls made for this fragment do not use up the
    // count.
    feed(broken[0]);
    // The last fragment completes the message; its second look at the clock (the duplicate
    // filter's) fails.
    failing.failOnCall(2);
    EXPECT_THROW(feed(broken[1]), std::runtime_error);
    // The error must release the fragments as well as the gathered text; anything left over could
    // be mixed into a later message.
    EXPECT_EQ(window.parser->heldFragments(), 0);
    EXPECT_EQ(window.messageText, "");
    // What was counted before the error stays counted.
    EXPECT_EQ(window.inputByteTotal, broken[0].size() + broken[1].size() + 4);
    // The failure comes from the filter, which has to answer before a message counts as new. The
    // bytes are added earlier and therefore stay.
    EXPECT_EQ(window.lblVDMcount->value(), 0u);

    const std::vector<std::string> next = fragments(staticVoyage(211000002), 2, "6");
    window.dumpCollapsed = false;
    feed(next);
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    // Exactly the two new lines: nothing of the broken message has come through with them.
    EXPECT_EQ(window.memoNMEA->Text(), next[0] + "\r\n" + next[1] + "\r\n");
    // The fixture's clock has to be back in place before the local one installed above is
    // destroyed at the end of the test.
    rtl::Clock::install(&*clock);
}

TEST_F(RoadTest, ClearStatisticsResetsCountersAndTextsButKeepsVesselsAndDuplicateFilter) {
    window.dumpCollapsed = false;
    window.stationPositionKnown = true;
    const std::string line = single(positionReport(211000001, 600000, 0));
    feed(line);
    std::string bad = line;
    bad.back() = bad.back() == '0' ? '1' : '0';
    feed(bad);
    feed(aistest::withChecksum("GPRMC,,V,,,,,,,,,,N", '$'));
    // Time passes so that the old start time differs from the current one, yet the repeat still
    // falls within the filter's 10 s.
    advanceSeconds(2);
    feed(line);
    ASSERT_EQ(window.lblDup->value(), 1u);

    window.btnClearStatisticsClick(nullptr);
    for (const TCounterLabel* counter : {window.lblVDMcount, window.lblOtherCount, window.lblCRCCount,
                                         window.lblDup, window.lblChannelACount, window.lblChannelBCount,
                                         window.lblChannelCCount})
        EXPECT_EQ(counter->caption(), "0");
    EXPECT_EQ(typeCountTotal(), 0u);
    EXPECT_EQ(window.lblInBytesCount->Caption(), "0");
    EXPECT_EQ(window.lblBandwidth->Caption(), "0");
    EXPECT_EQ(window.lblOutputBandwidth->Caption(), "0");
    EXPECT_EQ(window.lblDSratio->Caption(), "1.00");
    EXPECT_EQ(window.lblMaxDistance->Caption(), "? nm");
    EXPECT_EQ(window.memoNMEA->Text(), "");
    EXPECT_EQ(window.inputByteTotal, 0u);
    EXPECT_EQ(window.maxDistance, 0.0);
    // The output total goes back to 1, not 0, since the ratio divides by it.
    EXPECT_EQ(window.forwarder->outputBytes(), 1u);
    EXPECT_EQ(window.startTime, UnixTime());

    EXPECT_EQ(window.vessels.count(), 1u);
    EXPECT_EQ(window.lblSnapshot->Caption(), "1");
    // Still 2 s after the first sighting. The duplicate counter was cleared, so a 1 now means that
    // the filter recognised the line; an emptied filter would have left it at 0.
    feed(line);
    EXPECT_EQ(window.lblDup->value(), 1u) << "the duplicate filter outlives Clear statistics";
}

TEST_F(RoadTest, NewMessagesKeepTheVesselListAndItsCount) {
    feed(single(positionReport(211000001)));
    feed(single(positionReport(211000002)));
    EXPECT_EQ(window.lblSnapshot->Caption(), "2");
    // Static data of a vessel not heard yet changes nothing.
    feed(fragments(staticVoyage(211000003), 2, "7"));
    EXPECT_EQ(window.lblSnapshot->Caption(), "2");
    feed(fragments(staticVoyage(211000002), 2, "8"));
    {
        // The lock covers the use of the returned iterators and ends with the block, before the
        // road runs again.
        std::lock_guard lock(window.stationMutex);
        const auto vessel = window.findVessel(211000002);
        ASSERT_NE(vessel, window.vessels.vessels().end());
        EXPECT_STREQ(vessel->name, "SHIP");
        EXPECT_EQ(window.findVessel(211000003), window.vessels.vessels().end());
    }
    window.vesselExpiry = 60;
    advanceSeconds(30);
    // Renews the first vessel at 30 s. At the purge, 61 s after the start, it was last heard 31 s
    // ago and stays, while the second, silent for 61 s, is past the expiry of 60 and goes.
    feed(single(positionReport(211000001, 3000001)));
    advanceSeconds(31);
    window.purgeVessels();
    EXPECT_EQ(window.vessels.count(), 1u);
    std::lock_guard lock(window.stationMutex);
    EXPECT_NE(window.findVessel(211000001), window.vessels.vessels().end());
}

TEST_F(RoadTest, DuplicateFilterIsBuiltOnceAndFreedWhenTheUnitShutsDown) {
    const std::string line = single(positionReport(211000001));
    feed(line);
    // Start-ups and shutdowns are counted. With one start-up already in force, this makes two; the
    // first Finalize leaves one and the filter with its entries, and the second leaves none and
    // frees it.
    Main::Initialize(); // a second start-up builds nothing again
    feed(line);
    EXPECT_EQ(window.lblDup->value(), 1u);
    Main::Finalize();   // balances the second start-up only
    feed(line);
    EXPECT_EQ(window.lblDup->value(), 2u);
    Main::Finalize();
    // Builds a new, empty filter. No time has passed, so the old one would have called the next
    // copy a duplicate; here it is new. This also leaves the unit started once, as the test found
    // it.
    Main::Initialize();
    feed(line);
    EXPECT_EQ(window.lblDup->value(), 2u);
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
}

} // namespace
