// Compares our decoding with an independent decoder, gpsdecode (Debian package gpsd-clients), on
// generated messages of every type we decode: random bits behind the type number, at the lengths
// each type allows, in one or more fragments.

#include "core/aisparser.h"

#include "tests/core/aisparser/AisSentenceWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using aistest::MessageBits;

// ---- A tiny reader for gpsdecode's one-line JSON objects: top-level scalars only. ----

struct JsonValue {
    // Null is the starting kind, so a value that is never filled in reads as null. For a Boolean,
    // number is 1 or 0. For a Number, text keeps the literal as written and number holds its whole
    // part. A Composite carries no content.
    enum Kind { String, Number, Boolean, Null, Composite } kind = Null;
    std::string text;
    long long number = 0;
};

using JsonObject = std::map<std::string, JsonValue>;

// Reads forward only through one position, pos_, so a reader serves for a single object. Each
// method leaves pos_ just behind what it consumed, and the first false from any of them ends the
// whole read.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // Adds to the object without clearing it, and a repeated key keeps its last value. When false
    // comes back, the keys read up to that point are already in the object.
    bool readObject(JsonObject& object)
    {
        skipSpace();
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        // After a comma another key must follow: in {"a":1,} the second pass finds no opening
        // quote and the read fails.
        do {
            skipSpace();
            std::string key;
            if (!readString(key))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            JsonValue value;
            if (!readValue(value))
                return false;
            object[key] = value;
            skipSpace();
        } while (take(','));
        return take('}');
    }

private:
    // The first character decides the kind. Whatever is not a string, bracket or known word is
    // tried as a number, and an empty number is the sign of malformed input.
    bool readValue(JsonValue& value)
    {
        skipSpace();
        if (at() == '"') {
            value.kind = JsonValue::String;
            return readString(value.text);
        }
        if (at() == '{' || at() == '[') {
            value.kind = JsonValue::Composite;
            return skipComposite();
        }
        if (text_.compare(pos_, 4, "true") == 0) {
            pos_ += 4;
            value.kind = JsonValue::Boolean;
            value.number = 1;
            return true;
        }
        if (text_.compare(pos_, 5, "false") == 0) {
            pos_ += 5;
            value.kind = JsonValue::Boolean;
            return true;
        }
        // Kind is left alone here because readObject hands in a fresh value, which is already
        // Null.
        if (text_.compare(pos_, 4, "null") == 0) {
            pos_ += 4;
            return true;
        }
        const std::size_t start = pos_;
        // Collects number characters in any order without checking the grammar; the cast keeps
        // isdigit defined for bytes above 127.
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' ||
                                       text_[pos_] == '+' || text_[pos_] == '.' || text_[pos_] == 'e' ||
                                       text_[pos_] == 'E'))
            ++pos_;
        if (pos_ == start)
            return false;
        value.kind = JsonValue::Number;
        value.text = text_.substr(start, pos_ - start);
        // strtoll stops at the first character that is not part of an integer, so 12.5 gives 12.
        // The comparisons rely on the oracle being run unscaled, where fields are whole numbers.
        value.number = std::strtoll(value.text.c_str(), nullptr, 10);
        return true;
    }

    // Appends to out instead of replacing it, so callers pass an empty string. Text that ends
    // before the closing quote makes the last take() fail.
    bool readString(std::string& out)
    {
        if (!take('"'))
            return false;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            // The character behind a backslash is consumed together with it, so an escaped quote
            // does not end the string.
            if (c == '\\' && pos_ < text_.size()) {
                const char escaped = text_[pos_++];
                switch (escaped) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u':
                    c = static_cast<char>(std::strtol(text_.substr(pos_, 4).c_str(), nullptr, 16));
                    pos_ += 4;
                    break;
                // An escaped quote, backslash or slash stands for itself.
                default: c = escaped; break;
                }
            }
            out += c;
        }
        return take('"');
    }

    // Called with pos_ on the opening bracket, which is why the loop tests at its end: the first
    // pass raises depth from 0 to 1, and the pass that brings it back to 0 has just consumed the
    // matching closer.
    bool skipComposite()
    {
        int depth = 0;
        do {
            if (pos_ >= text_.size())
                return false;
            const char c = text_[pos_];
            // Strings are read as strings so that brackets inside them are not counted. The
            // continue goes to the depth test, which holds because a string is met only within
            // brackets.
            if (c == '"') {
                std::string ignored;
                if (!readString(ignored))
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++pos_;
        } while (depth > 0);
        return true;
    }

    // Gives NUL at the end of the text, so callers can test the next character without a bounds
    // check of their own.
    char at() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    // Moves on only when the character matches, so a failed take() can be followed by another
    // attempt at the same place.
    bool take(char c)
    {
        if (at() != c)
            return false;
        ++pos_;
        return true;
    }
    void skipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // A reference, not a copy: the string has to outlive the reader, as it does where a temporary
    // reader is used within one statement.
    const std::string& text_;
    std::size_t pos_ = 0;
};

TEST(AisOracleJsonReader, ReadsScalarsAndSkipsComposites)
{
    JsonObject o;
    // The value of d holds a closing bracket inside a string. Depth runs 1, 2, the string is
    // skipped, then 1 and 0; counting that bracket would end the skip too early and spoil
    // everything from f on.
    const std::string line = R"({"a":-12,"b":"x\"y\\z\u0041","c":true,"d":[1,{"e":"]"}],"f":false,"g":{"h":1},"i":null})";
    ASSERT_TRUE(JsonReader(line).readObject(o));
    EXPECT_EQ(o["a"].number, -12);
    EXPECT_EQ(o["b"].text, "x\"y\\zA");
    EXPECT_EQ(o["c"].number, 1);
    EXPECT_EQ(o["d"].kind, JsonValue::Composite);
    EXPECT_EQ(o["f"].kind, JsonValue::Boolean);
    EXPECT_EQ(o["f"].number, 0);
    EXPECT_EQ(o["g"].kind, JsonValue::Composite);
    EXPECT_EQ(o["i"].kind, JsonValue::Null);
}

// ---- The corpus ----

struct Message {
    // One character, '0' or '1', per bit; the sentences below carry the same bits in fragment
    // order.
    std::string bits;
    std::vector<std::string> sentences;
};

// Bit lengths that each type allows; messages of the types we decode get the most weight.
struct TypePlan {
    int type;
    // Both limits are included; equal limits mean a fixed length. The count further down is the
    // number of messages of this type in a corpus.
    int minBits;
    int maxBits;
    int count;
};

// Together 815 messages, 740 of them of the twelve types that have a case of their own in
// decodedFields. The other fifteen types are compared by type, MMSI and repeat indicator only. A
// new row must use a length for which the oracle prints an object, or SetUp fails.
const TypePlan typePlans[] = {
    {1, 168, 168, 60},  {2, 168, 168, 30},  {3, 168, 168, 30},   {4, 168, 168, 60},
    {5, 424, 424, 80},  {8, 56, 1008, 60},  {9, 168, 168, 60},   {15, 88, 160, 60},
    {17, 80, 816, 60},  {18, 168, 168, 60}, {19, 312, 312, 60},  {24, 160, 168, 120},
    {6, 200, 200, 5},   {7, 72, 72, 5},     {10, 72, 72, 5},     {11, 168, 168, 5},
    {12, 200, 200, 5},  {13, 72, 72, 5},    {14, 100, 100, 5},   {16, 96, 96, 5},
    {20, 72, 72, 5},    {21, 272, 272, 5},  {22, 168, 168, 5},   {23, 160, 160, 5},
    {25, 100, 100, 5},  {26, 200, 200, 5},  {27, 96, 96, 5},
};

// Builds one message from the random stream and cuts it into sentences. The index serves only for
// the sequence identifier. Any added or removed call of random() changes every message made after
// it.
Message makeMessage(std::mt19937& random, const TypePlan& plan, int index)
{
    // The + 1 makes the upper limit reachable: for type 24, random() % 9 adds 0 to 8 to 160. Only
    // a length of exactly 168 can become part B.
    const int bits = plan.minBits + static_cast<int>(random() % static_cast<unsigned>(plan.maxBits - plan.minBits + 1));
    MessageBits m;
    m.put(static_cast<std::uint64_t>(plan.type), 6).putRandom(random, bits - 6);
    if (plan.type == 24) {
        // Part A at 160 or 168 bits, part B at 168; parts 2 and 3 are not defined.
        const bool partB = bits == 168 && random() % 2;
        // The part number sits behind type (6 bits), repeat indicator (2) and MMSI (30), hence
        // position 38. It is overwritten because random bits would give the undefined parts half
        // of the time.
        m.set(38, partB ? 1 : 0, 2);
    }
    if (plan.type == 5 || plan.type == 19 || plan.type == 24) {
        // Sprinkle zero characters (text ends) and spaces (trimmed at the end) into the texts.
        for (int i = 0; i < 6; ++i) {
            // Picks one of twenty six-bit characters. For type 5 the starts run from 112 to 112 +
            // 6 * 19 = 226; for type 24 the last character ends at bit 160, which its shortest
            // message still has.
            const int start = plan.type == 5 ? 112 + 6 * static_cast<int>(random() % 20)
                            : plan.type == 19 ? 143 + 6 * static_cast<int>(random() % 20)
                                              : 40 + 6 * static_cast<int>(random() % 20);
            if (start + 6 <= m.size())
                m.set(start, random() % 2 ? 0 : 32, 6);
        }
    }

    // Rounds up to whole six-bit characters: 168 bits take 28, and 160 bits take 27, the last of
    // them partly filled.
    const int characters = (m.size() + 5) / 6;
    // Mostly single fragments for short messages; long ones in 2 to 5. Split points are random,
    // so first fragments often carry a bit count that is not a multiple of 8.
    int fragments = m.size() > 336 ? 2 + static_cast<int>(random() % 4) : (random() % 4 == 0 ? 2 : 1);
    // No fragment may be empty, so there can be no more fragments than characters.
    fragments = std::min(fragments, characters);
    std::vector<int> split;
    int left = characters;
    for (int f = 1; f < fragments; ++f) {
        // Keeps at least one character for each fragment still to come. With 71 characters in 3
        // fragments the first takes at most 69, leaving 2 for the others. The split ends up one
        // entry shorter than the number of fragments.
        const int most = left - (fragments - f);
        const int take = 1 + static_cast<int>(random() % static_cast<unsigned>(std::max(1, most)));
        split.push_back(take);
        left -= take;
    }
    // Fragments need an identifier to be assembled by; a single sentence gets one in about a third
    // of the cases, so that both forms occur.
    const std::string sequence = fragments > 1 || random() % 3 == 0 ? std::to_string(index % 10) : "";
    const std::string channel = random() % 2 ? "A" : "B";
    Message message;
    message.bits = m.bits();
    message.sentences = aistest::toSentences(message.bits, split, sequence, channel);
    return message;
}

std::vector<Message> makeCorpus(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<const TypePlan*> order;
    // Stores a pointer for each message wanted, pointing into the static typePlans, so a plan with
    // count 60 is there sixty times before the shuffle mixes the types.
    for (const TypePlan& plan : typePlans)
        order.insert(order.end(), static_cast<std::size_t>(plan.count), &plan);
    std::shuffle(order.begin(), order.end(), random);
    // Neighbours get different sequence identifiers, as a transmitter's cycling counter gives them.
    std::vector<Message> corpus;
    for (const TypePlan* plan : order)
        corpus.push_back(makeMessage(random, *plan, static_cast<int>(corpus.size())));
    return corpus;
}

// ---- Running the oracle ----

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device device;
        // The random number keeps test processes that run side by side out of each other's files.
        path_ = fs::temp_directory_path() / ("quaymor-ais-oracle-" + std::to_string(device()));
        fs::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        // With an error code, remove_all reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The shell's exit status is 0 only when it finds the command; both output streams are discarded
// to keep the test log readable.
bool oracleInstalled() { return std::system("command -v gpsdecode >/dev/null 2>&1") == 0; }

// Decodes the lines with gpsdecode: unscaled JSON, type-24 parts reported separately.
std::vector<JsonObject> runOracle(const std::vector<std::string>& lines)
{
    // Declared before the output stream and so destroyed after it: the files are removed only once
    // they have been read and closed.
    TemporaryFolder folder;
    const fs::path input = folder.path() / "sentences.txt";
    const fs::path output = folder.path() / "decoded.json";
    {
        // The enclosing block closes the file, and so writes out its buffer, before gpsdecode
        // opens it.
        std::ofstream file(input);
        for (const std::string& line : lines)
            file << line << "\r\n";
    }
    const std::string command = "gpsdecode -s -u -j < '" + input.string() + "' > '" + output.string() + "' 2>/dev/null";
    // EXPECT rather than ASSERT, here and below, since a fatal assertion returns without a value
    // and this function has to return one.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<JsonObject> objects;
    std::ifstream file(output);
    std::string line;
    // One object per output line, kept in the order printed; the tests pair objects with messages
    // by position.
    while (std::getline(file, line)) {
        JsonObject object;
        EXPECT_TRUE(JsonReader(line).readObject(object)) << line;
        objects.push_back(object);
    }
    return objects;
}

// ---- Comparing a decoded message with the oracle's object ----

struct Field {
    // Numbers use value and texts use text. Keys that begin with "data." use both: value is ours,
    // and text is the oracle's number in decimal.
    std::string key;
    long long value = 0;
    bool isText = false;
    std::string text;
};

// Brings both sides to one form. With the cut, "AB@C" becomes "AB"; without it only the end is
// trimmed, so "AB  " becomes "AB".
std::string trimmedText(std::string text, bool cutAtZeroCharacter)
{
    // The oracle writes the zero character as "@" and ends texts there; so do we with NUL.
    if (cutAtZeroCharacter) {
        const std::size_t at = text.find('@');
        if (at != std::string::npos)
            text.erase(at);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '@'))
        text.pop_back();
    return text;
}

Field number(const std::string& key, long long value) { return Field{key, value, false, {}}; }
// A character pointer selects this overload, which trims the end; a std::string, such as
// formatted() returns, selects the next one and is compared as it is.
Field text(const std::string& key, const char* value) { return Field{key, 0, true, trimmedText(value, false)}; }
Field text(const std::string& key, const std::string& value) { return Field{key, 0, true, value}; }

// Turns a decoded character back into its six bits: 'A' is 65 and gives 1, '1' is 49 and stays 49,
// and NUL gives 0 just as '@' does.
int sixBitValue(char c)
{
    const int code = static_cast<unsigned char>(c);
    return code >= 64 ? code - 64 : code;
}

// Bits of gpsdecode's "data" field ("<bit count>:<hex>"), starting at `start`; beyond: zeros.
long long dataBits(const JsonObject& object, int start, int width)
{
    // A message that ends before the data part may come without this key; all its fields then
    // count as 0.
    const auto found = object.find("data");
    if (found == object.end())
        return 0;
    const std::string& data = found->second.text;
    const std::size_t colon = data.find(':');
    const int available = std::atoi(data.substr(0, colon).c_str());
    const std::string hex = data.substr(colon + 1);
    long long value = 0;
    // Collects bits with the highest first, four to a hex digit. For "12:5a4", start 4 and width
    // 3, the digit is a, binary 1010, whose first three bits give 101, which is 5. The size check
    // covers hex shorter than the stated bit count.
    for (int i = start; i < start + width; ++i) {
        int bit = 0;
        if (i < available && static_cast<std::size_t>(i / 4) < hex.size()) {
            const int nibble = static_cast<int>(std::strtol(hex.substr(static_cast<std::size_t>(i / 4), 1).c_str(), nullptr, 16));
            bit = nibble >> (3 - i % 4) & 1;
        }
        value = value << 1 | bit;
    }
    return value;
}

// The last two arguments are for the timestamp with its six numbers; a format that uses only four
// leaves them unread, which printf allows.
std::string formatted(const char* format, unsigned a, unsigned b, unsigned c, unsigned d, unsigned e = 0, unsigned f = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    return buffer;
}

// Lists what we decoded under the oracle's own key names, so that differences() can look each one
// up. The oracle's object is needed only for type 17, whose data must be unpacked, and type 24,
// where it decides how the dimensions are read. The MMSI of the parser and that of the report are
// both listed, so both are checked.
std::vector<Field> decodedFields(const AISParser& p, const JsonObject& oracle)
{
    std::vector<Field> fields = {number("type", p.messageType), number("mmsi", p.mmsi)};
    const auto add = [&fields](std::initializer_list<Field> more) { fields.insert(fields.end(), more); };
    switch (p.messageType) {
    case 1:
    case 2:
    case 3: {
        const PositionReport& r = p.positionReport;
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("status", r.navigationStatus),
             number("turn", r.rateOfTurn), number("speed", r.speedOverGround), number("accuracy", r.positionAccuracy),
             number("lon", r.longitude), number("lat", r.latitude), number("course", r.courseOverGround),
             number("heading", r.trueHeading), number("second", r.timeStamp)});
        break;
    }
    case 4: {
        const BaseStationReport& r = p.baseStationReport;
        // Random bits give impossible dates too, which is fine as both sides print the raw
        // numbers. The radio value is put together again from its parts: sync state 1, slot
        // timeout 2 and sub-message 5 give 131072 + 32768 + 5 = 163845.
        add({number("repeat", r.repeat), number("mmsi", r.mmsi),
             text("timestamp", formatted("%04u-%02u-%02uT%02u:%02u:%02uZ", r.year, r.month, r.day, r.hour, r.minute, r.second)),
             number("accuracy", r.positionAccuracy), number("lon", r.longitude), number("lat", r.latitude),
             number("epfd", r.fixType), number("raim", r.raim),
             number("radio", static_cast<long long>(r.syncState) << 17 | r.slotTimeout << 14 | r.subMessage)});
        break;
    }
    case 5: {
        const StaticVoyageData& r = p.staticVoyage;
        // The arrival time is packed as month, day (5 bits), hour (5) and minute (6). 838174
        // splits into 12, 25, 8 and 30 and is compared as "12-25T08:30Z".
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("ais_version", r.aisVersion),
             number("imo", r.imo), text("callsign", r.callSign), text("shipname", r.name),
             number("shiptype", r.shipType), number("to_bow", r.toBow), number("to_stern", r.toStern),
             number("to_port", r.toPort), number("to_starboard", r.toStarboard), number("epfd", r.fixType),
             text("eta", formatted("%02u-%02uT%02u:%02uZ", r.eta >> 16, r.eta >> 11 & 31, r.eta >> 6 & 31, r.eta & 63)),
             number("draught", r.draught), text("destination", r.destination), number("dte", r.dte)});
        break;
    }
    case 8: {
        const BinaryBroadcast& r = p.binaryBroadcast;
        // The application identifier holds the area code above six bits of function number: 95
        // splits into 1 and 31.
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("dac", r.applicationId >> 6),
             number("fid", r.applicationId & 63)});
        break;
    }
    case 9: {
        const SarPosition& r = p.sarPosition;
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("alt", r.altitude),
             number("speed", r.speedOverGround), number("accuracy", r.positionAccuracy), number("lon", r.longitude),
             number("lat", r.latitude), number("course", r.courseOverGround)});
        break;
    }
    case 15: {
        const Interrogation& r = p.interrogation;
        // Between 88 and 160 bits, a message may end before the later of these fields. The oracle
        // then omits them, and differences() expects our value to be 0.
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("mmsi1", r.firstMmsi),
             number("type1_1", r.firstType), number("offset1_1", r.firstOffset), number("type1_2", r.secondType),
             number("offset1_2", r.secondOffset), number("mmsi2", r.secondMmsi), number("type2_1", r.secondMmsiType),
             number("offset2_1", r.secondMmsiOffset)});
        break;
    }
    case 17: {
        // Fields after the position travel in the oracle's "data", which starts at bit 80.
        const GnssBroadcast& r = p.gnssBroadcast;
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("lon", r.longitude), number("lat", r.latitude)});
        // Starts count from the beginning of the data, not of the message; the six fields follow
        // each other without a gap over its first 40 bits.
        const struct {
            const char* name;
            long long ours;
            int start;
            int width;
        } data[] = {
            {"correction type", r.correctionType, 0, 6}, {"station", r.stationId, 6, 10},
            {"z count", r.zCount, 16, 13},              {"sequence", r.sequenceNumber, 29, 3},
            {"words", r.dataWords, 32, 5},              {"health", r.health, 37, 3},
        };
        // The oracle's number travels in the text member, because there is no key in its object to
        // look up for these names.
        for (const auto& d : data)
            fields.push_back(Field{std::string("data.") + d.name, d.ours, false, std::to_string(dataBits(oracle, d.start, d.width))});
        break;
    }
    case 18: {
        const ClassBPosition& r = p.classBPosition;
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("reserved", r.reserved),
             number("speed", r.speedOverGround), number("accuracy", r.positionAccuracy), number("lon", r.longitude),
             number("lat", r.latitude), number("course", r.courseOverGround), number("heading", r.trueHeading),
             number("second", r.timeStamp)});
        break;
    }
    case 19: {
        const ClassBExtended& r = p.classBExtended;
        // The assigned-mode flag lies above four spare bits, so a stored 16 compares as 1 and the
        // spare bits are left out.
        add({number("repeat", r.repeat), number("mmsi", r.mmsi), number("reserved", r.reserved),
             number("speed", r.speedOverGround), number("accuracy", r.positionAccuracy), number("lon", r.longitude),
             number("lat", r.latitude), number("course", r.courseOverGround), number("heading", r.trueHeading),
             number("second", r.timeStamp), number("regional", r.regional), text("shipname", r.name),
             number("shiptype", r.shipType), number("to_bow", r.toBow), number("to_stern", r.toStern),
             number("to_port", r.toPort), number("to_starboard", r.toStarboard), number("epfd", r.fixType),
             number("raim", r.raim), number("dte", r.dte), number("assigned", r.assignedModeAndSpare >> 4)});
        break;
    }
    case 24: {
        const StaticReport& r = p.staticReport;
        add({number("repeat", r.repeat), number("mmsi", r.mmsi)});
        if (r.partNumber == 0) {
            add({text("shipname", r.name)});
            break;
        }
        // The oracle also reads the last four characters of the vendor text as a model number
        // (4 bits) and a serial number (20 bits).
        long long tail = 0;
        // Takes characters by index, going on past any NUL, because a zero character is still six
        // bits of the number. Four characters make 24 bits: values 32, 0, 0, 0 give 32 << 18 =
        // 8388608, which is model 8 and serial 0.
        for (int i = 3; i < 7; ++i)
            tail = tail << 6 | sixBitValue(r.vendorId[i]);
        // When the oracle reports a mother ship, the four dimensions of 9, 9, 6 and 6 bits are
        // joined again, in that order, into the 30-bit MMSI they were cut from.
        add({number("shiptype", r.shipType), text("vendorid", r.vendorId),
             number("model", tail >> 20), number("serial", tail & 0xFFFFF), text("callsign", r.callSign)});
        // Auxiliary craft carry their mother ship's MMSI where others carry their dimensions.
        if (oracle.count("mothership_mmsi"))
            add({number("mothership_mmsi", static_cast<long long>(r.toBow) << 21 | r.toStern << 12 | r.toPort << 6 | r.toStarboard)});
        else
            add({number("to_bow", r.toBow), number("to_stern", r.toStern), number("to_port", r.toPort),
                 number("to_starboard", r.toStarboard)});
        break;
    }
    default:
        // Types without a report of their own: the repeat indicator is read straight from the
        // payload, two bits behind the type number.
        add({number("repeat", p.getBits(p.payload(), 6, 2))});
        break;
    }
    return fields;
}

// Differences between our decoding and the oracle's, one text per field.
std::vector<std::string> differences(const AISParser& parser, const JsonObject& oracle)
{
    std::vector<std::string> found;
    for (const Field& field : decodedFields(parser, oracle)) {
        const auto entry = oracle.find(field.key);
        // True only when the key begins with "data.", as rfind may look at position 0 alone. These
        // keys are handled first since they never appear in the oracle's object.
        if (field.key.rfind("data.", 0) == 0) {
            if (std::to_string(field.value) != field.text)
                found.push_back(field.key + ": ours " + std::to_string(field.value) + ", oracle " + field.text);
        } else if (field.isText) {
            // A text the oracle leaves out counts as empty, matching one of ours that holds
            // nothing but zero characters or spaces.
            const std::string theirs = entry == oracle.end() ? "" : trimmedText(entry->second.text, true);
            if (theirs != field.text)
                found.push_back(field.key + ": ours \"" + field.text + "\", oracle \"" + theirs + "\"");
        } else {
            // A field the oracle leaves out lies beyond the message, where we read zeros.
            const long long theirs = entry == oracle.end() ? 0 : entry->second.number;
            if (theirs != field.value)
                found.push_back(field.key + ": ours " + std::to_string(field.value) + ", oracle " + std::to_string(theirs));
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Runs the lines down the road; calls `onMessage` for each completed message, decoded.
template <typename OnMessage>
void decodeLines(const std::vector<std::string>& lines, OnMessage onMessage)
{
    // One parser takes the whole stream. It is reset after each completed message even while
    // others are half assembled, and the disturbed stream below expects those others still to
    // complete.
    AISParser parser;
    parser.reset();
    for (const std::string& line : lines) {
        // A failed assertion leaves only this function, so callers check afterwards how many
        // messages came out.
        ASSERT_EQ(checkNmeaChecksum(line.c_str()), 0) << line;
        ASSERT_TRUE(isVdmSentence(line.c_str())) << line;
        // True means this line completed a message. Decoding comes next, and the callback must
        // take what it needs before the reset that follows.
        if (parser.parse(line.c_str())) {
            parser.decode();
            onMessage(parser);
            parser.reset();
        }
    }
}

class AisOracle : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each one builds the corpus and calls gpsdecode
    // anew; the fixed seed gives them all the same messages. A fatal failure here keeps the test
    // body from running.
    void SetUp() override
    {
        if (!oracleInstalled())
            FAIL() << "gpsdecode is not installed: this test needs the Debian package gpsd-clients "
                      "(apt-get install gpsd-clients), which the project's dependency list carries";
        corpus = makeCorpus(20261212);
        for (const Message& message : corpus)
            cleanStream.insert(cleanStream.end(), message.sentences.begin(), message.sentences.end());
        oracle = runOracle(cleanStream);
        // Everything below pairs oracle[i] with corpus[i]; one object too many or too few would
        // shift all later comparisons.
        ASSERT_EQ(oracle.size(), corpus.size()) << "the oracle must decode every generated message";
    }

    std::vector<Message> corpus;
    std::vector<std::string> cleanStream;
    std::vector<JsonObject> oracle;
};

TEST_F(AisOracle, EveryFieldMatchesOnCleanStream)
{
    std::size_t index = 0;
    std::map<int, int> seenTypes;
    decodeLines(cleanStream, [&](const AISParser& parser) {
        // Returns from the callback only, yet it keeps a surplus message from reading past the end
        // of the corpus.
        ASSERT_LT(index, corpus.size());
        const auto found = differences(parser, oracle[index]);
        EXPECT_TRUE(found.empty()) << joined(found) << "message:\n" << joined(corpus[index].sentences);
        ++seenTypes[parser.messageType];
        ++index;
    });
    // The callback sees completed messages only, so this is what notices a message that never came
    // out.
    EXPECT_EQ(index, corpus.size());
    for (const TypePlan& plan : typePlans)
        EXPECT_EQ(seenTypes[plan.type] > 0, true) << "type " << plan.type;
}

TEST_F(AisOracle, CorpusHoldsMultiFragmentStaticVoyageWithUnevenFirstFragment)
{
    int uneven = 0;
    for (const Message& message : corpus) {
        // 000101 is type 5. At 424 bits it is always above the 336-bit limit in makeMessage and so
        // always split.
        if (message.bits.compare(0, 6, "000101") != 0 || message.sentences.size() < 2)
            continue;
        const std::string& first = message.sentences.front();
        // The payload lies between the last two commas of a sentence; the search for the earlier
        // one starts just before the later.
        const std::size_t payloadEnd = first.rfind(',');
        const std::size_t payloadStart = first.rfind(',', payloadEnd - 1) + 1;
        // Ten characters carry 60 bits, which leave 4 over a whole byte; only multiples of four
        // characters come out even.
        if ((payloadEnd - payloadStart) * 6 % 8 != 0)
            ++uneven;
    }
    EXPECT_GE(uneven, 10);
}

// Interleaved messages, lost and repeated fragments. Each multi-part message is assembled apart,
// by its sequence identifier and channel (eight at most, the one started first giving way; one
// not continued within 16 lines given up): a message must come out exactly when its fragments
// 1..n arrive in order among those of other messages, and then decode as the oracle decoded it
// alone.
TEST_F(AisOracle, DisturbedStreamDecodesExactlyTheIntactMessages)
{
    struct Piece {
        // An index into the corpus, followed by the fragment's number, counted from 1, and the
        // number of fragments.
        std::size_t message;
        int number;
        int count;
    };
    std::mt19937 random(77);
    std::vector<Piece> stream;
    const auto fragmentsOf = [&](std::size_t i) { return static_cast<int>(corpus[i].sentences.size()); };
    const auto append = [&](std::size_t i, int number) { stream.push_back({i, number, fragmentsOf(i)}); };
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const int count = fragmentsOf(i);
        // Two of the five outcomes, 3 and 4, leave the message intact. Cases that do not apply
        // fall through: a single sentence has no fragment to lose and is interleaved instead, and
        // the last message, having no successor, gets its first fragment twice.
        switch (random() % 5) {
        case 0: // lose one fragment
            if (count > 1) {
                const int lost = 1 + static_cast<int>(random() % static_cast<unsigned>(count));
                for (int n = 1; n <= count; ++n)
                    if (n != lost)
                        append(i, n);
                break;
            }
            [[fallthrough]];
        case 1: // interleave with the next message
            if (i + 1 < corpus.size()) {
                const int next = fragmentsOf(i + 1);
                // Takes turns until both are used up: three fragments and two give first 1, second
                // 1, first 2, second 2, first 3.
                for (int n = 1; n <= std::max(count, next); ++n) {
                    if (n <= count)
                        append(i, n);
                    if (n <= next)
                        append(i + 1, n);
                }
                // The neighbour is already in the stream, so the loop must not add it a second
                // time.
                ++i;
                break;
            }
            [[fallthrough]];
        case 2: // the first fragment twice
            // A single sentence thus arrives twice and is expected twice; for a longer message the
            // second copy starts the assembly over.
            append(i, 1);
            [[fallthrough]];
        default:
            for (int n = 1; n <= count; ++n)
                append(i, n);
            break;
        }
    }

    // The key of a message's assembly: its sequence and channel fields.
    const auto keyOf = [&](std::size_t i) {
        // Steps over three commas to the sequence field and cuts behind the channel, so a sentence
        // with sequence 3 on channel A has the key "3,A".
        const std::string& first = corpus[i].sentences.front();
        std::size_t field = 0;
        for (int commas = 0; commas < 3; ++commas)
            field = first.find(',', field) + 1;
        return first.substr(field, first.find(',', first.find(',', field) + 1) - field);
    };
    struct Assembly {
        // held is the number of the last fragment accepted. started and touched are positions in
        // the stream: the first decides which assembly gives way, the second when one is given up.
        std::size_t message;
        int held;
        std::size_t started;
        std::size_t touched;
    };
    std::map<std::string, Assembly> assembling;
    std::vector<std::string> lines;
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < stream.size(); ++k) {
        const Piece& piece = stream[k];
        lines.push_back(corpus[piece.message].sentences[static_cast<std::size_t>(piece.number - 1)]);
        // Single sentences come out at once and touch no assembly, but they still advance k and so
        // age the ones under way.
        if (piece.count == 1) {
            expected.push_back(piece.message);
            continue;
        }
        std::erase_if(assembling, [&](const auto& entry) { return k - entry.second.touched > 16; });
        const std::string key = keyOf(piece.message);
        const auto found = assembling.find(key);
        if (piece.number == 1) {
            // Room is made only for a new key; a first fragment whose key is in use replaces that
            // assembly and leaves the number unchanged.
            if (found == assembling.end() && assembling.size() == 8) {
                // The choice goes by the start, not by the last continuation, so an assembly that
                // is still growing can be the one dropped.
                const auto oldest = std::min_element(assembling.begin(), assembling.end(), [](const auto& a, const auto& b) {
                    return a.second.started < b.second.started;
                });
                assembling.erase(oldest);
            }
            assembling[key] = {piece.message, 1, k, k};
            continue;
        }
        if (found == assembling.end())
            continue; // an orphan
        // A gap or a repeat ends the assembly. If fragment 2 of 4 is lost, 3 arrives with 1 held
        // and erases it, and 4 then finds nothing to join.
        if (piece.number != found->second.held + 1) {
            assembling.erase(found);
            continue;
        }
        // Identifiers repeat every ten messages, so remains of one message could meet fragments of
        // another under the same key. A changed seed or corpus may bring that about; this stops
        // the test before it expects a mixture.
        ASSERT_EQ(found->second.message, piece.message) << "the stream must not join the fragments of two messages";
        found->second.touched = k;
        if (++found->second.held == piece.count) {
            expected.push_back(piece.message);
            assembling.erase(found);
        }
    }
    ASSERT_GE(corpus.size() - expected.size(), 20u) << "the disturbances must reach many messages";

    std::size_t next = 0;
    decodeLines(lines, [&](const AISParser& parser) {
        ASSERT_LT(next, expected.size()) << "a message came out that did not arrive intact";
        // Expected messages are listed in the order they complete, which under interleaving need
        // not be the order in which they started.
        const std::size_t index = expected[next++];
        const auto found = differences(parser, oracle[index]);
        EXPECT_TRUE(found.empty()) << joined(found) << "message:\n" << joined(corpus[index].sentences);
    });
    // Catches intact messages that never came out; the check inside the callback only catches
    // surplus ones.
    EXPECT_EQ(next, expected.size());
}

} // namespace
