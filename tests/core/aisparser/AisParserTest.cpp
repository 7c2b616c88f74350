/*
 * Feeds VDM sentences to an AISParser and checks what it assembles, decodes and keeps. Messages
 * are built field by field as bit strings, armoured and wrapped into sentences, so the expected
 * values stand next to the fields they come from. The order of calls is parse() for each line
 * until it returns true, then decode(), which returns the message type and fills the record of
 * that type, then reset() before the next message. The later tests cover how fragments join, how
 * several unfinished messages wait side by side, and which lines are dropped. The static bit, text
 * and key functions are also checked on small hand-worked buffers.
 */
#include "core/aisparser.h"

#include "tests/core/aisparser/AisSentenceWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using aistest::header;
using aistest::MessageBits;
using aistest::toSentence;
using aistest::toSentences;
using aistest::withChecksum;

// Builds a type 1 message with repeat indicator 1. The widths must add up to 168 bits (38 of
// header and 130 here), which is 28 armoured characters without fill bits; several tests compare
// totalBits() with 168.
MessageBits positionReport(std::uint32_t mmsi, std::int32_t longitude, std::int32_t latitude)
{
    MessageBits m = header(1, mmsi, 1);
    m.put(5, 4)            // navigation status
        .putSigned(-127, 8) // rate of turn
        .put(123, 10)       // speed
        .put(1, 1)          // accuracy
        .putSigned(longitude, 28)
        .putSigned(latitude, 27)
        .put(2345, 12) // course
        .put(511, 9)   // heading
        .put(59, 6)    // time stamp
        .put(0, 25);   // manoeuvre, spare, RAIM, radio
    return m;
}

// Builds a type 5 message of 38 + 386 = 424 bits, which armours to 71 characters with 2 fill bits.
// putText() cuts or pads the texts to their fixed widths, so the length stays 424 whatever names
// are passed.
MessageBits staticVoyage(std::uint32_t mmsi, const std::string& name, const std::string& destination)
{
    MessageBits m = header(5, mmsi);
    m.put(1, 2)
        .put(9123456, 30)
        .putText("CALL7", 7)
        .putText(name, 20)
        .put(70, 8)
        .put(200, 9)
        .put(30, 9)
        .put(10, 6)
        .put(12, 6)
        .put(1, 4)
        .put(0x6A5C7, 20) // ETA
        .put(123, 8)
        .putText(destination, 20)
        .put(1, 1) // DTE
        .put(0, 1);
    return m;
}

// Feeds the lines; true when the last one completed a message.
bool feed(AISParser& parser, const std::vector<std::string>& lines)
{
    // An empty list yields false. Each line overwrites the result, so a message completed by an
    // earlier line does not show in the return value.
    bool complete = false;
    for (const std::string& line : lines)
        complete = parser.parse(line.c_str());
    return complete;
}

// googletest builds a new fixture object for each test, so parser state does not carry over from
// one test to the next.
class AisParser : public ::testing::Test {
protected:
    // The parser is reset before its first line; the tests that make a parser of their own do the
    // same.
    AisParser() { parser.reset(); }
    AISParser parser;
};

TEST_F(AisParser, SingleFragmentPositionReportDecodesSignedPosition)
{
    // The three negative fields are stored as two's complement in 8, 28 and 27 bits. Rate of turn
    // -127 is 0x81, which would read as 129 without sign extension from the field's own width.
    const std::string line = toSentence(positionReport(244123456, -7654321, -3210987).bits(), "B");
    ASSERT_TRUE(parser.parse(line.c_str()));
    EXPECT_EQ(parser.totalBits(), 168);
    EXPECT_EQ(parser.fragmentCount, 1);
    EXPECT_EQ(parser.fragmentNumber, 1);
    EXPECT_EQ(parser.channel, 'B');
    ASSERT_EQ(parser.decode(), 1);
    EXPECT_EQ(parser.messageType, 1);
    EXPECT_EQ(parser.mmsi, 244123456u);
    const PositionReport& r = parser.positionReport;
    EXPECT_EQ(r.repeat, 1);
    EXPECT_EQ(r.mmsi, 244123456u);
    EXPECT_EQ(r.navigationStatus, 5);
    EXPECT_EQ(r.rateOfTurn, -127);
    EXPECT_EQ(r.speedOverGround, 123u);
    EXPECT_EQ(r.positionAccuracy, 1);
    EXPECT_EQ(r.longitude, -7654321);
    EXPECT_EQ(r.latitude, -3210987);
    EXPECT_EQ(r.courseOverGround, 2345u);
    EXPECT_EQ(r.trueHeading, 511u);
    EXPECT_EQ(r.timeStamp, 59);
}

// This sentence does not come from the sentence writer, so an error shared by the writer and the
// parser would show here. For example, the seventh payload character "C" is 19, or 010011; it
// covers bits 36 to 41, and its last four bits, 0011, are navigation status 3.
TEST_F(AisParser, KnownReceivedLineDecodes)
{
    ASSERT_TRUE(parser.parse("!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5C"));
    ASSERT_EQ(parser.decode(), 1);
    EXPECT_EQ(parser.positionReport.mmsi, 366053209u);
    EXPECT_EQ(parser.positionReport.navigationStatus, 3);
    EXPECT_EQ(parser.positionReport.longitude, -73404971);
    EXPECT_EQ(parser.positionReport.latitude, 22681271);
    EXPECT_EQ(parser.positionReport.courseOverGround, 2193u);
    EXPECT_EQ(parser.positionReport.trueHeading, 1u);
}

TEST_F(AisParser, TwoFragmentsWithUnevenFirstBitCountKeepEveryBit)
{
    const MessageBits message = staticVoyage(211000001, "SEA  HAWK", "HAMBURG");
    ASSERT_EQ(message.size(), 424);
    // 35 characters are 210 bits: the second fragment starts in the middle of a byte.
    const auto lines = toSentences(message.bits(), {35}, "3", "A");
    EXPECT_FALSE(parser.parse(lines[0].c_str()));
    // An unfinished message already counts its bits. The second fragment then brings 36
    // characters, 216 bits less 2 fill bits, and 210 + 214 gives 424.
    EXPECT_EQ(parser.totalBits(), 210);
    ASSERT_TRUE(parser.parse(lines[1].c_str()));
    EXPECT_EQ(parser.totalBits(), 424);
    ASSERT_EQ(parser.decode(), 5);
    const StaticVoyageData& r = parser.staticVoyage;
    EXPECT_EQ(r.mmsi, 211000001u);
    EXPECT_EQ(r.aisVersion, 1);
    EXPECT_EQ(r.imo, 9123456u);
    EXPECT_STREQ(r.callSign, "CALL7");
    // The two inner spaces are part of the name, while the "@" padding after it has the value 0
    // and ends the text.
    EXPECT_STREQ(r.name, "SEA  HAWK");
    EXPECT_EQ(r.shipType, 70);
    EXPECT_EQ(r.toBow, 200u);
    EXPECT_EQ(r.toStern, 30u);
    EXPECT_EQ(r.toPort, 10u);
    EXPECT_EQ(r.toStarboard, 12u);
    EXPECT_EQ(r.fixType, 1);
    // The ETA stays one raw 20-bit number; it is not split into its parts.
    EXPECT_EQ(r.eta, 0x6A5C7u);
    EXPECT_EQ(r.draught, 123);
    EXPECT_STREQ(r.destination, "HAMBURG");
    EXPECT_EQ(r.dte, 1);
    EXPECT_EQ(r.spare, 0);
}

TEST_F(AisParser, ChannelIsTakenFromTheChannelField)
{
    const std::string bits = positionReport(1, 0, 0).bits();
    // 312 bits make 52 characters without fill bits. Type 19 is 010011, armoured as 19 + 48 = 67,
    // "C". With an empty channel field this "C" follows directly after the comma, so a parser that
    // skipped empty fields would take it for the channel.
    const std::string typeNineteen = header(19, 2).put(0, 312 - 38).bits(); // armoured, it starts with "C"
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        char channel;
        int sequence;
    };
    // An empty sequence field reads as 0 and an empty channel as '\0'. In the last case the second
    // fragment has no channel, and the "B" from the first one has to survive it.
    const Case cases[] = {
        {"one fragment with a sequence digit", toSentences(bits, {}, "4", "C"), 'C', 4},
        {"one fragment without a sequence", toSentences(bits, {}, "", "B"), 'B', 0},
        {"one fragment on channel 2", toSentences(bits, {}, "", "2"), '2', 0},
        {"one fragment without a channel", toSentences(bits, {}, "7", ""), '\0', 7},
        {"two fragments without a sequence", toSentences(bits, {10}, "", "A"), 'A', 0},
        {"two fragments without sequence or channel", toSentences(typeNineteen, {20}, "", ""), '\0', 0},
        {"two fragments, the channel on the first only",
         {toSentences(bits, {10}, "6", "B")[0], toSentences(bits, {10}, "6", "")[1]}, 'B', 6},
    };
    for (const Case& c : cases) {
        // reset() keeps the channel of the previous message, so a shared parser could pass a case
        // with a value left over from the case before.
        AISParser fresh;
        fresh.reset();
        ASSERT_TRUE(feed(fresh, c.lines)) << c.name;
        EXPECT_EQ(fresh.channel, c.channel) << c.name;
        EXPECT_EQ(fresh.sequenceId, c.sequence) << c.name;
    }
    // Holds the test data to its purpose: the payload of the fragment without a channel really
    // begins with "C".
    EXPECT_EQ(toSentences(typeNineteen, {20}, "", "")[0].substr(0, 14), "!AIVDM,2,1,,,C");
}

TEST_F(AisParser, TextMapsTheSixBitAlphabet)
{
    std::uint8_t buffer[16] = {};
    // Six characters and the terminator need seven bytes.
    char text[8];
    // Values 1 ("A"), 32 (" "), 0, 33 ("!"), 31 ("_"), 63 ("?").
    MessageBits m;
    m.put(1, 6).put(32, 6).put(0, 6).put(33, 6).put(31, 6).put(63, 6);
    // Packs the bit string most significant bit first: bit 10, for instance, goes to byte 1 under
    // the mask 0x80 >> 2 = 0x20.
    for (int i = 0; i < m.size(); ++i)
        if (m.bits()[static_cast<std::size_t>(i)] == '1')
            buffer[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    // The result is the number of whole characters in the field, 36 / 6 = 6, and not the length of
    // the C string, which ends at the zero value after two characters.
    EXPECT_EQ(AISParser::getText(buffer, 0, 36, text), 6);
    EXPECT_STREQ(text, "A "); // a zero value ends the text
    // The characters after the zero value are written too, so the buffer holds "A", " ", 0, "!",
    // "_", "?" and a terminator. The caller's buffer therefore needs room for the whole field even
    // when the text ends early.
    EXPECT_STREQ(text + 3, "!_?");
    // Five bits are less than one character, which gives the count 0 and an empty text.
    EXPECT_EQ(AISParser::getText(buffer, 12, 5, text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(AisParser, ZeroNameDecodesEmptyAndTrailingSpacesStay)
{
    // The empty name is sent as 20 "@" characters, all zero bits. The two spaces of the
    // destination are real characters with the value 32, so they stay although padding follows
    // them.
    ASSERT_TRUE(feed(parser, toSentences(staticVoyage(1, "", "PORT  ").bits(), {40})));
    parser.decode();
    EXPECT_STREQ(parser.staticVoyage.name, "");
    EXPECT_STREQ(parser.staticVoyage.destination, "PORT  ");
}

TEST_F(AisParser, BitFieldsTable)
{
    const std::uint8_t buffer[16] = {0xF0, 0x0F, 0x80, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        int start;
        int count;
        std::uint32_t bits;
        std::int32_t signedBits;
    };
    // The signed value takes the field's first bit as its sign: 12/5 is 11111 and reads as 31 or
    // -1, while 8/10 is 0000111110 and reads as 62 both ways. 39/32 begins on the last bit of a
    // byte and so touches five bytes, which a single 32-bit load does not cover.
    const Case cases[] = {
        {0, 1, 1, -1},          {0, 4, 15, -1},          {4, 8, 0x00, 0},
        {4, 12, 0x00F, 15},     {12, 5, 0x1F, -1},       {16, 1, 1, -1},
        {17, 7, 0, 0},          {39, 1, 1, -1},          {39, 32, 0xFFFFFFFF, -1},
        {40, 32, 0xFFFFFFFF, -1}, {16, 32, 0x800001FF, -2147483137}, {8, 10, 0x03E, 62},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AISParser::getBits(buffer, c.start, c.count), c.bits) << c.start << "/" << c.count;
        EXPECT_EQ(AISParser::getSignedBits(buffer, c.start, c.count), c.signedBits) << c.start << "/" << c.count;
    }
}

TEST_F(AisParser, DearmourAndPackFollowTheSixBitAlphabet)
{
    // "W" and "`" lie on either side of the gap in the armouring alphabet: up to "W" (87) the
    // value is the code less 48, giving 39, and from "`" (96) it is the code less 56, giving 40.
    // "0" and "w" are the two ends, 0 and 63.
    char values[] = {'0', 'W', '`', 'w', '1', 'P', 'h', '0'};
    // Works in place: the characters are replaced by their six-bit values, which is the form
    // packSixBits() takes.
    AISParser::dearmour(values, 8);
    const char expected[] = {0, 39, 40, 63, 1, 32, 48, 0};
    EXPECT_EQ(std::memcmp(values, expected, 8), 0);
    // Eight values of six bits are 48 bits, exactly six bytes.
    std::uint8_t bytes[6];
    AISParser::packSixBits(values, bytes, 8);
    // 000000 100111 101000 111111 | 000001 100000 110000 000000
    const std::uint8_t packed[] = {0x02, 0x7A, 0x3F, 0x06, 0x0C, 0x00};
    EXPECT_EQ(std::memcmp(bytes, packed, 6), 0);
}

TEST_F(AisParser, KeyIsEqualForEqualMessagesAndZeroUnderFourBytes)
{
    const std::string line = toSentence(positionReport(244123456, 100, 200).bits());
    parser.parse(line.c_str());
    // The key has to be read before reset(), which discards the bits it is computed from.
    const std::uint32_t first = parser.crc();
    parser.reset();
    parser.parse(line.c_str());
    EXPECT_EQ(parser.crc(), first);
    parser.reset();
    // The MMSI is one higher than an even number, so the two messages differ in a single bit.
    parser.parse(toSentence(positionReport(244123457, 100, 200).bits()).c_str());
    EXPECT_NE(parser.crc(), first);

    struct Case {
        std::string bits;
        std::uint32_t key;
    };
    // The limit counts bytes, and a partly filled last byte counts as one: 24 bits are three bytes
    // and give 0, but 25 bits take four bytes and give a key. Those 25 bits sit left-aligned with
    // zeros behind them, so the key is 0x1234567 << 7 = 0x91A2B380.
    const Case cases[] = {
        {std::string(24, '1'), 0},
        {std::string(6, '1'), 0},
        // Four bytes: the register is inverted twice, so the key is the bytes themselves.
        {MessageBits().put(0x12345678, 32).bits(), 0x12345678},
        {MessageBits().put(0x1234567, 25).bits(), 0x91A2B380},
    };
    for (const Case& c : cases) {
        parser.reset();
        parser.parse(toSentence(c.bits).c_str());
        EXPECT_EQ(parser.crc(), c.key) << c.bits;
    }
}

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, initial register all ones, no reflection, no final
// inversion), bit by bit.
std::uint32_t mpeg2Crc(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t reg = 0xFFFFFFFF;
    for (std::uint8_t byte : bytes) {
        // The byte enters at the top of the register because this CRC works from the most
        // significant bit down; the bit shifted out decides whether the polynomial is XOR-ed in.
        reg ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    }
    return reg;
}

TEST_F(AisParser, KeyOfEveryLengthAgreesWithTheStandardCrc)
{
    // The key runs the message through the CRC register without the four zero bytes a CRC
    // appends: it is the inverted MPEG-2 CRC of all but the last four bytes, XOR-ed with those
    // four (most significant first). The helper is held to the standard's check value first.
    const std::string check = "123456789";
    ASSERT_EQ(mpeg2Crc(std::vector<std::uint8_t>(check.begin(), check.end())), 0x0376E6E7u);
    // The fixed seed gives the same messages on every run, so a failing length can be repeated.
    std::mt19937 random(1102);
    // Takes every length from 32 to 200 bits, then every 37th up to 1088. It starts at 32 because
    // shorter messages can have fewer than four bytes, and the split below needs four.
    for (int bits = 32; bits <= 1100; bits += bits < 200 ? 1 : 37) {
        MessageBits m;
        m.putRandom(random, bits);
        // Rounds up to whole bytes, so 33 bits take five; the unused bits of the last byte stay
        // zero and count towards the expected key.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bits + 7) / 8);
        for (int i = 0; i < bits; ++i)
            if (m.bits()[static_cast<std::size_t>(i)] == '1')
                bytes[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        // At 32 bits nothing is left in front. The CRC of no bytes is the initial register, all
        // ones, and ~(0xFFFFFFFF ^ last) is the four bytes themselves.
        const std::size_t front = bytes.size() - 4;
        const std::uint32_t last = std::uint32_t{bytes[front]} << 24 | std::uint32_t{bytes[front + 1]} << 16 |
                                   std::uint32_t{bytes[front + 2]} << 8 | bytes[front + 3];
        bytes.resize(front);
        // In one to three fragments, so that fragments join at every bit offset.
        parser.reset();
        const std::vector<std::string> lines = aistest::toEvenSentences(m.bits(), 1 + bits % 3, "3", "A");
        for (const std::string& line : lines)
            parser.parse(line.c_str());
        // Checked before the key, so that a fragment that failed to join is reported as such and
        // not as a wrong key.
        ASSERT_EQ(parser.heldFragments(), static_cast<int>(lines.size())) << bits;
        ASSERT_EQ(parser.totalBits(), bits);
        EXPECT_EQ(parser.crc(), ~(mpeg2Crc(bytes) ^ last)) << bits << " bits";
    }
}

TEST_F(AisParser, StaticReportPartsKeepEachOthersFields)
{
    // Part B is decoded first, so the decoding of part A that follows has fields it could
    // overwrite. Both parts go into the same staticReport record, and each may touch only its own
    // fields and the part number.
    MessageBits partB = header(24, 211000002);
    partB.put(1, 2).put(37, 8).putText("VND1234", 7).putText("DK1234", 7).put(15, 9).put(5, 9).put(3, 6).put(2, 6).put(0, 6);
    MessageBits partA = header(24, 211000002);
    partA.put(0, 2).putText("LITTLE DUCK", 20);

    ASSERT_TRUE(parser.parse(toSentence(partB.bits()).c_str()));
    ASSERT_EQ(parser.decode(), 24);
    parser.reset();
    ASSERT_TRUE(parser.parse(toSentence(partA.bits()).c_str()));
    parser.decode();
    // A reference, so the checks in the loop below see the record as each later decode() leaves
    // it.
    const StaticReport& r = parser.staticReport;
    EXPECT_EQ(r.partNumber, 0);
    EXPECT_STREQ(r.name, "LITTLE DUCK");
    EXPECT_EQ(r.shipType, 37);
    EXPECT_STREQ(r.vendorId, "VND1234");
    EXPECT_STREQ(r.callSign, "DK1234");
    EXPECT_EQ(r.toBow, 15u);
    EXPECT_EQ(r.toStern, 5u);
    EXPECT_EQ(r.toPort, 3u);
    EXPECT_EQ(r.toStarboard, 2u);

    for (int part : {2, 3}) {
        // Bits 38 and 39 hold the part number and the next eight the ship type. The type changes
        // from 37 to 52 so that the value kept from the earlier part B cannot satisfy the check.
        partB.set(38, static_cast<std::uint64_t>(part), 2).set(40, 52, 8);
        parser.reset();
        parser.parse(toSentence(partB.bits()).c_str());
        parser.decode();
        EXPECT_EQ(r.partNumber, part);
        EXPECT_EQ(r.shipType, 52) << "part " << part << " decodes as part B";
        EXPECT_STREQ(r.name, "LITTLE DUCK");
    }
}

TEST_F(AisParser, BinaryBroadcastFillsItsHeaderOnly)
{
    // Gives the position record values of its own, so that the last two checks can tell whether
    // decoding a type 8 message disturbs it.
    parser.parse(toSentence(positionReport(7, 1, 2).bits()).c_str());
    parser.decode();
    parser.reset();
    MessageBits m = header(8, 211000003, 2);
    // 64 one-bits follow the application identifier, so reading it too far to the right would give
    // something other than 0xABCD.
    m.put(3, 2).put(0xABCD, 16).put(0xFFFFFFFF, 32).put(0xFFFFFFFF, 32);
    parser.parse(toSentence(m.bits()).c_str());
    ASSERT_EQ(parser.decode(), 8);
    EXPECT_EQ(parser.binaryBroadcast.repeat, 2);
    EXPECT_EQ(parser.binaryBroadcast.mmsi, 211000003u);
    EXPECT_EQ(parser.binaryBroadcast.spare, 3);
    EXPECT_EQ(parser.binaryBroadcast.applicationId, 0xABCDu);
    EXPECT_EQ(parser.positionReport.mmsi, 7u) << "other records keep their values";
    EXPECT_EQ(parser.positionReport.latitude, 2);
}

TEST_F(AisParser, ResetKeepsHeaderAndRecords)
{
    parser.parse(toSentence(positionReport(99, 1, 2).bits(), "B").c_str());
    parser.decode();
    // Only the assembled bits and fragments go. The header fields and decoded records remain
    // readable, so after a reset they describe the previous message until the next one is decoded.
    parser.reset();
    EXPECT_EQ(parser.totalBits(), 0);
    EXPECT_EQ(parser.heldFragments(), 0);
    EXPECT_EQ(parser.messageType, 1);
    EXPECT_EQ(parser.mmsi, 99u);
    EXPECT_EQ(parser.channel, 'B');
    EXPECT_EQ(parser.positionReport.mmsi, 99u);
}

TEST_F(AisParser, ShortMessageOfLongTypeReadsZerosEvenAfterADroppedAssembly)
{
    // A first fragment full of ones is given up when a new message starts.
    const std::string ones(300, '1');
    EXPECT_FALSE(parser.parse(toSentences(ones, {40}, "1", "A")[0].c_str()));
    // Only 70 of the 424 bits of a type 5 message are sent, and decode() still accepts it. The
    // call sign would begin at bit 70, right behind the end, so that field and those after it must
    // read as zeros, with none of the 240 one-bits sent before showing through.
    MessageBits shortStatic = header(5, 211000004);
    shortStatic.put(0, 2).put(42, 30);
    ASSERT_TRUE(parser.parse(toSentence(shortStatic.bits()).c_str()));
    ASSERT_EQ(parser.decode(), 5);
    EXPECT_EQ(parser.staticVoyage.imo, 42u);
    EXPECT_STREQ(parser.staticVoyage.callSign, "");
    EXPECT_STREQ(parser.staticVoyage.name, "");
    EXPECT_EQ(parser.staticVoyage.draught, 0);
    EXPECT_EQ(parser.staticVoyage.dte, 0);
}

// Fragment assembly: which fragments join the message being assembled.
struct FragmentStep {
    std::string line;
    bool complete;
    // Counts the fragments of the message the last line belongs to. It is 0 after a dropped line
    // even while another message still waits for its next fragment.
    int held;
};

struct AssemblyCase {
    const char* name;
    std::vector<FragmentStep> steps;
    std::uint32_t decodedMmsi; // of the message completed by the last step; 0 when none
};

std::vector<std::string> twoFragmentMessage(std::uint32_t mmsi, const std::string& sequence,
                                            const std::string& channel)
{
    // 30 of the 71 characters go into the first fragment and 41 into the second.
    return toSentences(staticVoyage(mmsi, "NAME", "DEST").bits(), {30}, sequence, channel);
}

std::vector<AssemblyCase> assemblyCases()
{
    const auto a = twoFragmentMessage(1001, "1", "A");
    const auto b = twoFragmentMessage(1002, "2", "A");
    // Differs from `a` in the channel only. Two different channels keep fragments apart, whereas
    // an empty channel on either side, as in `noChannel`, matches.
    const auto onChannelB = twoFragmentMessage(1001, "1", "B");
    const auto noChannel = twoFragmentMessage(1001, "1", "");
    const auto threeParts = toSentences(staticVoyage(1003, "N", "D").bits(), {25, 25}, "3", "A");
    // Shares sequence identifier and channel with `a`, so only the fragment count of 3 keeps its
    // second fragment out of that message.
    const auto countThree = toSentences(staticVoyage(1004, "N", "D").bits(), {30, 30}, "1", "A");
    const std::string single = toSentence(positionReport(1005, 0, 0).bits());
    // This line and the three after it contradict their own count or number, yet most of them
    // carry the sequence and channel of `a`. Joining one would add 6 characters, 36 bits, to the
    // message.
    const std::string numberZero = withChecksum("AIVDM,2,0,1,A,000000,0");
    const std::string numberAboveCount = withChecksum("AIVDM,2,3,1,A,000000,0");
    const std::string twoOfOne = withChecksum("AIVDM,1,2,1,A,000000,0");
    const std::string countZero = withChecksum("AIVDM,0,0,1,A,000000,0");
    const std::string oneOfZero = withChecksum("AIVDM,0,1,1,,000000,0");
    // In the skipped-fragment case the third fragment arrives while the second is due. That gives
    // up the waiting message as well, so the second fragment finds nothing to join when it comes.
    return {
        {"two fragments in order", {{a[0], false, 1}, {a[1], true, 2}}, 1001},
        {"first fragment restarts the assembly", {{a[0], false, 1}, {b[0], false, 1}, {b[1], true, 2}}, 1002},
        {"orphan of another sequence identifier leaves the assembly be",
         {{a[0], false, 1}, {b[1], false, 0}, {a[1], true, 2}}, 1001},
        {"a later fragment on another channel is an orphan",
         {{a[0], false, 1}, {onChannelB[1], false, 0}, {a[1], true, 2}}, 1001},
        {"a fragment of another count leaves the assembly be",
         {{a[0], false, 1}, {countThree[1], false, 0}, {a[1], true, 2}}, 1001},
        {"skipped fragment drops both",
         {{threeParts[0], false, 1}, {threeParts[2], false, 0}, {threeParts[1], false, 0}}, 0},
        {"repeated first fragment restarts", {{a[0], false, 1}, {a[0], false, 1}, {a[1], true, 2}}, 1001},
        {"orphan later fragment is dropped", {{a[1], false, 0}}, 0},
        {"orphan after a completed and reset message", {{single, true, 1}, {a[1], false, 0}}, 0},
        {"fragment number zero is dropped alone", {{a[0], false, 1}, {numberZero, false, 0}, {a[1], true, 2}}, 1001},
        {"fragment number above count is dropped alone",
         {{a[0], false, 1}, {numberAboveCount, false, 0}, {a[1], true, 2}}, 1001},
        {"fragment 2 of 1 is dropped alone", {{a[0], false, 1}, {twoOfOne, false, 0}, {a[1], true, 2}}, 1001},
        {"fragment count zero is dropped alone",
         {{a[0], false, 1}, {countZero, false, 0}, {oneOfZero, false, 0}, {a[1], true, 2}}, 1001},
        {"a line numbered outside its count starts nothing", {{numberAboveCount, false, 0}, {a[1], false, 0}}, 0},
        {"lost last fragment: the next message starts clean",
         {{a[0], false, 1}, {single, true, 1}}, 1005},
        {"interleaved messages on two channels both complete",
         {{a[0], false, 1}, {twoFragmentMessage(1006, "2", "B")[0], false, 1}, {a[1], true, 2},
          {twoFragmentMessage(1006, "2", "B")[1], true, 2}},
         1006},
        {"same sequence identifier on two channels: two assemblies",
         {{a[0], false, 1}, {onChannelB[0], false, 1}, {onChannelB[1], true, 2}, {a[1], true, 2}}, 1001},
        {"a later fragment without a channel joins its sequence",
         {{a[0], false, 1}, {noChannel[1], true, 2}}, 1001},
        {"a first fragment without a channel takes a later one with a channel",
         {{noChannel[0], false, 1}, {a[1], true, 2}}, 1001},
        {"a single-fragment message between two fragments leaves the assembly be",
         {{a[0], false, 1}, {single, true, 1}, {a[1], true, 2}}, 1001},
        {"three fragments in order",
         {{threeParts[0], false, 1}, {threeParts[1], false, 2}, {threeParts[2], true, 3}}, 1003},
    };
}

TEST_F(AisParser, FragmentAssemblyRules)
{
    for (const AssemblyCase& c : assemblyCases()) {
        // Each case starts without waiting fragments; many of them use the same sequence
        // identifiers and would otherwise join one another's messages.
        AISParser fresh;
        fresh.reset();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const FragmentStep& step = c.steps[i];
            EXPECT_EQ(fresh.parse(step.line.c_str()), step.complete) << c.name << ", step " << i;
            EXPECT_EQ(fresh.heldFragments(), step.held) << c.name << ", step " << i;
            if (step.held == 0) {
                EXPECT_EQ(fresh.totalBits(), 0) << c.name << ", step " << i;
            }
            // Like the road: a completed message is decoded and the parser reset, except at the end.
            if (step.complete && i + 1 < c.steps.size())
                fresh.reset();
        }
        // The MMSI tells which of the competing messages was completed, and the length shows that
        // it holds its own bits only: 424 for type 5, 168 for type 1.
        if (c.decodedMmsi != 0) {
            fresh.decode();
            EXPECT_EQ(fresh.mmsi, c.decodedMmsi) << c.name;
            // Nothing of a dropped line found its way into the message.
            EXPECT_EQ(fresh.totalBits(), fresh.messageType == 5 ? 424 : 168) << c.name;
        }
    }
}

TEST_F(AisParser, MessagesBeyondTheSlotsPushOutTheOneStartedFirst)
{
    // Nine two-part messages started on sequence identifiers 0 to 8 before any second part: the
    // eight slots hold the last eight; the first gives way.
    std::vector<std::vector<std::string>> started;
    for (int i = 0; i <= 8; ++i) {
        started.push_back(twoFragmentMessage(2000 + static_cast<std::uint32_t>(i), std::to_string(i), "A"));
        EXPECT_FALSE(parser.parse(started.back()[0].c_str())) << i;
    }
    // The message on sequence 0 has lost its slot, so its second part is an orphan, and dropping
    // it must leave the eight waiting messages alone.
    EXPECT_FALSE(parser.parse(started[0][1].c_str()));
    EXPECT_EQ(parser.heldFragments(), 0);
    for (int i = 8; i >= 1; --i) {
        ASSERT_TRUE(parser.parse(started[static_cast<std::size_t>(i)][1].c_str())) << i;
        parser.decode();
        EXPECT_EQ(parser.mmsi, 2000u + static_cast<std::uint32_t>(i));
        // messageLines() returns the sentences of this message alone, in order, each ended with
        // "\r\n" although they were fed without line ends.
        EXPECT_EQ(parser.messageLines(), started[static_cast<std::size_t>(i)][0] + "\r\n" +
                                             started[static_cast<std::size_t>(i)][1] + "\r\n");
        parser.reset();
    }
}

TEST_F(AisParser, AnAssemblyNotContinuedWithinSixteenLinesIsGivenUp)
{
    // The first fragment is line n; with 15 lines between, the second is line n + 16, still
    // within 16 lines; with 16 between it is line n + 17 and finds nothing to join.
    const std::string between = toSentence(positionReport(4000, 0, 0).bits(), "B");
    for (const auto& [linesBetween, completes] : {std::pair{15, true}, std::pair{16, false}}) {
        AISParser fresh;
        fresh.reset();
        const auto message = twoFragmentMessage(4001, "7", "A");
        fresh.parse(message[0].c_str());
        for (int i = 0; i < linesBetween; ++i) {
            // Each line between is a complete message that is reset at once; this ages the waiting
            // message but does not discard it.
            fresh.parse(between.c_str());
            fresh.reset();
        }
        EXPECT_EQ(fresh.parse(message[1].c_str()), completes) << linesBetween << " lines between";
    }
}

TEST_F(AisParser, ResetGivesUpOnlyTheMessageHeldNow)
{
    const auto waiting = twoFragmentMessage(3001, "3", "B");
    const auto other = twoFragmentMessage(3002, "4", "B");
    parser.parse(waiting[0].c_str());
    parser.parse(other[0].c_str());
    // The message held now is the one the last parsed line belongs to, here `other`; `waiting`
    // keeps its place although it started earlier.
    parser.reset(); // gives up the message of `other`
    EXPECT_EQ(parser.totalBits(), 0);
    EXPECT_FALSE(parser.parse(other[1].c_str()));
    ASSERT_TRUE(parser.parse(waiting[1].c_str()));
    parser.decode();
    EXPECT_EQ(parser.mmsi, 3001u);
}

TEST_F(AisParser, CompletedMessageNotResetIsReplacedByTheNextFirstFragment)
{
    ASSERT_TRUE(parser.parse(toSentence(positionReport(1, 0, 0).bits()).c_str()));
    ASSERT_TRUE(parser.parse(toSentence(positionReport(2, 0, 0).bits()).c_str()));
    // 168 and not 336: without a reset the second message replaces the first instead of being
    // appended to it.
    EXPECT_EQ(parser.totalBits(), 168);
    parser.decode();
    EXPECT_EQ(parser.mmsi, 2u);
}

// Takes the fill count as given, including values that toSentences() cannot produce because it
// works the count out from the bits. Sequence 5 and channel A are fixed, so lines with the same
// count belong to one message.
std::string fragmentLine(int count, int number, const std::string& payload, int fill)
{
    return withChecksum("AIVDM," + std::to_string(count) + "," + std::to_string(number) + ",5,A," + payload +
                        "," + std::to_string(fill));
}

TEST_F(AisParser, OversizedInputIsDroppedWithTheAssembly)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool lastComplete;
        int lastHeld;
        int lastTotalBits;
    };
    const std::string full(2000, 'w');
    // One payload may have 2000 characters and one message 16000 bits. 2000 characters give 12000
    // bits and 667 give 4002; less 2 fill bits the sum is exactly 16000, less 1 it is 16001 and
    // everything is dropped. Fill bits are measured against their own payload: 9 exceeds the 6
    // bits of "0" even with 24 bits already held, while 8 of 24 leaves 16. Removing all 6 bits
    // still completes a message, of length 0.
    const Case cases[] = {
        {"payload of 2000 characters", {fragmentLine(1, 1, full, 0)}, true, 1, 12000},
        {"payload of 2001 characters", {fragmentLine(1, 1, full + "w", 0)}, false, 0, 0},
        {"message of exactly 2000 bytes",
         {fragmentLine(2, 1, full, 0), fragmentLine(2, 2, std::string(667, '0'), 2)}, true, 2, 16000},
        {"message one bit over 2000 bytes",
         {fragmentLine(2, 1, full, 0), fragmentLine(2, 2, std::string(667, '0'), 1)}, false, 0, 0},
        {"fill bits above the payload's bits", {fragmentLine(1, 1, "0", 7)}, false, 0, 0},
        {"fill bits above the payload's bits drop the assembly",
         {fragmentLine(2, 1, "0000", 0), fragmentLine(2, 2, "0", 9)}, false, 0, 0},
        {"fill bits equal to the payload's bits", {fragmentLine(1, 1, "0", 6)}, true, 1, 0},
        {"fill digit above 5 within the payload", {fragmentLine(1, 1, "0000", 8)}, true, 1, 16},
    };
    for (const Case& c : cases) {
        AISParser fresh;
        fresh.reset();
        bool complete = false;
        for (const std::string& line : c.lines) {
            // Shows that each line has a correct checksum and is a VDM sentence, so a line that is
            // dropped is dropped for its size or fill count.
            ASSERT_EQ(checkNmeaChecksum(line.c_str()), 0) << c.name;
            ASSERT_TRUE(isVdmSentence(line.c_str())) << c.name;
            complete = fresh.parse(line.c_str());
        }
        EXPECT_EQ(complete, c.lastComplete) << c.name;
        EXPECT_EQ(fresh.heldFragments(), c.lastHeld) << c.name;
        EXPECT_EQ(fresh.totalBits(), c.lastTotalBits) << c.name;
    }
}

TEST_F(AisParser, BitsOfALongAssemblyLandWhereTheyBelong)
{
    // 2000 characters of "w" are 12000 one-bits; 667 zero characters less 2 fill bits follow.
    parser.parse(fragmentLine(2, 1, std::string(2000, 'w'), 0).c_str());
    ASSERT_TRUE(parser.parse(fragmentLine(2, 2, std::string(666, '0') + "1", 2).c_str()));
    EXPECT_EQ(AISParser::getBits(parser.payload(), 11968, 32), 0xFFFFFFFFu);
    // The field crosses the seam at bit 12000: ten ones from the first fragment, then ten zeros
    // from the second, give 0xFFC00.
    EXPECT_EQ(AISParser::getBits(parser.payload(), 11990, 20), 0xFFC00u);
    // The last character "1" is 000001; its last bit is a fill bit, so nothing of it stays.
    EXPECT_EQ(AISParser::getBits(parser.payload(), 15968, 32), 0u);
}

} // namespace
