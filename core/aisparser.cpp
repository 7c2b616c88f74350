#include "core/aisparser.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

int digitOrZero(char c) { return IsAsciiDigit(c) ? c - '0' : 0; }

// Characters of the armoured six-bit alphabet: "0" to "W" and the grave accent to "w".
bool isPayloadCharacter(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return (code >= 48 && code <= 87) || (code >= 96 && code <= 119);
}

// Talkers of AIS equipment: those of IEC 61162-1 (base station AB, dependent base station AD,
// mobile station AI, aid to navigation AN, receiving station AR, limited base station AS,
// transmitting station AT, simplex repeater AX, base station BS, physical shore station SA) and
// BI, which the station has always taken.
constexpr char aisTalkers[][3] = {"AB", "AD", "AI", "AN", "AR", "AS", "AT", "AX", "BI", "BS", "SA"};

bool isAisTalker(char first, char second)
{
    for (const char* talker : aisTalkers)
        if (talker[0] == first && talker[1] == second)
            return true;
    return false;
}

bool isChannelCharacter(char c)
{
    return c == 'A' || c == 'B' || c == 'C' || c == '1' || c == '2' || c == '3';
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Lines are looked at eight characters at a time, as one 64-bit word: the tests below hold for
// each byte of the word alike, whatever the machine's byte order.
constexpr std::uint64_t everyByte = 0x0101010101010101;
constexpr std::uint64_t highBits = 0x8080808080808080;
constexpr std::uint64_t lowBits = ~highBits;

std::uint64_t eightCharacters(const char* text)
{
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    return word;
}

// The high bit of each byte of `word` that is zero, and nothing else (no borrow between bytes).
std::uint64_t zeroBytes(std::uint64_t word) { return ~(((word & lowBits) + lowBits) | word | lowBits); }

bool holds(std::uint64_t word, char c) { return zeroBytes(word ^ (everyByte * static_cast<unsigned char>(c))) != 0; }

// Whether each of the eight characters is one of isPayloadCharacter's: 48-87 or 96-119. A byte
// below 128 plus (128 - low) reaches 128 when it is at least `low`, without a carry out.
bool allPayloadCharacters(std::uint64_t word)
{
    const std::uint64_t sevenBits = word & lowBits;
    const std::uint64_t digitsToW = (sevenBits + everyByte * 80) & ~(sevenBits + everyByte * 40);
    const std::uint64_t graveToW = (sevenBits + everyByte * 32) & ~(sevenBits + everyByte * 8);
    return ((digitsToW | graveToW) & ~word & highBits) == highBits;
}

// The XOR of the eight bytes of `wide`.
std::uint8_t foldedXor(std::uint64_t wide)
{
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    return static_cast<std::uint8_t>(wide);
}

// XOR of `count` characters, eight at a time.
std::uint8_t xorOf(const char* text, std::size_t count)
{
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        wide ^= eightCharacters(text + i);
    std::uint8_t sum = foldedXor(wide);
    for (; i < count; ++i)
        sum ^= static_cast<std::uint8_t>(text[i]);
    return sum;
}

// The six-bit value of each armoured character: c - 48 up to "X", else c - 56, modulo 64.
constexpr auto sixBitValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (int code = 0; code < 256; ++code)
        values[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>((code <= 'X' ? code - 48 : code - 56) & 63);
    return values;
}();

std::uint8_t sixBits(char c) { return sixBitValues[static_cast<unsigned char>(c)]; }

// Four bytes, most significant first.
std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

constexpr std::uint32_t CRC_POLYNOMIAL = 0x04C11DB7;
constexpr int MAX_MESSAGE_BITS = AISParser::PAYLOAD_BYTES * 8;

// The MSB-first CRC-32 table (crcTables[0]) and seven more for eight bytes at a time: entry i of
// table k is i times x^(32 + 8k) modulo the polynomial. Made once, by the compiler, for every parser.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables crcTables = [] {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ CRC_POLYNOMIAL : entry << 1;
        tables[0][i] = entry;
    }
    for (std::size_t table = 1; table < 8; ++table) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[table - 1][i];
            tables[table][i] = previous << 8 ^ tables[0][previous >> 24];
        }
    }
    return tables;
}();

} // namespace

bool parseHexByte(const char* digits, std::uint8_t& value)
{
    const int high = hexDigitValue(digits[0]);
    if (high < 0)
        return false;
    const int low = hexDigitValue(digits[1]);
    if (low < 0)
        return false;
    value = static_cast<std::uint8_t>(high << 4 | low);
    return true;
}

int checkNmeaChecksum(const char* line)
{
    return checkNmeaChecksum(line, std::strlen(line));
}

int checkNmeaChecksum(const char* line, std::size_t length)
{
    if (length < 9)
        return NMEA_CHECKSUM_TOO_SHORT;
    if (line[length - 3] != '*')
        return NMEA_CHECKSUM_NO_STAR;
    std::uint8_t expected = 0;
    if (!parseHexByte(line + length - 2, expected))
        return NMEA_CHECKSUM_MISMATCH;
    // The first character ("!" or "$") is not part of the sum; the sum ends at the first "*",
    // which may lie before the one of the checksum. The sum runs up to that one, eight
    // characters at a time, looking out for an earlier "*" as it goes.
    const char* const first = line + 1;
    const std::size_t count = length - 4;
    std::uint64_t wide = 0;
    bool earlierStar = false;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t word = eightCharacters(first + i);
        wide ^= word;
        earlierStar |= holds(word, '*');
    }
    for (std::size_t j = i; j < count; ++j)
        earlierStar |= first[j] == '*';
    std::uint8_t sum;
    if (earlierStar) {
        const auto* const star = static_cast<const char*>(std::memchr(first, '*', count));
        sum = xorOf(first, static_cast<std::size_t>(star - first));
    } else {
        sum = foldedXor(wide) ^ xorOf(first + i, count - i);
    }
    return sum == expected ? NMEA_CHECKSUM_OK : NMEA_CHECKSUM_MISMATCH;
}

bool isVdmSentence(const char* line)
{
    return isVdmSentence(line, std::strlen(line));
}

bool isVdmSentence(const char* line, std::size_t length)
{
    if (length < 18)
        return false;
    if (line[0] != '!' && line[0] != '$')
        return false;
    if (!isAisTalker(line[1], line[2]))
        return false;
    if (line[3] != 'V' || line[4] != 'D' || (line[5] != 'M' && line[5] != 'O'))
        return false;
    if (line[6] != ',')
        return false;
    if (!IsAsciiDigit(line[7]) || line[8] != ',')
        return false; // fragment count
    if (!IsAsciiDigit(line[9]) || line[10] != ',')
        return false; // fragment number

    std::size_t channelField;
    if (line[11] == ',')
        channelField = 12; // empty sequence identifier
    else if (IsAsciiDigit(line[11]) && line[12] == ',')
        channelField = 13;
    else
        return false;

    std::size_t payloadStart;
    if (line[channelField] == ',')
        payloadStart = channelField + 1;
    else if (isChannelCharacter(line[channelField]) && line[channelField + 1] == ',')
        payloadStart = channelField + 2;
    else
        return false;

    const std::size_t payloadEnd = length - 5; // the "," before the fill-bit count
    if (payloadStart >= payloadEnd)
        return false;
    std::size_t i = payloadStart;
    for (; i + 8 <= payloadEnd; i += 8)
        if (!allPayloadCharacters(eightCharacters(line + i)))
            return false;
    if (i < payloadEnd && payloadEnd - payloadStart >= 8) {
        // The last few characters as the payload's last eight, some of them tested twice.
        if (!allPayloadCharacters(eightCharacters(line + payloadEnd - 8)))
            return false;
        i = payloadEnd;
    }
    for (; i < payloadEnd; ++i)
        if (!isPayloadCharacter(line[i]))
            return false;
    return line[payloadEnd] == ',' && IsAsciiDigit(line[payloadEnd + 1]);
}

AISParser::AISParser() = default;

void AISParser::reset()
{
    if (current_ >= 0)
        release(current_);
    current_ = -1;
}

void AISParser::release(int index)
{
    Assembly& assembly = assemblies_[index];
    std::memset(assembly.payload, 0, static_cast<std::size_t>(assembly.dirtyBytes));
    assembly.dirtyBytes = 0;
    assembly.bits = 0;
    assembly.held = 0;
    assembly.lines.clear();
}

bool AISParser::live(int index) const
{
    const Assembly& slot = assemblies_[index];
    return slot.held > 0 && lines_ - slot.touched <= static_cast<std::uint64_t>(MAX_FRAGMENT_DISTANCE);
}

int AISParser::findSlot(int sequence, char channel, bool exact) const
{
    int compatible = -1;
    for (int i = 1; i <= ASSEMBLY_SLOTS; ++i) {
        const Assembly& slot = assemblies_[i];
        if (!live(i) || slot.sequence != sequence)
            continue;
        if (slot.channel == channel)
            return i;
        if (!exact && compatible < 0 && (slot.channel == '\0' || channel == '\0'))
            compatible = i;
    }
    return compatible;
}

int AISParser::claimSlot()
{
    int oldest = 1;
    for (int i = 1; i <= ASSEMBLY_SLOTS; ++i) {
        if (!live(i)) {
            release(i);
            return i;
        }
        if (assemblies_[i].started < assemblies_[oldest].started)
            oldest = i;
    }
    release(oldest);
    return oldest;
}

bool AISParser::parse(const char* line)
{
    return parse(line, std::strlen(line));
}

bool AISParser::parse(const char* line, std::size_t lineLength)
{
    // A completed message that nobody reset gives way to what comes now.
    if (current_ >= 0 && assemblies_[current_].held == assemblies_[current_].count)
        release(current_);
    current_ = -1;
    ++lines_;

    const int length = static_cast<int>(lineLength);
    // Shorter lines cannot hold the fixed fields read below; the form test admits none of them.
    if (length < 18)
        return false;

    const int count = digitOrZero(line[7]);
    const int number = digitOrZero(line[9]);
    const int sequence = digitOrZero(line[11]);
    fragmentCount = count;
    fragmentNumber = number;
    sequenceId = sequence;

    // The channel field follows the sequence field, which may be empty or hold one digit.
    const int channelField = IsAsciiDigit(line[11]) ? 13 : 12;
    const char ownChannel = line[channelField] == ',' ? '\0' : line[channelField];
    channel = ownChannel;

    // A line numbered outside its own count belongs to no message: it is dropped before it can
    // touch a message being assembled.
    if (number < 1 || number > count)
        return false;

    // The assembly this fragment belongs to: its own for a single fragment; the slot of its
    // sequence and channel for a first fragment (claimed only once the fragment proves sound);
    // the slot it continues for a later one.
    int target = -1;
    bool claim = false;
    if (count == 1 && number == 1) {
        target = singleAssembly;
    } else if (number == 1) {
        target = findSlot(sequence, ownChannel, true);
        claim = target < 0;
    } else {
        target = findSlot(sequence, ownChannel, false);
        // An orphan, or a fragment of another message (its count differs): nothing of it can be
        // used, and the message being assembled may still complete.
        if (target < 0 || count != assemblies_[target].count)
            return false;
        // A fragment was lost between: the message can no longer complete.
        if (number != assemblies_[target].held + 1) {
            release(target);
            return false;
        }
    }
    const auto drop = [&] {
        if (target >= 0)
            release(target);
        return false;
    };

    const int fillBits = line[length - 4] - '0';
    const int payloadLast = length - 6;
    int payloadStart = payloadLast;
    while (payloadStart >= 7 && !holds(eightCharacters(line + payloadStart - 7), ','))
        payloadStart -= 8;
    while (payloadStart >= 0 && line[payloadStart] != ',')
        --payloadStart;
    ++payloadStart;
    const int characters = payloadLast - payloadStart + 1;
    if (characters <= 0 || characters > MAX_FRAGMENT_CHARACTERS)
        return drop();
    const int bits = 6 * characters - fillBits;
    if (fillBits < 0 || bits < 0)
        return drop();

    if (claim)
        target = claimSlot();
    Assembly& assembly = assemblies_[target];
    if (number == 1) {
        release(target);
        assembly.sequence = sequence;
        assembly.count = count;
        assembly.channel = ownChannel;
        assembly.started = ++starts_;
    } else if (assembly.channel == '\0') {
        assembly.channel = ownChannel;
    }
    if (assembly.bits + bits > MAX_MESSAGE_BITS)
        return drop();

    appendPayload(assembly, line + payloadStart, characters, bits);
    assembly.bits += bits;
    ++assembly.held;
    assembly.touched = lines_;
    assembly.lines.append(line, static_cast<std::size_t>(length));
    assembly.lines += "\r\n";
    channel = assembly.channel;
    current_ = target;
    return number == count;
}

void AISParser::dearmour(char* characters, int count)
{
    for (int i = 0; i < count; ++i)
        characters[i] = static_cast<char>(sixBits(characters[i]));
}

void AISParser::packSixBits(const char* values, std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; i += 4) {
        const auto a = static_cast<std::uint8_t>(values[i]);
        const auto b = static_cast<std::uint8_t>(values[i + 1]);
        const auto c = static_cast<std::uint8_t>(values[i + 2]);
        const auto d = static_cast<std::uint8_t>(values[i + 3]);
        *bytes++ = static_cast<std::uint8_t>(a << 2 | b >> 4);
        *bytes++ = static_cast<std::uint8_t>((b & 15) << 4 | c >> 2);
        *bytes++ = static_cast<std::uint8_t>((c & 3) << 6 | d);
    }
}

void AISParser::appendPayload(Assembly& assembly, const char* characters, int count, int bits)
{
    // Characters that carry fill bits only add nothing.
    count = std::min(count, (bits + 5) / 6);
    std::uint8_t* const payload = assembly.payload;
    std::uint8_t* out = payload + assembly.bits / 8;
    const int shift = assembly.bits % 8;
    // The bits that wait for a whole byte: first those of the partly filled byte at `out`.
    std::uint32_t pending = shift == 0 ? 0 : std::uint32_t{*out} >> (8 - shift);
    // Four characters are 24 bits: three bytes out, the `shift` bits past them kept. A fragment
    // that starts a message (or continues one on a byte boundary) keeps none.
    const auto fourCharacters = [characters](int i) {
        return std::uint32_t{sixBits(characters[i])} << 18 | std::uint32_t{sixBits(characters[i + 1])} << 12 |
               std::uint32_t{sixBits(characters[i + 2])} << 6 | sixBits(characters[i + 3]);
    };
    int i = 0;
    if (shift == 0) {
        for (; i + 4 <= count; i += 4, out += 3) {
            const std::uint32_t all = fourCharacters(i);
            out[0] = static_cast<std::uint8_t>(all >> 16);
            out[1] = static_cast<std::uint8_t>(all >> 8);
            out[2] = static_cast<std::uint8_t>(all);
        }
    } else {
        for (; i + 4 <= count; i += 4, out += 3) {
            const std::uint32_t all = pending << 24 | fourCharacters(i);
            out[0] = static_cast<std::uint8_t>(all >> (shift + 16));
            out[1] = static_cast<std::uint8_t>(all >> (shift + 8));
            out[2] = static_cast<std::uint8_t>(all >> shift);
            pending = all & ((1u << shift) - 1);
        }
    }
    int held = shift;
    for (; i < count; ++i) {
        pending = pending << 6 | sixBits(characters[i]);
        held += 6;
    }
    for (; held >= 8; held -= 8)
        *out++ = static_cast<std::uint8_t>(pending >> (held - 8));
    if (held > 0)
        *out++ = static_cast<std::uint8_t>(pending << (8 - held));

    // Bits past the message stay zero, so that a later fragment can be OR-ed in behind them and
    // fields beyond the message read zero: the fill bits written above are cleared.
    const int endBit = assembly.bits + bits;
    std::uint8_t* clearFrom = payload + endBit / 8;
    if (endBit % 8 != 0)
        *clearFrom++ &= static_cast<std::uint8_t>(0xFF << (8 - endBit % 8));
    if (out > clearFrom)
        std::memset(clearFrom, 0, static_cast<std::size_t>(out - clearFrom));
    assembly.dirtyBytes = std::max(assembly.dirtyBytes, static_cast<int>(out - payload));
}

std::uint32_t AISParser::getBits(const std::uint8_t* buffer, int start, int count)
{
    // Eight bytes, most significant first, in one load.
    std::uint64_t word;
    std::memcpy(&word, buffer + start / 8, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return static_cast<std::uint32_t>((word << (start % 8)) >> (64 - count));
}

std::int32_t AISParser::getSignedBits(const std::uint8_t* buffer, int start, int count)
{
    const std::int64_t value = getBits(buffer, start, count);
    const std::int64_t half = std::int64_t{1} << (count - 1);
    return static_cast<std::int32_t>(value < half ? value : value - 2 * half);
}

int AISParser::getText(const std::uint8_t* buffer, int start, int bits, char* text)
{
    const int characters = bits / 6;
    for (int i = 0, bit = start; i < characters; ++i, bit += 6) {
        // Six bits never span more than two bytes.
        const unsigned pair = unsigned{buffer[bit / 8]} << 8 | buffer[bit / 8 + 1];
        const auto value = static_cast<char>(pair >> (10 - bit % 8) & 63);
        text[i] = value == 0 ? '\0' : value < 32 ? static_cast<char>(value + 64) : value;
    }
    text[characters] = '\0';
    return characters;
}

std::uint8_t AISParser::decode()
{
    messageType = static_cast<std::uint8_t>(payload()[0] >> 2);
    mmsi = getBits(8, 30);
    switch (messageType) {
    case 1:
    case 2:
    case 3:
        decodePositionReport();
        break;
    case 4:
        decodeBaseStationReport();
        break;
    case 5:
        decodeStaticVoyage();
        break;
    case 8:
        decodeBinaryBroadcast();
        break;
    case 9:
        decodeSarPosition();
        break;
    case 15:
        decodeInterrogation();
        break;
    case 17:
        decodeGnssBroadcast();
        break;
    case 18:
        decodeClassBPosition();
        break;
    case 19:
        decodeClassBExtended();
        break;
    case 24:
        decodeStaticReport();
        break;
    default:
        break;
    }
    return messageType;
}

std::uint32_t AISParser::crc() const
{
    const std::uint8_t* message = payload();
    const int bytes = (totalBits() + 7) / 8;
    if (bytes < 4)
        return 0;
    // Byte by byte the register takes register x^8 + byte modulo the polynomial; eight bytes at
    // once it takes register x^64 + (their first four) x^32 + (their last four), each byte of
    // the first two looked up in the table of its power.
    const auto& table = crcTables;
    std::uint32_t reg = ~bigEndian32(message);
    int i = 4;
    for (; i + 8 <= bytes; i += 8) {
        const std::uint32_t high = bigEndian32(message + i);
        reg = table[7][reg >> 24] ^ table[6][reg >> 16 & 0xFF] ^ table[5][reg >> 8 & 0xFF] ^ table[4][reg & 0xFF] ^
              table[3][high >> 24] ^ table[2][high >> 16 & 0xFF] ^ table[1][high >> 8 & 0xFF] ^
              table[0][high & 0xFF] ^ bigEndian32(message + i + 4);
    }
    for (; i < bytes; ++i)
        reg = ((reg << 8) | message[i]) ^ table[0][reg >> 24];
    return ~reg;
}

// Field lists below: start bit, width, in the order of the message's bit layout.

void AISParser::decodePositionReport()
{
    PositionReport& r = positionReport;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.navigationStatus = static_cast<std::uint8_t>(getBits(38, 4));
    r.rateOfTurn = static_cast<std::int8_t>(getSignedBits(42, 8));
    r.speedOverGround = getBits(50, 10);
    r.positionAccuracy = static_cast<std::uint8_t>(getBits(60, 1));
    r.longitude = getSignedBits(61, 28);
    r.latitude = getSignedBits(89, 27);
    r.courseOverGround = getBits(116, 12);
    r.trueHeading = getBits(128, 9);
    r.timeStamp = static_cast<std::uint8_t>(getBits(137, 6));
}

void AISParser::decodeBaseStationReport()
{
    BaseStationReport& r = baseStationReport;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.year = getBits(38, 14);
    r.month = static_cast<std::uint8_t>(getBits(52, 4));
    r.day = static_cast<std::uint8_t>(getBits(56, 5));
    r.hour = static_cast<std::uint8_t>(getBits(61, 5));
    r.minute = static_cast<std::uint8_t>(getBits(66, 6));
    r.second = static_cast<std::uint8_t>(getBits(72, 6));
    r.positionAccuracy = static_cast<std::uint8_t>(getBits(78, 1));
    r.longitude = getSignedBits(79, 28);
    r.latitude = getSignedBits(107, 27);
    r.fixType = static_cast<std::uint8_t>(getBits(134, 4));
    r.spare = getBits(138, 10);
    r.raim = static_cast<std::uint8_t>(getBits(148, 1));
    r.syncState = static_cast<std::uint8_t>(getBits(149, 2));
    r.slotTimeout = static_cast<std::uint8_t>(getBits(151, 3));
    r.subMessage = getBits(154, 14);
}

void AISParser::decodeStaticVoyage()
{
    StaticVoyageData& r = staticVoyage;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.aisVersion = static_cast<std::uint8_t>(getBits(38, 2));
    r.imo = getBits(40, 30);
    getText(70, 42, r.callSign);
    getText(112, 120, r.name);
    r.shipType = static_cast<std::uint8_t>(getBits(232, 8));
    r.toBow = getBits(240, 9);
    r.toStern = getBits(249, 9);
    r.toPort = getBits(258, 6);
    r.toStarboard = getBits(264, 6);
    r.fixType = static_cast<std::uint8_t>(getBits(270, 4));
    r.eta = getBits(274, 20);
    r.draught = static_cast<std::uint8_t>(getBits(294, 8));
    getText(302, 120, r.destination);
    r.dte = static_cast<std::uint8_t>(getBits(422, 1));
    r.spare = static_cast<std::uint8_t>(getBits(423, 1));
}

void AISParser::decodeBinaryBroadcast()
{
    BinaryBroadcast& r = binaryBroadcast;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.spare = static_cast<std::uint8_t>(getBits(38, 2));
    r.applicationId = getBits(40, 16);
}

void AISParser::decodeSarPosition()
{
    SarPosition& r = sarPosition;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.altitude = static_cast<std::uint16_t>(getBits(38, 12));
    r.speedOverGround = getBits(50, 10);
    r.positionAccuracy = static_cast<std::uint8_t>(getBits(60, 1));
    r.longitude = getSignedBits(61, 28);
    r.latitude = getSignedBits(89, 27);
    r.courseOverGround = getBits(116, 12);
}

void AISParser::decodeInterrogation()
{
    Interrogation& r = interrogation;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.spare1 = static_cast<std::uint8_t>(getBits(38, 2));
    r.firstMmsi = getBits(40, 30);
    r.firstType = static_cast<std::uint8_t>(getBits(70, 6));
    r.firstOffset = getBits(76, 12);
    r.spare2 = static_cast<std::uint8_t>(getBits(88, 2));
    r.secondType = static_cast<std::uint8_t>(getBits(90, 6));
    r.secondOffset = getBits(96, 12);
    r.spare3 = static_cast<std::uint8_t>(getBits(108, 2));
    r.secondMmsi = getBits(110, 30);
    r.secondMmsiType = static_cast<std::uint8_t>(getBits(140, 6));
    r.secondMmsiOffset = getBits(146, 12);
    r.spare4 = static_cast<std::uint8_t>(getBits(158, 2));
}

void AISParser::decodeGnssBroadcast()
{
    GnssBroadcast& r = gnssBroadcast;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.spare1 = static_cast<std::uint8_t>(getBits(38, 2));
    r.longitude = getSignedBits(40, 18);
    r.latitude = getSignedBits(58, 17);
    r.spare2 = static_cast<std::uint8_t>(getBits(75, 5));
    r.correctionType = static_cast<std::uint8_t>(getBits(80, 6));
    r.stationId = getBits(86, 10);
    r.zCount = getBits(96, 13);
    r.sequenceNumber = static_cast<std::uint8_t>(getBits(109, 3));
    r.dataWords = static_cast<std::uint8_t>(getBits(112, 5));
    r.health = static_cast<std::uint8_t>(getBits(117, 3));
}

// Types 18 and 19 share their first 139 bits.
template <class TClassBRecord>
void AISParser::decodeClassBCommon(TClassBRecord& r) const
{
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.reserved = static_cast<std::uint8_t>(getBits(38, 8));
    r.speedOverGround = getBits(46, 10);
    r.positionAccuracy = static_cast<std::uint8_t>(getBits(56, 1));
    r.longitude = getSignedBits(57, 28);
    r.latitude = getSignedBits(85, 27);
    r.courseOverGround = getBits(112, 12);
    r.trueHeading = getBits(124, 9);
    r.timeStamp = static_cast<std::uint8_t>(getBits(133, 6));
}

void AISParser::decodeClassBPosition()
{
    decodeClassBCommon(classBPosition);
}

void AISParser::decodeClassBExtended()
{
    ClassBExtended& r = classBExtended;
    decodeClassBCommon(r);
    r.regional = static_cast<std::uint8_t>(getBits(139, 4));
    getText(143, 120, r.name);
    r.shipType = static_cast<std::uint8_t>(getBits(263, 8));
    r.toBow = getBits(271, 9);
    r.toStern = getBits(280, 9);
    r.toPort = getBits(289, 6);
    r.toStarboard = getBits(295, 6);
    r.fixType = static_cast<std::uint8_t>(getBits(301, 4));
    r.raim = static_cast<std::uint8_t>(getBits(305, 1));
    r.dte = static_cast<std::uint8_t>(getBits(306, 1));
    r.assignedModeAndSpare = static_cast<std::uint8_t>(getBits(307, 5));
}

void AISParser::decodeStaticReport()
{
    StaticReport& r = staticReport;
    r.repeat = static_cast<std::uint8_t>(getBits(6, 2));
    r.mmsi = getBits(8, 30);
    r.partNumber = static_cast<std::uint8_t>(getBits(38, 2));
    if (r.partNumber == 0) {
        getText(40, 120, r.name);
        return;
    }
    r.shipType = static_cast<std::uint8_t>(getBits(40, 8));
    getText(48, 42, r.vendorId);
    getText(90, 42, r.callSign);
    r.toBow = getBits(132, 9);
    r.toStern = getBits(141, 9);
    r.toPort = getBits(150, 6);
    r.toStarboard = getBits(156, 6);
    r.spare = static_cast<std::uint8_t>(getBits(162, 6));
}
