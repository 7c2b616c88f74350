#pragma once
// Sentence checks, fragment assembly and AIS message decoding.
//
// The road of one received line: checkNmeaChecksum, then isVdmSentence, then AISParser::parse
// for each fragment; when parse reports the message complete, AISParser::decode and
// AISParser::crc; after the last fragment AISParser::reset.
//
// Threads: the three check functions keep no state and may run on any thread at once.
// AISParser has no lock: it belongs to the thread of the active input, and only that thread may
// call it (the input changes only while the station is stopped).

#include <cstddef>
#include <cstdint>

// True and the byte in `value` when both characters are hexadecimal digits (either case).
bool parseHexByte(const char* digits, std::uint8_t& value);

// Result codes of checkNmeaChecksum.
enum : int {
    NMEA_CHECKSUM_OK = 0,
    NMEA_CHECKSUM_TOO_SHORT = 1,
    NMEA_CHECKSUM_NO_STAR = 2,
    NMEA_CHECKSUM_MISMATCH = 3,
};

// Tests the NMEA 0183 checksum of a line without CR/LF; 0 when present and correct.
int checkNmeaChecksum(const char* line);

// True when the line has the form of an AIS VDM/VDO sentence. Does not look at the checksum.
bool isVdmSentence(const char* line);

// Types 1, 2 and 3.
struct PositionReport {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t navigationStatus = 0;
    std::int8_t rateOfTurn = 0;
    std::uint32_t speedOverGround = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint32_t courseOverGround = 0;
    std::uint32_t trueHeading = 0;
    std::uint8_t timeStamp = 0;
};

// Type 4.
struct BaseStationReport {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint32_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint8_t fixType = 0;
    std::uint32_t spare = 0;
    std::uint8_t raim = 0;
    std::uint8_t syncState = 0;
    std::uint8_t slotTimeout = 0;
    std::uint32_t subMessage = 0;
};

// Type 5.
struct StaticVoyageData {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t aisVersion = 0;
    std::uint32_t imo = 0;
    char callSign[8] = {};
    char name[21] = {};
    std::uint8_t shipType = 0;
    std::uint32_t toBow = 0;
    std::uint32_t toStern = 0;
    std::uint32_t toPort = 0;
    std::uint32_t toStarboard = 0;
    std::uint8_t fixType = 0;
    // Month (4 bits), day (5), hour (5), minute (6), most significant first.
    std::uint32_t eta = 0;
    std::uint8_t draught = 0;
    char destination[21] = {};
    std::uint8_t dte = 0;
    std::uint8_t spare = 0;
};

// Type 8, header only.
struct BinaryBroadcast {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t spare = 0;
    // Designated area code (10 bits) and function identifier (6 bits) as one value.
    std::uint32_t applicationId = 0;
};

// Type 9.
struct SarPosition {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint16_t altitude = 0;
    std::uint32_t speedOverGround = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint32_t courseOverGround = 0;
};

// Type 15.
struct Interrogation {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t spare1 = 0;
    std::uint32_t firstMmsi = 0;
    std::uint8_t firstType = 0;
    std::uint32_t firstOffset = 0;
    std::uint8_t spare2 = 0;
    std::uint8_t secondType = 0;
    std::uint32_t secondOffset = 0;
    std::uint8_t spare3 = 0;
    std::uint32_t secondMmsi = 0;
    std::uint8_t secondMmsiType = 0;
    std::uint32_t secondMmsiOffset = 0;
    std::uint8_t spare4 = 0;
};

// Type 17; positions in 1/10 minute.
struct GnssBroadcast {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t spare1 = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint8_t spare2 = 0;
    std::uint8_t correctionType = 0;
    std::uint32_t stationId = 0;
    std::uint32_t zCount = 0;
    std::uint8_t sequenceNumber = 0;
    std::uint8_t dataWords = 0;
    std::uint8_t health = 0;
};

// Type 18.
struct ClassBPosition {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t reserved = 0;
    std::uint32_t speedOverGround = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint32_t courseOverGround = 0;
    std::uint32_t trueHeading = 0;
    std::uint8_t timeStamp = 0;
};

// Type 19.
struct ClassBExtended {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t reserved = 0;
    std::uint32_t speedOverGround = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint32_t courseOverGround = 0;
    std::uint32_t trueHeading = 0;
    std::uint8_t timeStamp = 0;
    std::uint8_t regional = 0;
    char name[21] = {};
    std::uint8_t shipType = 0;
    std::uint32_t toBow = 0;
    std::uint32_t toStern = 0;
    std::uint32_t toPort = 0;
    std::uint32_t toStarboard = 0;
    std::uint8_t fixType = 0;
    std::uint8_t raim = 0;
    std::uint8_t dte = 0;
    std::uint8_t assignedModeAndSpare = 0;
};

// Type 24. Part A fills the name only, part B the rest; each leaves the other part's fields.
struct StaticReport {
    std::uint8_t repeat = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t partNumber = 0;
    char name[21] = {};
    std::uint8_t shipType = 0;
    char vendorId[8] = {};
    char callSign[8] = {};
    std::uint32_t toBow = 0;
    std::uint32_t toStern = 0;
    std::uint32_t toPort = 0;
    std::uint32_t toStarboard = 0;
    std::uint8_t spare = 0;
};

class AISParser {
public:
    // Bytes of the assembled message (16000 bits) and characters of one fragment's payload.
    static constexpr int PAYLOAD_BYTES = 2000;
    static constexpr int MAX_FRAGMENT_CHARACTERS = 2000;

    AISParser();

    // Gives up the assembled message: no bits, buffer zeroed. Header and records keep their values.
    void reset();

    // Takes one VDM/VDO line (one that passed isVdmSentence); true when it completes a message.
    //
    // A fragment numbered 1 starts a new message, dropping whatever was assembled. A later
    // fragment must carry the next number and the sequence identifier, fragment count and channel
    // of the message being assembled; otherwise the assembly and the fragment are dropped. An
    // orphan fragment numbered above 1, a payload over MAX_FRAGMENT_CHARACTERS, a message growing
    // beyond PAYLOAD_BYTES or a fill-bit count above the payload's bits drop the fragment and the
    // assembly as well. heldFragments() then reads 0.
    bool parse(const char* line);

    // Number of fragments of the message held now: 0 after a drop or reset, 1 after a fragment that
    // started a message. A caller that keeps the text of the message being assembled keeps it to
    // these fragments: empty at 0, this line alone at 1, this line appended above 1.
    int heldFragments() const { return heldFragments_; }

    // Decodes the assembled message into the record of its type; returns the message type.
    std::uint8_t decode();

    // Identity of the assembled message for the duplicate filter; 0 for messages under 4 bytes.
    std::uint32_t crc() const;

    // Bit fields, most significant bit first. `count` is 1-32; fields read at most 8 bytes from
    // `start / 8`, so buffers carry 8 bytes of slack past their last field.
    static std::uint32_t getBits(const std::uint8_t* buffer, int start, int count);
    static std::int32_t getSignedBits(const std::uint8_t* buffer, int start, int count);
    // Writes bits / 6 characters of the six-bit alphabet and a NUL; returns the character count.
    static int getText(const std::uint8_t* buffer, int start, int bits, char* text);

    // Replaces each armoured character by its six-bit value, in place.
    static void dearmour(char* characters, int count);
    // Packs six-bit values four at a time into three bytes; `count` is a multiple of 4.
    static void packSixBits(const char* values, std::uint8_t* bytes, int count);

    int totalBits() const { return totalBits_; }
    const std::uint8_t* payload() const { return payload_; }

    // Header of the last fragment and of the decoded message.
    std::uint8_t messageType = 0;
    std::int32_t sequenceId = 0;
    std::int32_t fragmentCount = 0;
    std::int32_t fragmentNumber = 0;
    // Taken from a fixed place: position 12 for single-fragment lines, 13 otherwise.
    char channel = 0;
    std::uint32_t mmsi = 0;

    // Each record keeps its values until a message of the same type overwrites them.
    PositionReport positionReport;
    BaseStationReport baseStationReport;
    StaticVoyageData staticVoyage;
    BinaryBroadcast binaryBroadcast;
    SarPosition sarPosition;
    Interrogation interrogation;
    GnssBroadcast gnssBroadcast;
    ClassBPosition classBPosition;
    ClassBExtended classBExtended;
    StaticReport staticReport;

private:
    void decodePositionReport();
    void decodeBaseStationReport();
    void decodeStaticVoyage();
    void decodeBinaryBroadcast();
    void decodeSarPosition();
    void decodeInterrogation();
    void decodeGnssBroadcast();
    template <class TClassBRecord>
    void decodeClassBCommon(TClassBRecord& r) const;
    void decodeClassBPosition();
    void decodeClassBExtended();
    void decodeStaticReport();

    // Gives up the assembly after a fragment that cannot belong to it.
    bool dropFragment();
    // Appends `bits` bits of `bytes` (most significant first) at bit offset totalBits_.
    void appendBits(const std::uint8_t* bytes, int bits);

    std::uint32_t getBits(int start, int count) const { return getBits(payload_, start, count); }
    std::int32_t getSignedBits(int start, int count) const { return getSignedBits(payload_, start, count); }
    void getText(int start, int bits, char* text) const { getText(payload_, start, bits, text); }

    // Sequence identifier, fragment count and channel field of the message being assembled, which
    // its later fragments must repeat.
    int assemblySequence_ = 0;
    int assemblyCount_ = 0;
    char assemblyChannel_ = 0;
    int heldFragments_ = 0;
    int totalBits_ = 0;
    // Bytes written since the buffer was last zeroed; reset clears only these.
    int dirtyBytes_ = 0;
    // Slack past the message so that field reads never leave the array.
    std::uint8_t payload_[PAYLOAD_BYTES + 8] = {};
    std::uint32_t crcTable_[256] = {};
};
