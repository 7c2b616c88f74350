/*
 * Sends messages through a forwarder to local UDP receivers and checks which destinations get
 * them. Rows written to the users table become destinations on load(); forward() then applies type
 * mask, area box and rate limit, and keeps a vessel's last position and send times in records that
 * expire. Static data has no position of its own, so it depends on an earlier position report of
 * the same vessel, while forwardOther() sends sentences tied to no vessel. A virtual clock stands
 * still until a test moves it, so intervals of minutes are checked at once; name look-ups are the
 * exception and run in real time.
 */
#include "TestFiles.h"
#include "tests/platform/net/NameServerPeer.h"

#include "core/quaymor.h"
#include "platform/rtl/Clock.h"
#include "tests/support/UdpReceiver.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>

#include <chrono>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

using settings_test::runSqliteTool;
using settings_test::TemporaryFolder;

namespace {

using testing_support::UdpReceiver;

// One row of the users table. The defaults describe an active destination on this machine without
// filter or rate limit; the port has to be filled in.
struct Destination {
    std::string address = "127.0.0.1";
    long long port = 0;
    // Rows with 1 or 3 are loaded. With 3 the stored mask and box apply, with 1 they are ignored.
    int active = 1;
    // 134217727 is 2^27 - 1: bits 0 to 26 set, with bit n - 1 standing for message type n, so
    // types 1 to 27 pass.
    long long flags = 134217727;
    // Seconds that must pass between two reports of the same vessel and kind; 0 means no limit,
    // and loading cuts values above 120.
    int dst = 0;
    // Lower bounds are lat1 and lon1, upper bounds lat2 and lon2. Four zeros mean no box.
    int lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
};

// Type and vessel number are passed to forward() as separate arguments, so this one sentence can
// stand for different vessels. The line end belongs to the bytes expected on arrival.
const std::string position = "!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5C\r\n";

class ForwarderTest : public ::testing::Test {
protected:
    void SetUp() override { runSqliteTool(path, std::string(settings_test::usersTable()) + ";"); }

    // Writes one INSERT per row in the given order, which is also the order of the destinations
    // after loading. The address goes into the SQL unescaped, so it must not contain a quote.
    void addRows(const std::vector<Destination>& rows) {
        std::string sql;
        for (const Destination& row : rows)
            sql += "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2,MSG_FLAGS) VALUES ('" +
                   row.address + "'," + std::to_string(row.port) + "," + std::to_string(row.active) + ",'row'," +
                   std::to_string(row.dst) + "," + std::to_string(row.lat1) + "," + std::to_string(row.lon1) + "," +
                   std::to_string(row.lat2) + "," + std::to_string(row.lon2) + "," + std::to_string(row.flags) +
                   ");\n";
        runSqliteTool(path, sql);
    }
    // Loads the given destinations into the forwarder.
    void load(const std::vector<Destination>& rows) {
        addRows(rows);
        ASSERT_TRUE(forwarder.load());
        // The rows must all be usable and at most twelve; a test with refused or inactive rows
        // calls addRows() and load() itself. A failed ASSERT here leaves this helper but not the
        // test that called it.
        ASSERT_EQ(forwarder.destinationCount(), rows.size());
    }
    Destination to(UdpReceiver& receiver) {
        Destination destination;
        destination.port = receiver.port();
        return destination;
    }
    // The clock counts in milliseconds, so 10 seconds are 10000 ticks.
    void advanceSeconds(int seconds) { clock->advance(static_cast<rtl::Ticks>(seconds) * 1000); }

    // Declared first so that virtual time is in force before the forwarder is built and until
    // after it is destroyed.
    rtl::ScopedVirtualClock clock;
    TemporaryFolder folder;
    std::string path = folder.file("params.db");
    // Built before SetUp() has created the table; the rows are read later, by load(). It needs
    // path, so it has to stay below it.
    Quaymor forwarder{path};
};

} // namespace

TEST_F(ForwarderTest, RateLimitPassesOneReportPerIntervalPerDestination) {
    UdpReceiver every30s, everyReport;
    Destination limited = to(every30s);
    limited.dst = 30;
    load({limited, to(everyReport)});

    std::vector<int> passed;
    // Reports come at 0, 10, 20 and so on up to 80 s. The first passes at 0 s, those at 10 and 20
    // s are held, and the ones at 30 s (report 4) and 60 s (report 7) pass.
    for (int report = 1; report <= 9; ++report) {
        forwarder.forward(1, 211000001, 0, 0, position.c_str());
        // count() gives the datagrams that came in since the last look, so 1 means that this very
        // report went out.
        if (every30s.count() == 1)
            passed.push_back(report);
        EXPECT_EQ(everyReport.count(), 1u) << "report " << report;
        advanceSeconds(10);
    }
    EXPECT_EQ(passed, (std::vector<int>{1, 4, 7}));
}

TEST_F(ForwarderTest, RateLimitIsKeptPerVesselAndKind) {
    UdpReceiver receiver;
    Destination limited = to(receiver);
    limited.dst = 60;
    load({limited});
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    forwarder.forward(3, 211000001, 0, 0, position.c_str()); // same vessel, same kind
    forwarder.forward(1, 211000002, 0, 0, position.c_str()); // another vessel
    // Static data and the two parts of a class B unit's static report: three kinds of their own.
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    forwarder.forward(24, 211000001, 0, 0, "part A\r\n", 0);
    forwarder.forward(24, 211000001, 0, 0, "part B\r\n", 1);
    // A part number of 3 shares the limit of part 1, so this one is held although its text is new.
    forwarder.forward(24, 211000001, 0, 0, "part B as 3\r\n", 3);
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    forwarder.forward(24, 211000001, 0, 0, "part A\r\n", 0);
    // Nine calls, five datagrams. The clock does not move, so the type 3 report, the part numbered
    // 3, the second static message and the second part A are held; the position appears twice
    // because two vessels sent it.
    EXPECT_EQ(receiver.take(),
              (std::vector<std::string>{position, position, "static\r\n", "part A\r\n", "part B\r\n"}));
}

TEST_F(ForwarderTest, MessageTypeMaskSelectsTypes) {
    // 33554431 is 2^25 - 1 and admits types 1 to 25; 1 << 20 admits type 21 alone. Type 33 with
    // mask 1 guards the shift: a shift by 32 that wrapped round would test bit 0 and let it pass,
    // so the range has to be checked first.
    const struct {
        long long flags;
        std::uint32_t type;
        bool forwarded;
    } cases[] = {
        {134217727, 27, true}, {33554431, 27, false}, {33554431, 26, false}, {33554431, 25, true},
        {1 << 20, 21, true},   {1 << 20, 20, false},  {134217727, 0, false}, {0xFFFFFFFFLL, 0, false},
        // Types beyond 27 have no bit of the mask, whatever bits it holds.
        {0xFFFFFFFFLL, 28, false}, {0xFFFFFFFFLL, 32, false}, {134217727, 33, false}, {1, 33, false},
        {134217727, 59, false}, {0xFFFFFFFFLL, 63, false}, {0xFFFFFFFFLL, 27, true},
    };
    for (const auto& c : cases) {
        // A folder and database of its own for each case, so one row with one mask is loaded.
        TemporaryFolder caseFolder;
        runSqliteTool(caseFolder.file("params.db"), std::string(settings_test::usersTable()) + ";");
        UdpReceiver receiver;
        runSqliteTool(caseFolder.file("params.db"),
                      "INSERT INTO users (USERIP,UDPPORT,ACTIVE,MSG_FLAGS,DST) VALUES ('127.0.0.1'," +
                          std::to_string(receiver.port()) + ",3," + std::to_string(c.flags) + ",0);");
        Quaymor station(caseFolder.file("params.db"));
        station.load();
        // Types 5 and 24 are left out of the table, since they would be withheld for want of a
        // position whatever the mask says.
        station.forward(c.type, 211000001, 0, 0, "message\r\n");
        EXPECT_EQ(receiver.count(), c.forwarded ? 1u : 0u) << "mask " << c.flags << " type " << c.type;
    }
}

TEST_F(ForwarderTest, AreaBoxExcludesItsEdges) {
    UdpReceiver boxed;
    Destination destination = to(boxed);
    destination.active = 3;
    destination.lat1 = -100;
    destination.lat2 = 100;
    destination.lon1 = -100;
    destination.lon2 = 100;
    load({destination});

    // The comparison is strict on both sides: 99 and -99 lie inside a box from -100 to 100, while
    // 100 and -100 do not.
    const struct {
        int lat, lon;
        bool inside;
    } cases[] = {{0, 0, true},     {99, -99, true},  {-100, 0, false}, {100, 0, false},
                 {0, -100, false}, {0, 100, false},  {3000000, 0, false}, {0, -6000000, false}};
    for (const auto& c : cases) {
        forwarder.forward(9, 111000001, c.lat, c.lon, "sar\r\n");
        forwarder.forward(1, 211000001, c.lat, c.lon, position.c_str());
        // A search and rescue report and a vessel report are both judged by the box, so inside
        // gives 2. Without a rate limit the repeats are not held, though the clock stands still.
        EXPECT_EQ(boxed.count(), c.inside ? 2u : 0u) << c.lat << "," << c.lon;
    }
}

TEST_F(ForwarderTest, AreaBoxTellsLatitudeFromLongitude) {
    // A box whose latitude and longitude bounds differ: a position with the two swapped, or with
    // only one of them inside, lies outside.
    UdpReceiver boxed;
    Destination destination = to(boxed);
    destination.active = 3;
    // Latitude bounds are positive and longitude bounds negative, so no swapped pair can fit by
    // chance. The cases 1001, -4999 and 1999, -3001 lie one unit inside opposite corners.
    destination.lat1 = 1000;
    destination.lat2 = 2000;
    destination.lon1 = -5000;
    destination.lon2 = -3000;
    load({destination});
    const struct {
        int lat, lon;
        bool inside;
    } cases[] = {{1500, -4000, true},  {-4000, 1500, false}, {1500, 1500, false},
                 {-4000, -4000, false}, {1001, -4999, true},  {1999, -3001, true}};
    for (const auto& c : cases) {
        forwarder.forward(9, 111000001, c.lat, c.lon, "sar\r\n");
        EXPECT_EQ(boxed.count(), c.inside ? 1u : 0u) << c.lat << "," << c.lon;
    }
}

// The limit is measured on wall time, which can jump backwards; a stamp that then lies in the
// future must not silence a vessel until the clock has caught up.
TEST_F(ForwarderTest, RateLimitLetsAReportThroughAfterTheClockWasSetBack) {
    UdpReceiver limited;
    Destination destination = to(limited);
    destination.dst = 30;
    load({destination});
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    EXPECT_EQ(limited.count(), 1u);
    advanceSeconds(10);
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    EXPECT_EQ(limited.count(), 0u); // 10 s < 30 s
    // Set back by 100 s: now - last sent = -90 s, which as an unsigned 32-bit difference is
    // 4294967206 s, not below 30: the report passes and is stamped with the earlier time.
    clock->setWallTime(clock->wallTime() - std::chrono::seconds(100));
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    EXPECT_EQ(limited.count(), 1u);
    // From the new stamp the interval holds again: 29 s later blocked, 30 s later through.
    advanceSeconds(29);
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    EXPECT_EQ(limited.count(), 0u);
    advanceSeconds(1);
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    EXPECT_EQ(limited.count(), 1u);
}

TEST_F(ForwarderTest, BoxWithoutFilterOrAllZeroPassesEverything) {
    UdpReceiver unfiltered, zeroBox;
    Destination withoutFilter = to(unfiltered); // ACTIVE 1: the stored box and mask are ignored
    withoutFilter.lat1 = 10;
    withoutFilter.lat2 = 20;
    withoutFilter.lon1 = 10;
    withoutFilter.lon2 = 20;
    withoutFilter.flags = 0;
    // The filter is on, but a box of zeros must count as no box: with strict edges, no number is
    // both above 0 and below 0, so nothing would pass.
    Destination allZero = to(zeroBox);
    allZero.active = 3;
    load({withoutFilter, allZero});
    // The row stored mask 0 and a bound of 10. Reading back the full mask and 0 shows that loading
    // itself replaces the filter of an ACTIVE 1 row.
    EXPECT_EQ(forwarder.destination(0).MSG_FLAGS, 134217727u);
    EXPECT_EQ(forwarder.destination(0).LAT1, 0);

    // This position is far outside 10 to 20, and type 27 below needs the highest bit of the mask,
    // so a stored filter still in force would stop both.
    forwarder.forward(9, 111000001, -54000000, 108000000, "sar\r\n");
    forwarder.forward(27, 211000001, 0, 0, "long range\r\n");
    EXPECT_EQ(unfiltered.count(), 2u);
    EXPECT_EQ(zeroBox.count(), 2u);
}

TEST_F(ForwarderTest, StaticDataNeedsAKnownPositionInsideTheBox) {
    UdpReceiver open, boxed;
    Destination inBox = to(boxed);
    inBox.active = 3;
    inBox.lat1 = 1000;
    inBox.lat2 = 2000;
    inBox.lon1 = 1000;
    inBox.lon2 = 2000;
    load({to(open), inBox});

    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    forwarder.forward(24, 211000001, 0, 0, "static 24\r\n");
    // Even the destination without a box gets nothing: a known position is a condition of its own,
    // and the zeros passed along with static data do not count as one.
    EXPECT_EQ(open.count(), 0u);
    EXPECT_EQ(boxed.count(), 0u);

    // Type 18 leaves a position record at 1500, 1500, and the static message after it is judged by
    // that record.
    forwarder.forward(18, 211000001, 1500, 1500, "class B\r\n");
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    EXPECT_EQ(open.take(), (std::vector<std::string>{"class B\r\n", "static\r\n"}));
    EXPECT_EQ(boxed.take(), (std::vector<std::string>{"class B\r\n", "static\r\n"}));

    // The box is judged on the vessel's last position.
    forwarder.forward(1, 211000001, 5000, 1500, position.c_str());
    forwarder.forward(24, 211000001, 0, 0, "static 24\r\n");
    // The unboxed destination receives the new position and the static data; for the other,
    // latitude 5000 puts both outside.
    EXPECT_EQ(open.count(), 2u);
    EXPECT_EQ(boxed.count(), 0u);
}

TEST_F(ForwarderTest, SearchAndRescueReportsIgnoreTheRateLimit) {
    UdpReceiver receiver;
    Destination destination = to(receiver);
    destination.dst = 120;
    load({destination});
    for (int i = 0; i < 3; ++i)
        forwarder.forward(9, 111000001, 10, 10, "sar\r\n");
    EXPECT_EQ(receiver.count(), 3u);
    // A type 9 report leaves no record, so there is no send time to hold the second and third
    // against, in spite of the limit of 120 s.
    EXPECT_EQ(forwarder.recordCount(), 0u);
}

TEST_F(ForwarderTest, FilterWithEmptyMaskStillReceivesOtherSentences) {
    UdpReceiver receiver;
    Destination destination = to(receiver);
    destination.active = 3;
    destination.flags = 0;
    load({destination});
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    EXPECT_EQ(receiver.count(), 0u);
    // A sentence sent this way has no message type, so even a mask of 0 can't stop it.
    forwarder.forwardOther("$GPGGA,1*00\r\n");
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{"$GPGGA,1*00\r\n"}));
}

TEST_F(ForwarderTest, OneDatagramPerMessageAndDestinationWithExactBytes) {
    UdpReceiver first, second;
    load({to(first), to(second)});
    // The two parts are handed over as one string and must arrive as one datagram: take() below
    // lists the whole text as a single entry.
    const std::string message = "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n"
                                "!AIVDM,2,2,3,B,1@0000000000000,2*55\r\n";
    forwarder.forward(5, 369190000, 0, 0, message.c_str()); // no position yet: not sent
    forwarder.forward(1, 369190000, 100, 100, position.c_str());
    forwarder.forward(5, 369190000, 0, 0, message.c_str());
    EXPECT_EQ(first.take(), (std::vector<std::string>{position, message}));
    EXPECT_EQ(second.take(), (std::vector<std::string>{position, message}));
    // Every datagram leaves from the one socket of the forwarder.
    EXPECT_EQ(first.lastSenderPort, second.lastSenderPort);
    EXPECT_NE(first.lastSenderPort, 0);

    // The byte counter starts at 1, not 0, and counts a message once per destination reached. The
    // first static message was not sent and adds nothing. reset() takes the counter back to 1 and
    // drops the records but keeps the destinations.
    EXPECT_EQ(forwarder.outputBytes(), 1 + 2 * (position.size() + message.size()));
    forwarder.reset();
    EXPECT_EQ(forwarder.outputBytes(), 1u);
    EXPECT_EQ(forwarder.recordCount(), 0u);
    EXPECT_EQ(forwarder.destinationCount(), 2u);
    // The position record went with the reset.
    forwarder.forward(5, 369190000, 0, 0, message.c_str());
    EXPECT_EQ(first.count(), 0u);
}

TEST_F(ForwarderTest, HostNamesAreResolved) {
    UdpReceiver receiver;
    Destination named = to(receiver);
    named.address = "localhost";
    load({named});
    // Loading starts the look-up of the name, apart from the forwarding; it ends in real time.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    // The limit uses the steady clock because the virtual one would not advance here. If the
    // look-up takes too long, the loop ends and the comparison below fails instead of the test
    // hanging.
    while (!forwarder.udpClient().Resolved("localhost") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    forwarder.forwardOther("$PNAME*00\r\n");
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{"$PNAME*00\r\n"}));
}

TEST_F(ForwarderTest, ADestinationWhoseNameServerNeverAnswersIsSkippedAndReported) {
    nettest::NameServerPeer names;
    names.swallow(true);
    // Has to be set before load(), which already starts the look-up of the destination names.
    forwarder.udpClient().NameServer = names.address();
    UdpReceiver before, after;
    // Copies the port of the first receiver, which is why that port appears in the expected error
    // text.
    Destination silent = to(before);
    silent.address = "silent.test";
    load({to(before), silent, to(after)});
    for (std::uint32_t i = 0; i < 50; ++i)
        forwarder.forward(1, 211000001 + i, 0, 0, position.c_str());
    // Every message reached the two destinations with addresses, none waited for the name.
    EXPECT_EQ(before.count(), 50u);
    EXPECT_EQ(after.count(), 50u);
    // One failure per message for the unresolved destination: 50 messages, 50 failures, while its
    // neighbours on both sides miss none.
    EXPECT_EQ(forwarder.sendFailures(), 50u);
    EXPECT_EQ(forwarder.takeSendError(), "Forwarding to silent.test:" + std::to_string(before.port()) +
                                             " failed: Host not resolved yet: silent.test");
    // The look-up is still under way after 50 skipped sends, so being skipped does not end it.
    EXPECT_TRUE(forwarder.udpClient().Resolving("silent.test"));
}

TEST_F(ForwarderTest, RecordsExpireAfter120SecondsUntouched) {
    UdpReceiver receiver;
    load({to(receiver)});
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    advanceSeconds(120);
    forwarder.forward(1, 211000002, 0, 0, position.c_str());
    EXPECT_EQ(forwarder.recordCount(), 2u); // exactly 120 s stays
    // Finds the position that is exactly 120 s old and makes a static record of its own, so three
    // records exist now. Three datagrams have gone out: two positions and this one.
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    EXPECT_EQ(receiver.count(), 3u);

    advanceSeconds(121);
    forwarder.forward(1, 211000003, 0, 0, position.c_str()); // frees every record older than 120 s
    // The three earlier records are 121 s old or more and go together; the one left belongs to the
    // vessel just heard.
    EXPECT_EQ(forwarder.recordCount(), 1u);
    forwarder.forward(5, 211000001, 0, 0, "static\r\n"); // its position is gone
    EXPECT_EQ(receiver.count(), 1u);
}

TEST_F(ForwarderTest, RecordsExpireOnlyWhenAnotherIsTouched) {
    UdpReceiver receiver;
    load({to(receiver)});
    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    advanceSeconds(1000);
    // Expiry has no timer of its own: after 1000 s the record is still counted, because no message
    // has come in to clear it.
    EXPECT_EQ(forwarder.recordCount(), 1u);
    // Touching the vessel's static record frees its old position record, so the static data
    // finds no position and stays here.
    forwarder.forward(5, 211000001, 0, 0, "static\r\n");
    // The count is 1 again, but for another record: the static one just made has taken the place
    // of the expired position.
    EXPECT_EQ(forwarder.recordCount(), 1u);
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{position}));
}

TEST_F(ForwarderTest, ManyRecordsExpireInTheirTurnAndTheOthersAreStillFound) {
    // Thousands of vessels, the first half heard 60 s before the second: when the first half
    // expires, every vessel of the second still has its position (its static data goes out) and
    // its rate (a second report at once is held), and none of the first half has either.
    UdpReceiver receiver;
    Destination limited = to(receiver);
    limited.dst = 60;
    load({limited});
    constexpr std::uint32_t vessels = 2000;
    // The offsets added below stay under 100000, so the two groups of vessel numbers can't
    // overlap.
    constexpr std::uint32_t early = 211000000, late = 212000000;
    // Sends one message per vessel and returns how many arrived. The offsets are distinct: the
    // largest, 1999 * 37 = 73963, stays below 100000, so the remainder does not fold two vessels
    // together.
    const auto feed = [&](std::uint32_t first, std::uint32_t type, const char* text) {
        std::size_t sent = 0;
        for (std::uint32_t i = 0; i < vessels; ++i) {
            // Spread over the MMSIs so that neighbouring numbers and far ones share the index.
            forwarder.forward(type, first + i * 37 % 100000, 0, 0, text);
            // Emptying the receiver after every hundred messages keeps its socket buffer from
            // filling up, when datagrams would be dropped and the count would come out short.
            if (i % 100 == 99)
                sent += receiver.count();
        }
        return sent + receiver.count();
    };
    EXPECT_EQ(feed(early, 1, position.c_str()), vessels);
    advanceSeconds(60);
    EXPECT_EQ(feed(late, 1, position.c_str()), vessels);
    // The early group is now 121 s old and the late one 61 s, so the single report below expires
    // the first and leaves the second.
    advanceSeconds(61);
    forwarder.forward(1, 219000000, 0, 0, position.c_str());
    EXPECT_EQ(receiver.count(), 1u);
    // The 2000 late vessels plus the one just heard.
    EXPECT_EQ(forwarder.recordCount(), vessels + 1);
    EXPECT_EQ(feed(late, 5, "static\r\n"), vessels);
    EXPECT_EQ(feed(early, 5, "static\r\n"), 0u);
    EXPECT_EQ(feed(late, 1, position.c_str()), vessels); // 61 s since the last one
    EXPECT_EQ(feed(late, 1, position.c_str()), 0u);
}

TEST_F(ForwarderTest, LoadsOnlyActiveRowsAndAtMostTwelve) {
    std::vector<Destination> rows;
    // Values of ACTIVE that must not load. The third is odd like 1 and 3, so testing the lowest
    // bit alone would let it in.
    for (int active : {0, 2, 5}) {
        Destination inactive;
        inactive.port = 9000 + active;
        inactive.active = active;
        rows.push_back(inactive);
    }
    for (int i = 0; i < 14; ++i) {
        Destination row;
        row.port = 10000 + i;
        row.active = i % 2 == 0 ? 1 : 3;
        rows.push_back(row);
    }
    // The three inactive rows come first, so rows[3] is the first active one (port 10000) and
    // rows[4] the second.
    rows[3].dst = 500;     // above the record lifetime: cut to 120
    rows[4].port = 70000;  // not a port: refused, not wrapped to 4464
    addRows(rows);
    ASSERT_TRUE(forwarder.load());
    // 13 usable active rows: the first 12 are held, the 13th is left out.
    ASSERT_EQ(forwarder.destinationCount(), 12u);
    EXPECT_EQ(forwarder.destination(0).UDPPORT, 10000);
    EXPECT_EQ(forwarder.destination(0).DST, 120u);
    // The refused row takes up no place: index 1 holds port 10002 and index 11 holds 10012.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(forwarder.destination(i).UDPPORT, 10001 + i);
    // The numbers count active rows from 1, refused ones included and inactive ones not: the bad
    // port is number 2 and port 10013 is number 14.
    EXPECT_EQ(forwarder.loadReport(),
              (std::vector<std::string>{
                  "Destination 2 (127.0.0.1:70000) not used: UDPPORT '70000' is not a whole number from 1 to 65535",
                  "Destination 14 (127.0.0.1:10013) left out: only 12 destinations are forwarded to"}));

    // A new load replaces the destinations.
    runSqliteTool(path, "DELETE FROM users WHERE UDPPORT <> 10005;");
    forwarder.load();
    ASSERT_EQ(forwarder.destinationCount(), 1u);
    EXPECT_EQ(forwarder.destination(0).UDPPORT, 10005);
    // The report belongs to the latest load, so the two earlier complaints are gone.
    EXPECT_TRUE(forwarder.loadReport().empty());
}

TEST_F(ForwarderTest, UnreadableDatabaseLeavesNoDestinations) {
    Quaymor lost(folder.file("absent/params.db"));
    // load() returns true even though the file can't be opened; the missing destinations show in
    // destinationCount().
    EXPECT_TRUE(lost.load());
    EXPECT_EQ(lost.destinationCount(), 0u);
    lost.forward(1, 211000001, 0, 0, position.c_str());
    lost.forwardOther("$X*00\r\n");
    // Without destinations a position report leaves no record, and the byte counter stays at its
    // starting value of 1.
    EXPECT_EQ(lost.recordCount(), 0u);
    EXPECT_EQ(lost.outputBytes(), 1u);
}

TEST_F(ForwarderTest, FailingDestinationDoesNotStopTheOthers) {
    UdpReceiver before, after;
    Destination unreachable; // broadcast without permission: the system refuses the send
    unreachable.address = "255.255.255.255";
    unreachable.port = 9;
    Destination unresolvable;
    unresolvable.address = "";
    unresolvable.port = 9;
    // The two failing destinations stand between the working ones, so the last receiver shows that
    // the loop carries on after a failure.
    load({to(before), unreachable, unresolvable, to(after)});

    forwarder.forward(1, 211000001, 0, 0, position.c_str());
    forwarder.forwardOther("$GPZDA*00\r\n");
    EXPECT_EQ(before.count(), 2u);
    EXPECT_EQ(after.count(), 2u);
    EXPECT_EQ(forwarder.outputBytes(), 1 + 2 * (position.size() + std::string("$GPZDA*00\r\n").size()));
    // Two messages times two failing destinations. The bytes counted above include just the sends
    // that succeeded.
    EXPECT_EQ(forwarder.sendFailures(), 4u);

    const std::string error = forwarder.takeSendError();
    // rfind() with position 0 tests whether the text starts with the prefix. Both destinations
    // failed, and the one later in the list left its text.
    EXPECT_EQ(error.rfind("Forwarding to :9 failed: ", 0), 0u) << error;
    // Taking the error clears it, so it is handed out once; the next failing send sets it anew.
    EXPECT_EQ(forwarder.takeSendError(), "");
    forwarder.forwardOther("$GPZDA*00\r\n");
    EXPECT_EQ(forwarder.takeSendError().rfind("Forwarding to :9 failed: ", 0), 0u);

    // A second forwarder that loads the broadcast row alone, so that its error text is not
    // replaced by that of the other failing destination.
    Quaymor single(path);
    runSqliteTool(path, "DELETE FROM users WHERE USERIP <> '255.255.255.255';");
    single.load();
    single.forwardOther("$GPZDA*00\r\n");
    EXPECT_EQ(single.takeSendError(), "Forwarding to 255.255.255.255:9 failed: Socket Error # 13 Permission denied.");
}
