#include "core/aisparser.h"

#include "tests/core/aisparser/AisSentenceWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using aistest::withChecksum;

const std::string typeOneLine = "!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5C";

TEST(AisSentenceChecks, ParseHexByteTakesBothCasesAndRejectsOthers)
{
    struct Case {
        const char* digits;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"00", true, 0x00}, {"5C", true, 0x5C}, {"5c", true, 0x5C}, {"fF", true, 0xFF},
        {"A9", true, 0xA9}, {"G0", false, 0}, {"0g", false, 0}, {"*1", false, 0},
        {" 1", false, 0},   {"1", false, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t value = 0xEE;
        EXPECT_EQ(parseHexByte(c.digits, value), c.ok) << c.digits;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.digits;
        }
    }
}

TEST(AisSentenceChecks, ChecksumResultCodes)
{
    struct Case {
        std::string line;
        int code;
    };
    const Case cases[] = {
        {typeOneLine, 0},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5c", 0},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5D", 3},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5G", 3},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5", 2},
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0", 2},
        {"12345678", 1},
        {"!A*0000*", 1},
        {"", 1},
        {"123456*00", 3},
        // A line of exactly 9 characters is long enough: "$" skipped, "ABCDE" summed.
        {withChecksum("ABCDE", '$'), 0},
        // Any first character is skipped unexamined.
        {withChecksum("GPGGA,1,2", 'x'), 0},
        // An earlier "*" ends the sum: only "AB" counts, not "AB*CD".
        {"$AB*CD*03", 0},
        {withChecksum("AB*CD"), 3},
        // Checksums that differ only in their top bit: 0x5C given as 0xDC.
        {"!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*DC", 3},
        // A byte with its top bit set counts with all eight bits: 0x41 ^ 0x42 = 0x03,
        // ^ 0xC1 = 0xC2, ^ 0x43 = 0x81, ^ 0x44 = 0xC5; 0x45 differs from it in the top bit only.
        {"$AB\xC1" "CD*C5", 0},
        {"$AB\xC1" "CD*45", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkNmeaChecksum(c.line.c_str()), c.code) << c.line;
        EXPECT_EQ(checkNmeaChecksum(c.line.data(), c.line.size()), c.code) << c.line;
    }
}

TEST(AisSentenceChecks, EarlierStarAnywhereInALongLineEndsTheSum)
{
    // The sum is taken eight characters at a time; a "*" in any place of the body must end it.
    const std::string body = "AIVDM,2,1,3,A,55NBjP01mtGIL@CW;SM<D60EHTpN0000000000S30C6340t0Ht0000000000,2";
    for (std::size_t star = 0; star < body.size(); ++star) {
        std::string cut = body;
        cut[star] = '*';
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < star; ++i)
            sum ^= static_cast<std::uint8_t>(body[i]);
        char tail[4];
        std::snprintf(tail, sizeof tail, "*%02X", sum);
        const std::string line = "!" + cut + tail;
        EXPECT_EQ(checkNmeaChecksum(line.data(), line.size()), NMEA_CHECKSUM_OK) << line;
        std::snprintf(tail, sizeof tail, "*%02X", sum ^ 0x40);
        EXPECT_EQ(checkNmeaChecksum((line.substr(0, line.size() - 3) + tail).c_str()), NMEA_CHECKSUM_MISMATCH) << line;
    }
}

TEST(AisSentenceChecks, VdmFormTest)
{
    struct Case {
        std::string line;
        bool vdm;
    };
    // The checksum is not looked at, so the lines below carry a dummy one.
    const Case cases[] = {
        {typeOneLine, true},
        {"!AIVDO,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!BSVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!BIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"$AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!GPVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        // The AIS talkers of IEC 61162-1, and letters near them that name none.
        {"!ABVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ADVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ANVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ARVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ASVDO,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ATVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!AXVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!SAVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!ACVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AAVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!BAVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!SIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!SSVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!abVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDX,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVEM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"xAIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        // Sequence and channel fields.
        {"!AIVDM,2,1,7,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!AIVDM,2,1,,2,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!AIVDM,2,1,7,,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!AIVDM,1,1,,,15M67FC000G?ufbE`FepT@3n00Sa,0*00", true},
        {"!AIVDM,2,1,17,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDM,1,1,,AB,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDM,1,1,,D,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDM,1,1,X,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDM,12,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        {"!AIVDM,1,x,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*00", false},
        // Payload alphabet: "0"-"W" and "`"-"w".
        {"!AIVDM,1,1,,A,0000,0*00", true},
        {"!AIVDM,1,1,,A,0W`w,0*00", true},
        {"!AIVDM,1,1,,A,00X0,0*00", false},
        {"!AIVDM,1,1,,A,00_0,0*00", false},
        {"!AIVDM,1,1,,A,00x0,0*00", false},
        {"!AIVDM,1,1,,A,00/0,0*00", false},
        {"!AIVDM,1,1,,A,00,0,0*00", false},
        // Fill-bit field: a digit after the payload's comma; 6-9 pass the form test.
        {"!AIVDM,1,1,,A,0000,9*00", true},
        {"!AIVDM,1,1,,A,0000,x*00", false},
        {"!AIVDM,1,1,,A,0000;0*00", false},
        // Length: an empty payload fails; the shortest form (one payload character, empty
        // sequence and channel) has 19 characters.
        {"!AIVDM,1,1,,A,,0*00", false},
        {"!AIVDM,1,1,,,,0*00", false},
        {"!AIVDM,1,1,,,0,0*0", false},
        {"!AIVDM,1,1,,,0,0*00", true},
        {"!AIVDM,1,1,,,0,0*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isVdmSentence(c.line.c_str()), c.vdm) << c.line;
        EXPECT_EQ(isVdmSentence(c.line.data(), c.line.size()), c.vdm) << c.line;
    }
}

TEST(AisSentenceChecks, EveryCharacterOfALongPayloadIsTested)
{
    // The payload is tested eight characters at a time: each place of a 61-character payload
    // takes the alphabet's edges and the characters just outside them, with and without the top
    // bit (0xB0 is "0" with the top bit set).
    const struct {
        char c;
        bool vdm;
    } characters[] = {
        {'0', true},  {'W', true},  {'`', true},   {'w', true},   {'/', false},   {'X', false}, {'_', false},
        {'x', false}, {',', false}, {'\x01', false}, {'\xB0', false}, {'\xE0', false}, {'\xFF', false},
    };
    const std::string payload(61, 'H');
    for (std::size_t place = 0; place < payload.size(); ++place) {
        for (const auto& character : characters) {
            std::string changed = payload;
            changed[place] = character.c;
            const std::string line = "!AIVDM,1,1,,A," + changed + ",0*00";
            EXPECT_EQ(isVdmSentence(line.data(), line.size()), character.vdm) << place << " " << int(character.c);
            EXPECT_EQ(isVdmSentence(line.c_str()), character.vdm) << place << " " << int(character.c);
        }
    }
}

TEST(AisSentenceChecks, LineWithOtherFirstCharacterPassesChecksumButNotForm)
{
    const std::string line = withChecksum("AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0", '#');
    EXPECT_EQ(checkNmeaChecksum(line.c_str()), 0);
    EXPECT_FALSE(isVdmSentence(line.c_str()));
}

} // namespace
