#include "core/aisparser.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitOrZero(char c) { return isDigit(c) ? c - '0' : 0; }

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

constexpr std::uint32_t CRC_POLYNOMIAL = 0x04C11DB7;
constexpr int MAX_MESSAGE_BITS = AISParser::PAYLOAD_BYTES * 8;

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
    const std::size_t length = std::strlen(line);
    if (length < 9)
        return NMEA_CHECKSUM_TOO_SHORT;
    if (line[length - 3] != '*')
        return NMEA_CHECKSUM_NO_STAR;
    std::uint8_t expected = 0;
    if (!parseHexByte(line + length - 2, expected))
        return NMEA_CHECKSUM_MISMATCH;
    // The first character ("!" or "$") is not part of the sum; the sum ends at the first "*",
    // which may lie before the one of the checksum.
    std::uint8_t sum = 0;
    for (const char* p = line + 1; *p != '\0' && *p != '*'; ++p)
        sum ^= static_cast<std::uint8_t>(*p);
    return sum == expected ? NMEA_CHECKSUM_OK : NMEA_CHECKSUM_MISMATCH;
}

bool isVdmSentence(const char* line)
{
    const std::size_t length = std::strlen(line);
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
    if (!isDigit(line[7]) || line[8] != ',')
        return false; // fragment count
    if (!isDigit(line[9]) || line[10] != ',')
        return false; // fragment number

    std::size_t channelField;
    if (line[11] == ',')
        channelField = 12; // empty sequence identifier
    else if (isDigit(line[11]) && line[12] == ',')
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
    for (std::size_t i = payloadStart; i < payloadEnd; ++i)
        if (!isPayloadCharacter(line[i]))
            return false;
    return line[payloadEnd] == ',' && isDigit(line[payloadEnd + 1]);
}

AISParser::AISParser()
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ CRC_POLYNOMIAL : entry << 1;
        crcTable_[i] = entry;
    }
}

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
    // A completed message that nobody reset gives way to what comes now.
    if (current_ >= 0 && assemblies_[current_].held == assemblies_[current_].count)
        release(current_);
    current_ = -1;
    ++lines_;

    const int length = static_cast<int>(std::strlen(line));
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
    const int channelField = isDigit(line[11]) ? 13 : 12;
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

    // Working buffers: the values padded with zeros to a multiple of four, then three bytes per four.
    char values[MAX_FRAGMENT_CHARACTERS + 4];
    std::uint8_t packed[MAX_FRAGMENT_CHARACTERS / 4 * 3 + 3];
    std::memcpy(values, line + payloadStart, static_cast<std::size_t>(characters));
    dearmour(values, characters);
    const int paddedCount = (characters + 3) / 4 * 4;
    std::fill(values + characters, values + paddedCount, '\0');
    packSixBits(values, packed, paddedCount);
    appendBits(assembly, packed, bits);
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
    for (int i = 0; i < count; ++i) {
        const int code = static_cast<unsigned char>(characters[i]);
        const int value = code <= 'X' ? code - 48 : code - 56;
        characters[i] = static_cast<char>(value & 63);
    }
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

void AISParser::appendBits(Assembly& assembly, const std::uint8_t* bytes, int bits)
{
    if (bits == 0)
        return;
    std::uint8_t* payload = assembly.payload;
    const int first = assembly.bits / 8;
    const int shift = assembly.bits % 8;
    const int byteCount = (bits + 7) / 8;
    // Bits past the message stay zero, so that a later fragment can be OR-ed in behind them and
    // fields beyond the message read zero.
    const auto lastMask = static_cast<std::uint8_t>(bits % 8 == 0 ? 0xFF : 0xFF << (8 - bits % 8));
    if (shift == 0) {
        std::memcpy(payload + first, bytes, static_cast<std::size_t>(byteCount));
        payload[first + byteCount - 1] &= lastMask;
        assembly.dirtyBytes = std::max(assembly.dirtyBytes, first + byteCount);
        return;
    }
    for (int i = 0; i < byteCount; ++i) {
        const std::uint8_t byte = i == byteCount - 1 ? bytes[i] & lastMask : bytes[i];
        payload[first + i] |= static_cast<std::uint8_t>(byte >> shift);
        payload[first + i + 1] = static_cast<std::uint8_t>(byte << (8 - shift));
    }
    assembly.dirtyBytes = std::max(assembly.dirtyBytes, first + byteCount + 1);
}

std::uint32_t AISParser::getBits(const std::uint8_t* buffer, int start, int count)
{
    const std::uint8_t* p = buffer + start / 8;
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = word << 8 | p[i];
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
    for (int i = 0; i < characters; ++i) {
        const auto value = static_cast<char>(getBits(buffer, start + 6 * i, 6));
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
    std::uint32_t reg = ~(std::uint32_t{message[0]} << 24 | std::uint32_t{message[1]} << 16 |
                          std::uint32_t{message[2]} << 8 | message[3]);
    for (int i = 4; i < bytes; ++i)
        reg = ((reg << 8) | message[i]) ^ crcTable_[reg >> 24];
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
