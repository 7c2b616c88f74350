// Messages the road must not lose: two different messages whose duplicate-filter keys collide,
// a full window of distinct messages, and multi-part messages interleaved on two channels. The
// decodes are checked against gpsdecode.

#include "Gpsdecode.h"
#include "Station.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace road_test;

namespace {

class LossTest : public StationTest {};

TEST_F(LossTest, TwoMessagesWhoseKeysCollideAreBothNew) {
    // Two different position reports, heard 3 s apart, whose CRC-32 keys are equal.
    const std::string first = "!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C";
    const std::string second = "!AIVDM,1,1,,A,139>LUP01T0hgB4NqRekQ2lt0000,0*6E";
    const std::vector<std::string> decoded = gpsdecodeAis({first, second});
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(jsonField(decoded[0], "mmsi"), "211000935");
    EXPECT_EQ(jsonField(decoded[1], "mmsi"), "211000470");
    {
        // The collision itself, which the test relies on.
        AISParser parser;
        parser.reset();
        ASSERT_TRUE(parser.parse(first.c_str()));
        const std::uint32_t firstKey = parser.crc();
        parser.reset();
        ASSERT_TRUE(parser.parse(second.c_str()));
        ASSERT_EQ(parser.crc(), firstKey);
    }

    UdpReceiver receiver;
    forwardTo({&receiver});
    feed(first);
    advanceSeconds(3);
    feed(second);
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
    EXPECT_EQ(window.lblDup->value(), 0u);
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{first + "\r\n", second + "\r\n"}));
    EXPECT_EQ(window.lblSnapshot->Caption(), "2");

    // Each is still a duplicate of itself.
    advanceSeconds(3);
    feed(second);
    feed(first);
    EXPECT_EQ(window.lblDup->value(), 2u);
    EXPECT_TRUE(receiver.take().empty());
}

TEST_F(LossTest, AFullWindowOfDistinctMessagesIsNewAndThenEveryRepeatIsADuplicate) {
    // 20,000 different reports within one second: every one new; heard again 10 s later, every
    // one a duplicate; 11 s after the first sighting, every one new again.
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 20000; ++i)
        lines.push_back(single(positionReport(200000000 + i % 500, static_cast<std::int32_t>(i), 600000)));
    feed(lines);
    EXPECT_EQ(window.lblVDMcount->value(), 20000u);
    EXPECT_EQ(window.lblDup->value(), 0u);
    advanceSeconds(10);
    feed(lines);
    EXPECT_EQ(window.lblVDMcount->value(), 20000u);
    EXPECT_EQ(window.lblDup->value(), 20000u);
    advanceSeconds(1);
    feed(lines);
    EXPECT_EQ(window.lblVDMcount->value(), 40000u);
    EXPECT_EQ(window.lblDup->value(), 20000u);
}

TEST_F(LossTest, TypeFivePairsInterleavedOnTwoChannelsAllComplete) {
    // Twenty static reports as a feed merging two receivers gives them: A1, B1, A2, B2, each
    // pair on its own channel and sequence identifier.
    UdpReceiver receiver;
    forwardTo({&receiver});
    std::vector<std::string> positions;
    std::vector<std::vector<std::string>> messages;
    for (std::uint32_t i = 0; i < 20; ++i) {
        positions.push_back(single(positionReport(211100000 + i)));
        messages.push_back(fragments(staticVoyage(211100000 + i), 2, std::to_string(i % 10), i % 2 ? "B" : "A"));
    }
    feed(positions);
    receiver.take();
    std::vector<std::string> stream;
    for (std::size_t pair = 0; pair < 20; pair += 2) {
        const auto& a = messages[pair];
        const auto& b = messages[pair + 1];
        for (const std::string& line : {a[0], b[0], a[1], b[1]})
            stream.push_back(line);
    }
    feed(stream);
    EXPECT_EQ(window.lblM[4]->value(), 20u);

    // What went out: each message whole, both fragments, in order of completion.
    std::vector<std::string> expected;
    for (std::size_t pair = 0; pair < 20; pair += 2)
        for (std::size_t m : {pair, pair + 1})
            expected.push_back(messages[m][0] + "\r\n" + messages[m][1] + "\r\n");
    const std::vector<std::string> sent = receiver.take();
    EXPECT_EQ(sent, expected);

    // gpsdecode reads the forwarded datagrams as the twenty static reports.
    std::vector<std::string> forwardedLines;
    for (const std::string& datagram : sent) {
        const std::size_t middle = datagram.find("\r\n");
        forwardedLines.push_back(datagram.substr(0, middle));
        forwardedLines.push_back(datagram.substr(middle + 2, datagram.size() - middle - 4));
    }
    std::set<std::string> mmsis;
    for (const std::string& object : gpsdecodeAis(forwardedLines)) {
        EXPECT_EQ(jsonField(object, "type"), "5");
        EXPECT_EQ(jsonField(object, "shipname"), "SHIP");
        EXPECT_EQ(jsonField(object, "destination"), "HARBOUR");
        mmsis.insert(jsonField(object, "mmsi"));
    }
    EXPECT_EQ(mmsis.size(), 20u);
    EXPECT_EQ(mmsis.count("211100000"), 1u);
    EXPECT_EQ(mmsis.count("211100019"), 1u);
}

} // namespace
