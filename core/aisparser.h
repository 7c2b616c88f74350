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
#include <string>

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
// The same for a line whose length the caller knows (its strlen: no NUL among its characters),
// so that the road of a line measures it once.
int checkNmeaChecksum(const char* line, std::size_t length);

// True when the line has the form of an AIS VDM/VDO sentence from a talker of AIS equipment
// (AB, AD, AI, AN, AR, AS, AT, AX, BI, BS, SA). Does not look at the checksum.
bool isVdmSentence(const char* line);
// The same for a line of `length` characters, as checkNmeaChecksum above.
bool isVdmSentence(const char* line, std::size_t length);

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
    // Multi-part messages assembled side by side, one per sequence identifier and channel, as a
    // feed that merges two receivers interleaves them. A new message that finds every one in use
    // takes the place of the one started longest ago.
    static constexpr int ASSEMBLY_SLOTS = 8;
    // An assembly not continued within this many lines parsed after its last fragment is given
    // up: the fragments of one message follow each other closely (a few lines apart where two
    // receivers' feeds are merged), while a sequence identifier comes round again after ten
    // multi-part messages of its source, so a fragment that late belongs to another message
    // whose first fragment was lost.
    static constexpr int MAX_FRAGMENT_DISTANCE = 16;

    AISParser();

    // Gives up the message held now (the one the last parse added to): no bits, buffer zeroed.
    // Other messages being assembled, the header and the records keep their values.
    void reset();

    // Takes one VDM/VDO line (one that passed isVdmSentence); true when it completes a message.
    //
    // A single-fragment line is a message of its own. A fragment numbered 1 of several starts a
    // message in the assembly of its sequence identifier and channel (restarting one already
    // there). A later fragment joins the assembly of its sequence identifier whose channel is the
    // same, or where either carries none, and whose fragment count is its own; when it does not
    // carry the next number, a fragment was lost, and that assembly and the fragment are dropped.
    // An orphan fragment (no assembly to join) and a line numbered outside its own count (0, or
    // above the count) are dropped alone. A payload over MAX_FRAGMENT_CHARACTERS, a message
    // growing beyond PAYLOAD_BYTES or a fill-bit count above the payload's bits drop the fragment
    // and its assembly as well. After a drop heldFragments() reads 0.
    bool parse(const char* line);
    // The same for a line of `length` characters (its strlen: no NUL among them).
    bool parse(const char* line, std::size_t length);

    // Number of fragments of the message held now: 0 after a drop or reset, 1 after a fragment that
    // started a message, the fragment count once complete.
    int heldFragments() const { return current_ < 0 ? 0 : assemblies_[current_].held; }
    // The lines of the message held now, in order of arrival, each followed by CR LF.
    const std::string& messageLines() const { return assemblies_[current_ < 0 ? 0 : current_].lines; }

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

    // Bits and bytes of the message held now; zeros when none is held.
    int totalBits() const { return current_ < 0 ? 0 : assemblies_[current_].bits; }
    const std::uint8_t* payload() const { return assemblies_[current_ < 0 ? 0 : current_].payload; }

    // Header of the last fragment and of the decoded message.
    std::uint8_t messageType = 0;
    std::int32_t sequenceId = 0;
    std::int32_t fragmentCount = 0;
    std::int32_t fragmentNumber = 0;
    // The radio channel field ("A", "B", "C", "1"-"3"; '\0' when empty) of the message held now,
    // taken from the first of its fragments that carries one; of the line itself when dropped.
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
    // One message being assembled (or just completed).
    struct Assembly {
        // Sequence identifier, fragment count and channel field ('\0' when empty) of the message,
        // which its later fragments must repeat.
        int sequence = 0;
        int count = 0;
        char channel = 0;
        int held = 0; // fragments taken; 0: free
        int bits = 0;
        // Bytes written since the buffer was last zeroed; a release clears only these.
        int dirtyBytes = 0;
        // When its first fragment came, counted in first fragments: the oldest gives way first.
        std::uint64_t started = 0;
        // When its last fragment came, counted in lines parsed.
        std::uint64_t touched = 0;
        std::string lines;
        // Slack past the message so that field reads never leave the array.
        std::uint8_t payload[PAYLOAD_BYTES + 8] = {};
    };
    // Assembly 0 holds single-fragment messages; the others are the slots of multi-part ones.
    static constexpr int singleAssembly = 0;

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

    // Whether slot `index` holds a message that may still be continued.
    bool live(int index) const;
    // The live slot being assembled for `sequence` whose channel is `channel` (exactly, or either
    // empty unless `exact`); -1 when none.
    int findSlot(int sequence, char channel, bool exact) const;
    // A free (or given up) slot, or else the live one started longest ago, emptied.
    int claimSlot();
    void release(int index);
    // Appends the `bits` bits that the armoured `characters` carry (6 x count minus the fill
    // bits) at the end of the assembly; the fill bits and everything past them stay zero.
    static void appendPayload(Assembly& assembly, const char* characters, int count, int bits);

    std::uint32_t getBits(int start, int count) const { return getBits(payload(), start, count); }
    std::int32_t getSignedBits(int start, int count) const { return getSignedBits(payload(), start, count); }
    void getText(int start, int bits, char* text) const { getText(payload(), start, bits, text); }

    Assembly assemblies_[ASSEMBLY_SLOTS + 1];
    // The assembly the last parse added to; -1 when it dropped its fragment or after a reset.
    int current_ = -1;
    std::uint64_t starts_ = 0;
    std::uint64_t lines_ = 0;
};
