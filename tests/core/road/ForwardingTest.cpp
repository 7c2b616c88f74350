// What reaches a UDP destination from the road: the interval per vessel and kind of message,
// the channel a message was heard on, the talkers taken as AIS, the message-type mask and the
// assembly of fragments. Every sentence made here is first read by gpsdecode.

#include "Gpsdecode.h"
#include "Station.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace road_test;

namespace {

// Type 18, class B position report, 168 bits.
std::string classBPosition(std::uint32_t mmsi, std::int32_t latitude, std::int32_t longitude) {
    MessageBits m;
    m.put(18, 6).put(0, 2).put(mmsi, 30).put(0, 8).put(52, 10).put(1, 1).putSigned(longitude, 28);
    m.putSigned(latitude, 27).put(1800, 12).put(180, 9).put(20, 6);
    m.put(0, 168 - m.size());
    return m.bits();
}

// Type 24 part A, the name, 160 bits.
std::string staticPartA(std::uint32_t mmsi, const std::string& name) {
    MessageBits m;
    m.put(24, 6).put(0, 2).put(mmsi, 30).put(0, 2).putText(name, 20);
    return m.bits();
}

// Type 24 part B: ship type, vendor, call sign and dimensions, 168 bits.
std::string staticPartB(std::uint32_t mmsi, const std::string& callSign, int toBow = 12) {
    MessageBits m;
    m.put(24, 6).put(0, 2).put(mmsi, 30).put(1, 2).put(37, 8).putText("ACME", 7).putText(callSign, 7);
    m.put(static_cast<std::uint64_t>(toBow), 9).put(3, 9).put(2, 6).put(2, 6).put(0, 6);
    return m.bits();
}

// Type 19, class B extended report, 312 bits: its armoured text starts with "C".
std::string classBExtended(std::uint32_t mmsi) {
    MessageBits m;
    m.put(19, 6).put(0, 2).put(mmsi, 30).put(0, 8).put(50, 10).put(1, 1).putSigned(600000, 28);
    m.putSigned(3000000, 27).put(900, 12).put(90, 9).put(30, 6).put(0, 4).putText("BOAT", 20);
    m.put(37, 8).put(10, 9).put(2, 9).put(2, 6).put(1, 6).put(1, 4).put(0, 7);
    return m.bits();
}

std::vector<std::string> withLineEnds(const std::vector<std::string>& lines) {
    std::string message;
    for (const std::string& line : lines)
        message += line + "\r\n";
    return {message};
}

// gpsdecode's reading of one message: its type, MMSI and the given further fields.
void expectDecoded(const std::vector<std::string>& lines, const std::map<std::string, std::string>& fields) {
    const std::vector<std::string> objects = gpsdecodeAis(lines);
    ASSERT_EQ(objects.size(), 1u) << lines.front();
    for (const auto& [field, value] : fields)
        EXPECT_EQ(jsonField(objects[0], field), value) << field << " of " << objects[0];
}

class ForwardingTest : public StationTest {
protected:
    void SetUp() override { ASSERT_TRUE(gpsdecodeInstalled()) << "the oracle needs the package gpsd-clients"; }
};

TEST_F(ForwardingTest, ClassBStaticPartsEachGetTheirOwnIntervalPerVessel) {
    UdpReceiver receiver;
    loadDestinations({usersRow(receiver)}); // DST as the users table gives it: 30 s
    ASSERT_EQ(window.forwarder->destination(0).DST, 30u);

    const std::uint32_t mmsi = 338123456;
    const std::string position = single(classBPosition(mmsi, 3000000, 600000), "B");
    const std::string partA = single(staticPartA(mmsi, "LITTLE DUCK"), "B");
    const std::string partB = single(staticPartB(mmsi, "DK1234"), "B");
    expectDecoded({position}, {{"type", "18"}, {"mmsi", "338123456"}, {"lat", "3000000"}, {"lon", "600000"}});
    expectDecoded({partA}, {{"type", "24"}, {"mmsi", "338123456"}, {"part", "A"}, {"shipname", "LITTLE DUCK"}});
    expectDecoded({partB}, {{"type", "24"}, {"mmsi", "338123456"}, {"part", "B"}, {"callsign", "DK1234"},
                            {"shiptype", "37"}, {"to_bow", "12"}});

    // A unit sends its two parts back to back: both go out, each on its own allowance.
    feed({position, partA, partB});
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{position + "\r\n", partA + "\r\n", partB + "\r\n"}));
    // Heard again 15 s later (new to the duplicate filter): within the 30 s of each part.
    advanceSeconds(15);
    feed({partA, partB});
    EXPECT_TRUE(receiver.take().empty());
    advanceSeconds(15);
    feed({partA, partB});
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{partA + "\r\n", partB + "\r\n"}));

    std::lock_guard lock(window.stationMutex);
    const auto vessel = window.findVessel(mmsi);
    ASSERT_NE(vessel, window.vessels.vessels().end());
    EXPECT_STREQ(vessel->name, "LITTLE DUCK");
    EXPECT_STREQ(vessel->callSign, "DK1234");
    EXPECT_EQ(vessel->shipType, 37);
}

TEST_F(ForwardingTest, IntervalStartsOnlyWhenAMessageWasSent) {
    UdpReceiver boxed;
    // A box from 49 to 51 degrees north and 0 to 2 degrees east, 30 s per vessel and kind.
    loadDestinations({usersRow(boxed, ",ACTIVE,MSG_FLAGS,LAT1,LAT2,LON1,LON2,DST",
                               ",3,134217727,29400000,30600000,0,1200000,30")});
    const std::uint32_t mmsi = 211000042;
    const std::string outside = single(positionReport(mmsi, 31200000, 600000)); // 52 degrees north
    const std::string inside = single(positionReport(mmsi, 30000000, 600000));  // 50 degrees north
    const std::string insideAgain = single(positionReport(mmsi, 30000001, 600000));
    const std::string movedOn = single(positionReport(mmsi, 30000002, 600000));
    const std::string partBFirst = single(staticPartB(mmsi, "OLDCALL"));
    const std::string partBSecond = single(staticPartB(mmsi, "NEWCALL", 13));
    expectDecoded({outside}, {{"type", "1"}, {"mmsi", "211000042"}, {"lat", "31200000"}, {"lon", "600000"}});
    expectDecoded({inside}, {{"lat", "30000000"}});
    expectDecoded({partBSecond}, {{"type", "24"}, {"part", "B"}, {"callsign", "NEWCALL"}, {"to_bow", "13"}});

    const struct {
        int atSecond;
        const std::string& line;
        bool sent;
    } steps[] = {
        {0, partBFirst, false},   // no position of the vessel yet: not sent, so not rated
        {0, outside, false},      // outside the box
        {10, inside, true},       // the report outside started no interval
        {11, partBSecond, true},  // nor did the part B without a position
        {20, insideAgain, false}, // 10 s after the last one sent
        {40, movedOn, true},
    };
    int second = 0;
    for (const auto& step : steps) {
        advanceSeconds(step.atSecond - second);
        second = step.atSecond;
        feed(step.line);
        EXPECT_EQ(boxed.take(), step.sent ? std::vector<std::string>{step.line + "\r\n"} : std::vector<std::string>{})
            << "at " << step.atSecond << " s: " << step.line;
    }
}

TEST_F(ForwardingTest, MaskSelectsOnlyTypesOneToTwentySeven) {
    UdpReceiver unfiltered, everyBit, typeOneOnly;
    loadDestinations({usersRow(unfiltered, ",DST", ",0"),
                      usersRow(everyBit, ",ACTIVE,MSG_FLAGS,DST", ",3,4294967295,0"),
                      usersRow(typeOneOnly, ",ACTIVE,MSG_FLAGS,DST", ",3,1,0")});
    const struct {
        int type;
        bool unfiltered, everyBit, typeOneOnly;
    } cases[] = {
        {1, true, true, true},     {27, true, true, false},   {0, false, false, false},
        {28, false, false, false}, {32, false, false, false}, {33, false, false, false},
        {59, false, false, false}, {63, false, false, false},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases)
        lines.push_back(single(c.type == 1 ? positionReport(213000001) : messageOfType(c.type, 213000000 + c.type)));
    // gpsdecode reads types 1 and 27 and names each other type it cannot read.
    std::vector<std::string> complaints;
    const std::vector<std::string> objects = gpsdecodeAis(lines, &complaints);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(jsonField(objects[0], "type"), "1");
    EXPECT_EQ(jsonField(objects[1], "type"), "27");
    EXPECT_EQ(jsonField(objects[1], "mmsi"), "213000027");
    std::string unreadTypes;
    for (const std::string& complaint : complaints)
        if (const auto at = complaint.find("Unparsed AIVDM message type "); at != std::string::npos)
            unreadTypes += complaint.substr(at + 28) + " ";
    EXPECT_EQ(unreadTypes, "0. 28. 32. 33. 59. 63. ");

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        feed(lines[i]);
        const std::vector<std::string> sent{lines[i] + "\r\n"};
        EXPECT_EQ(unfiltered.take(), c.unfiltered ? sent : std::vector<std::string>{}) << "type " << c.type;
        EXPECT_EQ(everyBit.take(), c.everyBit ? sent : std::vector<std::string>{}) << "type " << c.type;
        EXPECT_EQ(typeOneOnly.take(), c.typeOneOnly ? sent : std::vector<std::string>{}) << "type " << c.type;
    }
    EXPECT_EQ(window.lblVDMcount->value(), std::size(cases));
}

TEST_F(ForwardingTest, ChannelComesFromTheChannelField) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    window.channelC = true;

    // Binary broadcasts of 400 bits come in two fragments and go out without any further test.
    const auto broadcast = [](std::uint32_t mmsi) { return messageOfType(8, mmsi, 400); };
    const struct {
        const char* name;
        std::vector<std::string> lines;
        char channel; // '\0': counted on no channel
        // What gpsdecode reads instead, when it needs the channel field on every fragment.
        std::vector<std::string> oracleLines = {};
    } cases[] = {
        {"one fragment with a sequence digit on C", aistest::toSentences(positionReport(214000001), {}, "4", "C"), 'C'},
        {"one fragment with a sequence digit on B", aistest::toSentences(positionReport(214000002), {}, "4", "B"), 'B'},
        {"two fragments without sequence or channel, text starting with C",
         aistest::toSentences(classBExtended(214000003), {30}, "", ""), '\0'},
        {"two fragments without sequence on A", aistest::toSentences(broadcast(214000004), {30}, "", "A"), 'A'},
        {"two fragments on C", aistest::toSentences(broadcast(214000006), {30}, "3", "C"), 'C'},
        {"channel given by the first fragment only",
         {aistest::toSentences(broadcast(214000007), {30}, "5", "B")[0],
          aistest::toSentences(broadcast(214000007), {30}, "5", "")[1]},
         'B', aistest::toSentences(broadcast(214000007), {30}, "5", "B")},
    };
    for (const auto& c : cases) {
        // gpsdecode leaves messages on channel C aside: it reads them as heard on A.
        std::vector<std::string> oracleLines;
        for (const std::string& line : c.oracleLines.empty() ? c.lines : c.oracleLines) {
            std::string body = line.substr(1, line.size() - 4);
            if (const std::size_t at = body.find(",C,"); at < 13)
                body.replace(at, 3, ",A,");
            oracleLines.push_back(aistest::withChecksum(body));
        }
        const std::vector<std::string> objects = gpsdecodeAis(oracleLines);
        ASSERT_EQ(objects.size(), 1u) << c.name;
        EXPECT_EQ(jsonField(objects[0], "mmsi").substr(0, 6), "214000") << c.name;

        const std::uint64_t a = window.lblChannelACount->value();
        const std::uint64_t b = window.lblChannelBCount->value();
        const std::uint64_t cc = window.lblChannelCCount->value();
        feed(c.lines);
        EXPECT_EQ(window.lblChannelACount->value() - a, c.channel == 'A' ? 1u : 0u) << c.name;
        EXPECT_EQ(window.lblChannelBCount->value() - b, c.channel == 'B' ? 1u : 0u) << c.name;
        EXPECT_EQ(window.lblChannelCCount->value() - cc, c.channel == 'C' ? 1u : 0u) << c.name;
        // CHANNEL_C is set: a message heard on C goes no further.
        EXPECT_EQ(receiver.take(), c.channel == 'C' ? std::vector<std::string>{} : withLineEnds(c.lines)) << c.name;
    }
    EXPECT_EQ(window.lblVDMcount->value(), std::size(cases));
    EXPECT_EQ(window.vessels.count(), 2u); // the type 1 on B and the type 19
}

TEST_F(ForwardingTest, SentencesOfEveryAisTalkerAreTakenAsAis) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    window.vdmOnly = true;
    const struct {
        const char* talker;
        bool ais;
    } cases[] = {
        {"AB", true},  {"AD", true},  {"AI", true},  {"AN", true},  {"AR", true},  {"AS", true},
        {"AT", true},  {"AX", true},  {"BS", true},  {"SA", true},  {"BI", true},  {"GP", false},
        {"AC", false}, {"BA", false}, {"SB", false}, {"II", false},
    };
    std::uint32_t mmsi = 215000000;
    std::vector<std::uint32_t> vessels;
    std::uint64_t others = 0;
    for (const auto& c : cases) {
        const std::string line =
            aistest::toSentences(positionReport(++mmsi), {}, "", "A", std::string(c.talker) + "VDM").front();
        // The reference decoder reads the IEC 61162-1 talkers; BI is kept as the station took it.
        if (c.ais && std::string(c.talker) != "BI") {
            const std::vector<std::string> objects = gpsdecodeAis({line});
            ASSERT_EQ(objects.size(), 1u) << line;
            EXPECT_EQ(jsonField(objects[0], "mmsi"), std::to_string(mmsi)) << line;
        }
        feed(line);
        if (c.ais) {
            vessels.push_back(mmsi);
            EXPECT_EQ(receiver.take(), std::vector<std::string>{line + "\r\n"}) << line;
        } else {
            ++others;
            EXPECT_TRUE(receiver.take().empty()) << line; // VDM_ONLY: other sentences stay here
        }
    }
    EXPECT_EQ(window.lblVDMcount->value(), vessels.size());
    EXPECT_EQ(window.lblOtherCount->value(), others);
    EXPECT_EQ(window.lblM[0]->value(), vessels.size());
    EXPECT_EQ(window.lblSnapshot->Caption(), std::to_string(vessels.size()));

    TKmlBuilderLock builder(window.kmlBuilderMutex);
    window.buildKml(true, kmlLocalHost);
    const std::string document(window.kmlStream.str());
    for (std::uint32_t vessel : vessels)
        EXPECT_NE(document.find("<tr><td>MMSI</td><td>" + std::to_string(vessel) + "</td></tr>"), std::string::npos)
            << vessel;
}

TEST_F(ForwardingTest, LineThatBelongsToNoMessageLeavesTheAssemblyWhole) {
    UdpReceiver receiver;
    forwardTo({&receiver});
    const std::string filler = "13aG?P0P00PD;88MD5MTDww@2<0L"; // a type 1 text, as fragments carry
    const char* malformed[] = {
        "AIVDM,1,2,3,A,", // numbered 2 of 1, with the sequence identifier of the message in progress
        "AIVDM,2,0,3,A,", // numbered 0
        "AIVDM,0,0,3,A,", // a count of 0
        "AIVDM,2,3,3,A,", // numbered above its count
        "AIVDM,3,2,3,A,", // a fragment of a three-part message
        "AIVDM,2,2,3,B,", // the same sequence identifier on the other channel
    };
    std::uint32_t mmsi = 216000000;
    for (const char* start : malformed) {
        const std::string stray = aistest::withChecksum(std::string(start) + filler + ",0");
        ASSERT_EQ(checkNmeaChecksum(stray.c_str()), 0);
        ASSERT_TRUE(isVdmSentence(stray.c_str())) << stray;
        const std::vector<std::string> message = fragments(staticVoyage(++mmsi), 2, "3");
        expectDecoded(message, {{"type", "5"}, {"mmsi", std::to_string(mmsi)}, {"callsign", "CALL"},
                                {"shipname", "SHIP"}, {"destination", "HARBOUR"}});
        // Static data goes out once the vessel's position is known.
        feed(single(positionReport(mmsi)));
        ASSERT_EQ(receiver.take().size(), 1u);

        const std::uint64_t typeFive = window.lblM[4]->value();
        feed({message[0], stray, message[1]});
        EXPECT_EQ(window.lblM[4]->value() - typeFive, 1u) << stray;
        EXPECT_EQ(receiver.take(), withLineEnds(message)) << stray;
        std::lock_guard lock(window.stationMutex);
        EXPECT_STREQ(window.findVessel(mmsi)->destination, "HARBOUR") << stray;
    }
}

} // namespace
