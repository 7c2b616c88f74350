/*
 * Checks the vessel list from the outside: helpers pack AIS messages bit by bit, the fixture sends
 * them as sentences through a real parser, and the decoded result updates the list whose records
 * are then compared. Time comes from a virtual clock, so last-seen stamps and purge ages are exact
 * to the second. Each message must be decoded before the list is updated, and the parser reset
 * only afterwards. The last tests need no messages: they call the distance and bearing functions
 * directly and read the name tables.
 */
#include "core/vessels.h"

#include "platform/rtl/Clock.h"
#include "tests/core/aisparser/AisSentenceWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

namespace {

using aistest::header;
using aistest::MessageBits;
using aistest::toSentences;

struct Kinematics {
    std::int32_t latitude = 600000;
    std::int32_t longitude = 0;
    int status = 7;
    // Negative on purpose: in eight bits it is 0xEC, which reads as 236 if the sign is lost on the
    // way.
    int rateOfTurn = -20;
    int speed = 105;
    int course = 900;
    int heading = 91;
};

// Serves types 1, 2 and 3, which share one layout. The fields add up to 130 bits, 168 with the
// 38-bit header of type, repeat indicator and MMSI. The order and width of each put must match the
// decoder, since nothing in the bits marks where a field begins.
MessageBits kinematicsReport(int type, std::uint32_t mmsi, const Kinematics& k)
{
    MessageBits m = header(type, mmsi);
    m.put(static_cast<std::uint64_t>(k.status), 4)
        .putSigned(k.rateOfTurn, 8)
        .put(static_cast<std::uint64_t>(k.speed), 10)
        .put(1, 1)
        .putSigned(k.longitude, 28)
        .putSigned(k.latitude, 27)
        .put(static_cast<std::uint64_t>(k.course), 12)
        .put(static_cast<std::uint64_t>(k.heading), 9)
        .put(0, 6 + 25);
    return m;
}

MessageBits classB(std::uint32_t mmsi, const Kinematics& k)
{
    MessageBits m = header(18, mmsi);
    // These eight bits lie where a class A report has its status and the start of its rate of
    // turn. A pattern other than zero makes it visible if a decoder takes them for those fields.
    m.put(0xAA, 8)
        .put(static_cast<std::uint64_t>(k.speed), 10)
        .put(0, 1)
        .putSigned(k.longitude, 28)
        .putSigned(k.latitude, 27)
        .put(static_cast<std::uint64_t>(k.course), 12)
        .put(static_cast<std::uint64_t>(k.heading), 9)
        .put(0, 35);
    return m;
}

// Comes to 312 bits with the header. That is over the 300-bit limit in hear(), so this message
// travels as two sentences and also exercises the assembly.
MessageBits classBExtended(std::uint32_t mmsi, const Kinematics& k, const std::string& name)
{
    MessageBits m = header(19, mmsi);
    m.put(0, 8)
        .put(static_cast<std::uint64_t>(k.speed), 10)
        .put(1, 1)
        .putSigned(k.longitude, 28)
        .putSigned(k.latitude, 27)
        .put(static_cast<std::uint64_t>(k.course), 12)
        .put(static_cast<std::uint64_t>(k.heading), 9)
        .put(0, 6 + 4)
        .putText(name, 20)
        .put(36, 8)
        .put(12, 9)
        .put(3, 9)
        .put(2, 6)
        .put(2, 6)
        .put(0, 4 + 1 + 1 + 5);
    return m;
}

// Comes to 424 bits with the header, or 71 characters, which hear() splits into 40 and 31. The
// four dimensions all differ, so that a mix-up between bow, stern, port and starboard shows in the
// results.
MessageBits namedStaticVoyage(std::uint32_t mmsi, const std::string& name)
{
    MessageBits m = header(5, mmsi);
    m.put(0, 2)
        .put(9000001, 30)
        .putText("ABCD", 7)
        .putText(name, 20)
        .put(70, 8)
        .put(100, 9)
        .put(50, 9)
        .put(8, 6)
        .put(9, 6)
        .put(1, 4)
        .put(0x12345, 20)
        .put(77, 8)
        .putText("ROTTERDAM", 20)
        .put(0, 2);
    return m;
}

MessageBits staticReportA(std::uint32_t mmsi, const std::string& name)
{
    MessageBits m = header(24, mmsi);
    // Part number 0 marks part A, which carries nothing but the name.
    m.put(0, 2).putText(name, 20);
    return m;
}

MessageBits staticReportB(std::uint32_t mmsi, int part)
{
    MessageBits m = header(24, mmsi);
    // The vendor field stands between ship type and call sign. It is filled with text so that a
    // call sign read seven characters too early would not pass as empty or correct.
    m.put(static_cast<std::uint64_t>(part), 2).put(52, 8).putText("VENDOR1", 7).putText("TUGCS", 7);
    m.put(20, 9).put(10, 9).put(4, 6).put(5, 6).put(0, 6);
    return m;
}

// Each test gets its own clock, parser and list, so no vessel or half-assembled message carries
// over from one test to the next.
class VesselListFixture : public ::testing::Test {
protected:
    VesselListFixture() { parser.reset(); }

    // Runs one message through the parser and into the list, as the road does.
    bool hear(const MessageBits& message)
    {
        // Stays false if no sentence completes a message, so a caller expecting true also notices
        // a message that never came through.
        bool refresh = false;
        // Messages over 300 bits are cut after 40 characters; shorter ones go out as a single
        // sentence.
        for (const std::string& line : toSentences(message.bits(), message.size() > 300 ? std::vector<int>{40} : std::vector<int>{})) {
            if (parser.parse(line.c_str())) {
                const std::uint8_t type = parser.decode();
                // The list is changed under its own mutex. The lock lasts to the end of this
                // block, so a test must not hold it while calling hear().
                std::lock_guard lock(list.mutex());
                refresh = list.updateVessel(parser, type, station);
                // Must come after updateVessel(), which reads the decoded fields from the parser
                // itself. Without it the fragments of this message would still be held when the
                // next one begins.
                parser.reset();
            }
        }
        return refresh;
    }

    // The reference looks into the list's own record, so it shows later updates made in place.
    // Take it again after adding, erasing or purging vessels, which may move or remove the record.
    const TVessel& vessel(std::uint32_t mmsi)
    {
        const auto it = list.findVessel(mmsi);
        EXPECT_NE(it, list.vessels().end()) << mmsi;
        return *it;
    }

    // Declared first, so it is in place before the parser and the list are built and until both
    // are gone.
    rtl::ScopedVirtualClock clock;
    AISParser parser;
    VesselList list;
    // Left at its default the position counts as unknown, and distance and bearing stay 0; a test
    // that needs them assigns a known position.
    StationPosition station;
};

// No static data has arrived yet, so the decimal MMSI stands in for the name, and the IMO number
// and call sign are empty.
TEST_F(VesselListFixture, PositionReportCreatesVesselNamedByItsMmsi)
{
    Kinematics k;
    EXPECT_TRUE(hear(kinematicsReport(1, 4294967, k)));
    ASSERT_EQ(list.count(), 1u);
    const TVessel& v = vessel(4294967);
    EXPECT_EQ(v.lastSeen, UnixTime());
    EXPECT_STREQ(v.name, "4294967");
    EXPECT_EQ(v.navigationStatus, 7);
    EXPECT_EQ(v.rateOfTurn, -20);
    EXPECT_EQ(v.speedOverGround, 105u);
    EXPECT_EQ(v.positionAccuracy, 1);
    EXPECT_EQ(v.latitude, 600000);
    EXPECT_EQ(v.longitude, 0);
    EXPECT_EQ(v.courseOverGround, 900u);
    EXPECT_EQ(v.trueHeading, 91u);
    EXPECT_EQ(v.imo, 0u);
    EXPECT_STREQ(v.callSign, "");
    EXPECT_EQ(v.distance, 0.0) << "station position not known";
    EXPECT_EQ(v.bearing, 0);
}

// Only a message with a vessel's position may open a record. The false result matters as well:
// nothing was stored, so there is nothing to show again.
TEST_F(VesselListFixture, StaticDataAloneCreatesNothing)
{
    for (const MessageBits& m : {namedStaticVoyage(111, "X"), staticReportA(111, "Y"), staticReportB(111, 1)}) {
        EXPECT_FALSE(hear(m));
        EXPECT_EQ(list.count(), 0u);
    }
    MessageBits baseStation = header(4, 111);
    // Zero bits bring the message to 168 bits, the full length of a base station report.
    baseStation.put(0, 130);
    EXPECT_FALSE(hear(baseStation));
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(VesselListFixture, StaticVoyageFillsStaticFieldsAndKeepsPosition)
{
    hear(kinematicsReport(3, 222, Kinematics{}));
    // Moves the time on so that the stamp can match only if the static message itself refreshed
    // it.
    clock->advance(5000);
    EXPECT_TRUE(hear(namedStaticVoyage(222, "NORDIC STAR")));
    const TVessel& v = vessel(222);
    EXPECT_EQ(v.lastSeen, UnixTime());
    EXPECT_STREQ(v.name, "NORDIC STAR");
    EXPECT_EQ(v.imo, 9000001u);
    EXPECT_STREQ(v.callSign, "ABCD");
    EXPECT_EQ(v.shipType, 70);
    EXPECT_EQ(v.toBow, 100u);
    EXPECT_EQ(v.toStern, 50u);
    EXPECT_EQ(v.toPort, 8u);
    EXPECT_EQ(v.toStarboard, 9u);
    EXPECT_EQ(v.eta, 0x12345u);
    EXPECT_EQ(v.draught, 77);
    EXPECT_STREQ(v.destination, "ROTTERDAM");
    // A type 5 message carries no position, status or speed, so the values from the earlier report
    // must survive it.
    EXPECT_EQ(v.latitude, 600000);
    EXPECT_EQ(v.navigationStatus, 7);
    EXPECT_EQ(v.speedOverGround, 105u);
}

// Class B reports have neither a status nor a rate of turn. The list must overwrite what a class A
// report left there, and the other way round, so the vessel switches class twice.
TEST_F(VesselListFixture, ClassBSetsStatusZeroAndNoRateOfTurnUntilAClassAReport)
{
    Kinematics k;
    hear(classB(333, k));
    EXPECT_EQ(vessel(333).navigationStatus, 0);
    // The cast makes the comparison independent of whether the field is signed: -1 and 255 both
    // become 0xFF.
    EXPECT_EQ(static_cast<std::uint8_t>(vessel(333).rateOfTurn), 0xFF);
    EXPECT_EQ(vessel(333).positionAccuracy, 0);
    hear(kinematicsReport(2, 333, k));
    EXPECT_EQ(vessel(333).navigationStatus, 7);
    EXPECT_EQ(vessel(333).rateOfTurn, -20);
    hear(classB(333, k));
    EXPECT_EQ(vessel(333).navigationStatus, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(vessel(333).rateOfTurn), 0xFF);
}

TEST_F(VesselListFixture, ClassBExtendedClearsVoyageDataAndNamesTheVessel)
{
    hear(kinematicsReport(1, 444, Kinematics{}));
    // Fills the voyage fields first; otherwise their being empty at the end would prove nothing.
    hear(namedStaticVoyage(444, "OLD NAME"));
    Kinematics moved;
    moved.latitude = 1200000;
    EXPECT_TRUE(hear(classBExtended(444, moved, "YACHT")));
    const TVessel& v = vessel(444);
    EXPECT_STREQ(v.name, "YACHT");
    EXPECT_EQ(v.latitude, 1200000);
    EXPECT_EQ(v.shipType, 36);
    EXPECT_EQ(v.toBow, 12u);
    EXPECT_EQ(v.toStern, 3u);
    // A type 19 message has no IMO number, call sign, ETA, draught or destination, and the list
    // clears these instead of keeping the older values.
    EXPECT_EQ(v.imo, 0u);
    EXPECT_STREQ(v.callSign, "");
    EXPECT_EQ(v.eta, 0u);
    EXPECT_EQ(v.draught, 0);
    EXPECT_STREQ(v.destination, "");
    // A new vessel from a type 19 is named and typed at once.
    hear(classBExtended(445, moved, "SKIFF"));
    EXPECT_STREQ(vessel(445).name, "SKIFF");
    EXPECT_EQ(vessel(445).shipType, 36);
}

// The two parts are treated differently: part A replaces the name and leaves the rest alone, while
// part B sets call sign, type and dimensions and clears the voyage data. Position and name outlive
// a part B.
TEST_F(VesselListFixture, StaticReportPartsUpdateTheirOwnFields)
{
    hear(kinematicsReport(1, 555, Kinematics{}));
    hear(namedStaticVoyage(555, "BIG SHIP"));
    clock->advance(10000);
    EXPECT_TRUE(hear(staticReportA(555, "SMALL TUG")));
    EXPECT_EQ(vessel(555).lastSeen, UnixTime()) << "a part A refreshes last seen";
    EXPECT_STREQ(vessel(555).name, "SMALL TUG");
    EXPECT_EQ(vessel(555).imo, 9000001u) << "a part A changes the name only";
    EXPECT_STREQ(vessel(555).destination, "ROTTERDAM");

    clock->advance(10000);
    EXPECT_TRUE(hear(staticReportB(555, 1)));
    const TVessel& v = vessel(555);
    EXPECT_EQ(v.lastSeen, UnixTime());
    EXPECT_STREQ(v.name, "SMALL TUG");
    EXPECT_STREQ(v.callSign, "TUGCS");
    EXPECT_EQ(v.shipType, 52);
    EXPECT_EQ(v.toBow, 20u);
    EXPECT_EQ(v.toStern, 10u);
    EXPECT_EQ(v.toPort, 4u);
    EXPECT_EQ(v.toStarboard, 5u);
    EXPECT_EQ(v.imo, 0u);
    EXPECT_EQ(v.eta, 0u);
    EXPECT_EQ(v.draught, 0);
    EXPECT_STREQ(v.destination, "");
    EXPECT_EQ(v.latitude, 600000);
}

TEST_F(VesselListFixture, OtherTypesForAKnownVesselChangeNothing)
{
    hear(kinematicsReport(1, 666, Kinematics{}));
    // A copy, not a reference into the record, so that a wrongly refreshed stamp would differ from
    // it.
    const std::time_t heard = vessel(666).lastSeen;
    clock->advance(3000);
    MessageBits sar = header(9, 666);
    // Type 9 is a search and rescue aircraft report; 12 and 118 bits fill it to 168.
    sar.put(100, 12).put(0, 118);
    EXPECT_TRUE(hear(sar)) << "the count is shown again";
    EXPECT_EQ(vessel(666).lastSeen, heard);
    EXPECT_EQ(vessel(666).latitude, 600000);
}

// With the station at 0, 0, a vessel one degree north must give about 59.9 nautical miles at
// bearing 0, and one a degree east the same distance at 90. The second report is class B, so both
// kinds of position report are covered.
TEST_F(VesselListFixture, KnownStationGivesDistanceAndBearing)
{
    station = StationPosition{true, 0, 0};
    Kinematics north;
    hear(kinematicsReport(1, 777, north));
    EXPECT_NEAR(vessel(777).distance, 59.9, 0.05);
    EXPECT_EQ(vessel(777).bearing, 0);
    Kinematics east;
    east.latitude = 0;
    east.longitude = 600000;
    hear(classB(777, east));
    EXPECT_EQ(vessel(777).bearing, 90);
    EXPECT_NEAR(vessel(777).distance, 59.9, 0.05);
    // Static data keeps the distance.
    hear(namedStaticVoyage(777, "N"));
    EXPECT_NEAR(vessel(777).distance, 59.9, 0.05);
}

// The limit is inclusive: a record exactly 60 seconds old stays and one of 61 seconds goes.
TEST_F(VesselListFixture, PurgeKeepsSixtySecondsAndDropsSixtyOne)
{
    hear(kinematicsReport(1, 1, Kinematics{}));
    hear(kinematicsReport(1, 2, Kinematics{}));
    clock->advance(1000);
    hear(kinematicsReport(1, 3, Kinematics{}));
    hear(kinematicsReport(1, 4, Kinematics{}));
    clock->advance(60000);
    // 1 and 2 were heard 61 s ago, 3 and 4 60 s ago.
    {
        std::lock_guard lock(list.mutex());
        EXPECT_EQ(list.purgeVessels(60), 2u);
    }
    ASSERT_EQ(list.count(), 2u);
    // The survivors keep their order, with 3 still ahead of 4.
    EXPECT_EQ(list.vessels().front().mmsi, 3u);
    EXPECT_EQ(list.vessels().back().mmsi, 4u);
    // One more second brings 3 and 4 to 61, past the limit.
    clock->advance(1000);
    std::lock_guard lock(list.mutex());
    EXPECT_EQ(list.purgeVessels(60), 2u);
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(VesselListFixture, PurgeDropsRecordsStampedInTheFuture)
{
    hear(kinematicsReport(1, 1, Kinematics{}));
    // Setting the clock back makes the record five seconds younger than now, an age of -5. A plain
    // test for more than 60 seconds would keep it.
    clock->setWallTime(clock->wallTime() - std::chrono::seconds(5));
    std::lock_guard lock(list.mutex());
    EXPECT_EQ(list.purgeVessels(60), 1u);
}

// Records stand in the order first heard, not sorted by MMSI, and hearing 10 again does not move
// it.
TEST_F(VesselListFixture, NewVesselsAreAppended)
{
    for (std::uint32_t mmsi : {30u, 10u, 20u})
        hear(kinematicsReport(1, mmsi, Kinematics{}));
    hear(kinematicsReport(1, 10, Kinematics{}));
    std::vector<std::uint32_t> order;
    for (const TVessel& v : list.vessels())
        order.push_back(v.mmsi);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{30, 10, 20}));
}

// Lookups must stay right even when the container is changed directly, without the list being
// told. Anything the list remembers about where a vessel stands has to be checked before it is
// used.
TEST_F(VesselListFixture, VesselsAreFoundAfterPurgesAndChangesMadeThroughTheList)
{
    for (std::uint32_t mmsi = 1; mmsi <= 3000; ++mmsi)
        hear(kinematicsReport(1, mmsi, Kinematics{}));
    EXPECT_EQ(list.count(), 3000u);
    EXPECT_EQ(vessel(2999).mmsi, 2999u);
    // A vessel heard again is updated in place, not added.
    hear(kinematicsReport(1, 2999, Kinematics{}));
    EXPECT_EQ(list.count(), 3000u);

    // Changed from outside, as the document builder and the tests may change it.
    TVessel added;
    added.mmsi = 5000;
    list.vessels().push_back(added);
    EXPECT_EQ(list.findVessel(5000)->mmsi, 5000u);
    list.vessels().pop_back();
    EXPECT_EQ(list.findVessel(5000), list.vessels().end());
    // Removing a record from the middle shifts the ones behind it, so 1501 is looked up next as
    // the first whose position changed.
    list.vessels().erase(list.findVessel(1500));
    EXPECT_EQ(list.findVessel(1500), list.vessels().end());
    EXPECT_EQ(vessel(1501).mmsi, 1501u);

    // Purged vessels are gone; one heard again after its purge is a new record.
    clock->advance(61000);
    // Refreshes 7 just before the purge, which makes it the only record younger than 61 seconds.
    hear(kinematicsReport(1, 7, Kinematics{}));
    {
        std::lock_guard lock(list.mutex());
        // Of 3000 vessels, 1500 was erased and 7 was just heard again, which leaves 2998 to drop.
        // The scope frees the mutex before hear() takes it again.
        EXPECT_EQ(list.purgeVessels(60), 2998u);
    }
    EXPECT_EQ(list.findVessel(8), list.vessels().end());
    EXPECT_EQ(vessel(7).mmsi, 7u);
    hear(kinematicsReport(1, 8, Kinematics{}));
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(list.vessels().back().mmsi, 8u);
}

TEST(VesselGeometry, DistanceAndBearingTable)
{
    struct Case {
        std::int32_t lat1, lon1, lat2, lon2;
        double distance;
        int bearing;
    };
    // Positions are in 1/600000 of a degree. The diagonal case expects 44, not 45: on a rhumb line
    // the angle comes out just under 45 degrees and the fraction is cut off, not rounded. Input
    // out of range gives 0 for both results. INT32_MIN is included because its absolute value does
    // not fit in 32 bits, so a range test that negates it would overflow.
    const Case cases[] = {
        {0, 0, 600000, 0, 59.906, 0},
        {0, 0, -600000, 0, 59.906, 180},
        {0, 0, 0, 600000, 59.906, 90},
        {0, 0, 0, -600000, 59.906, 270},
        {0, 0, 600000, 600000, 84.718, 44},
        // Not folded across the 180-degree meridian: the bearing points the long way round.
        {0, 107400000, 0, -107400000, 119.812, 270},
        // A longitude of exactly 180 degrees is in range.
        {0, 108000000, 0, 107400000, 59.906, 270},
        // Out of range: 90 degrees of latitude, more than 180 of longitude.
        {54000000, 0, 0, 0, 0.0, 0},
        {0, 0, -54000000, 0, 0.0, 0},
        {0, 108000001, 0, 0, 0.0, 0},
        {0, 0, 0, -108000001, 0.0, 0},
        {0, 0, INT32_MIN, 0, 0.0, 0},
        // Equal points.
        {30000000, 6000000, 30000000, 6000000, 0.0, 0},
        {-31234567, -76543210, -31234567, -76543210, 0.0, 0},
    };
    for (const Case& c : cases) {
        const double distance = greatCircleDistance(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(distance, c.distance, 0.001) << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2;
        EXPECT_EQ(rhumbBearing(c.lat1, c.lon1, c.lat2, c.lon2), c.bearing)
            << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2;
    }
}

TEST(VesselGeometry, NearlyEqualPointsGiveAFiniteSmallDistance)
{
    // Stops short of 54000000, which is 90 degrees and already out of range.
    for (std::int32_t lat = -53000000; lat < 53000000; lat += 1234567) {
        for (std::int32_t offset : {0, 1, 2}) {
            const double d = greatCircleDistance(lat, 5000000, lat + offset, 5000000 - offset);
            EXPECT_TRUE(std::isfinite(d)) << lat;
            EXPECT_LT(d, 0.01) << lat;
            EXPECT_GE(d, 0.0) << lat;
        }
    }
}

TEST(VesselNames, ShipTypesAndNavigationStatus)
{
    struct Case {
        int type;
        const char* name;
        int colourClass;
    };
    // In the rows marked HAZ the last digit of the type picks the letter, 1 to 4 for A to D, and
    // the colour class becomes 7 whatever the ship type: 70 is class 4, but 62 and 83 are both 7.
    // The thirties and fifties have names of their own instead.
    const Case cases[] = {
        {0, "Unknown", 0},          {4, "Unknown (HAZ-D)", 7},        {11, "Unknown (HAZ-A)", 7},
        {20, "WIG", 5},             {23, "WIG (HAZ-C)", 7},            {29, "WIG", 5},
        {32, "Towing vessel (tow>200)", 1}, {35, "Military ops", 7},   {37, "Pleasure craft", 3},
        {38, "Unknown", 0},         {44, "HSC (HAZ-D)", 7},            {54, "Anti-polution", 7},
        {55, "Law enforcment", 7},  {57, "Local type", 1},             {59, "Resolution 18 ship", 1},
        {62, "Passenger ship (HAZ-B)", 7}, {69, "Passenger ship", 3},  {70, "Cargo ship", 4},
        {79, "Cargo ship", 4},      {83, "Tanker (HAZ-C)", 7},         {89, "Tanker", 6},
        {90, "Other type", 0},      {94, "Other type (HAZ-D)", 7},     {99, "Other type", 0},
    };
    for (const Case& c : cases) {
        // The type number is the index into the table, so entries must keep their places. Names
        // are compared letter by letter, and a changed text must be changed here too.
        EXPECT_STREQ(shipTypes[c.type].name, c.name) << c.type;
        EXPECT_EQ(shipTypes[c.type].colourClass, c.colourClass) << c.type;
    }
    // Covers the whole table, not just the cases above: no ship type may use colour class 2.
    for (const TShipTypes& entry : shipTypes)
        EXPECT_NE(entry.colourClass, 2) << entry.name;
    // The status from the message is the index, 0 to 15 for its four bits; 0 and 8 share one name.
    EXPECT_STREQ(navigationStatusNames[0], "Underway");
    EXPECT_STREQ(navigationStatusNames[3], "Restricted mnvr.");
    EXPECT_STREQ(navigationStatusNames[4], "Constraigned");
    EXPECT_STREQ(navigationStatusNames[8], "Underway");
    EXPECT_STREQ(navigationStatusNames[10], "Reserved WIG");
    EXPECT_STREQ(navigationStatusNames[15], "Unknown");
}

} // namespace
