// A generated stream of sentences replayed through the road on the virtual clock; every counter
// is compared with values worked out here, the message types coming from an independent decoder,
// gpsdecode (Debian package gpsd-clients).

#include "Gpsdecode.h"
#include "Station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace road_test;

namespace {

// Bit lengths each type allows, with the weight of the type in the stream.
struct TypePlan {
    int type;
    int minBits;
    int maxBits;
    int weight;
};

// Types 1 to 27 each appear once with a weight above 0, because the test ends by requiring that
// every one was counted. The weights add up to 187, so type 1 gets 40 of 187 picks.
const TypePlan typePlans[] = {
    {1, 168, 168, 40}, {2, 168, 168, 10}, {3, 168, 168, 20}, {4, 168, 168, 10},  {5, 424, 424, 20},
    {6, 200, 200, 2},  {7, 72, 72, 2},    {8, 56, 1008, 8},  {9, 168, 168, 4},   {10, 72, 72, 2},
    {11, 168, 168, 2}, {12, 200, 200, 2}, {13, 72, 72, 2},   {14, 100, 100, 2},  {15, 88, 160, 3},
    {16, 96, 96, 2},   {17, 80, 816, 3},  {18, 168, 168, 20}, {19, 312, 312, 5}, {20, 72, 72, 2},
    {21, 272, 272, 3}, {22, 168, 168, 2}, {23, 160, 160, 2}, {24, 160, 168, 12}, {25, 100, 100, 2},
    {26, 200, 200, 2}, {27, 96, 96, 3},
};

struct Message {
    std::string bits;
    std::vector<int> split; // armoured characters of every fragment but the last
    std::string sequence;   // one digit for several fragments, empty for one
    char channel = 'A';
};

std::vector<std::string> sentencesOf(const Message& message, char channel) {
    return aistest::toSentences(message.bits, message.split, message.sequence, std::string(1, channel));
}

// One line of the stream with what the road is expected to make of it.
struct Line {
    std::string text;
    std::string oracleText;   // the same line for gpsdecode, which ignores channel C
    rtl::Ticks delayMs = 0;   // virtual time that passes before the line arrives
    bool goodChecksum = true;
    bool vdm = false;
    const Message* completes = nullptr; // the message that this line completes
};

// Each event appends all its lines before the next begins, so messages are not interleaved. The
// lines hold raw pointers into messages_, so the writer must outlive them. One draw from random_
// more or less gives a different stream from there on.
class CorpusWriter {
public:
    explicit CorpusWriter(unsigned seed) : random_(seed) {}

    std::vector<Line> write(int events) {
        int total = 0;
        for (const TypePlan& plan : typePlans)
            total += plan.weight;
        for (int event = 0; event < events; ++event) {
            // One event in 20 waits 12 to just under 15 seconds, past the 10 seconds in which a
            // repeat is a duplicate; the others wait less than 2.5. Repeats thus fall on both
            // sides of that limit.
            nextDelay_ = random_() % 20 == 0 ? 12000 + random_() % 3000 : random_() % 2500;
            const unsigned roll = random_() % 100;
            // The first event is always a new message, since repeats and bad lines need an earlier
            // one to start from.
            if (roll < 55 || messages_.empty())
                sendMessage(newMessage(total), false);
            else if (roll < 75)
                sendMessage(repeatOfRecent(), true);
            else if (roll < 83)
                sendBadLine();
            else if (roll < 92)
                sendOtherSentence();
            else
                sendUnfinishedMessage(newMessage(total));
        }
        return lines_;
    }

private:
    Message* newMessage(int totalWeight) {
        // Weights are taken off pick until it falls below 0: a pick of 45 becomes 5 after type 1
        // (40) and -5 after type 2 (10), so type 2 is sent.
        int pick = static_cast<int>(random_() % static_cast<unsigned>(totalWeight));
        const TypePlan* plan = &typePlans[0];
        for (const TypePlan& candidate : typePlans) {
            plan = &candidate;
            if ((pick -= candidate.weight) < 0)
                break;
        }
        const int bits = plan->minBits + static_cast<int>(random_() % static_cast<unsigned>(plan->maxBits - plan->minBits + 1));
        MessageBits m;
        m.put(static_cast<std::uint64_t>(plan->type), 6).putRandom(random_, bits - 6);
        // Bits 38 and 39, after type, repeat indicator and MMSI, hold the part number. Random bits
        // there could also read 2 or 3, so they are overwritten.
        if (plan->type == 24)
            m.set(38, bits == 168 && random_() % 2 ? 1 : 0, 2); // part B needs 168 bits
        auto message = std::make_unique<Message>();
        message->bits = m.bits();
        const int characters = (m.size() + 5) / 6;
        // Above 336 bits, or 56 characters of six bits, a message takes two or three fragments;
        // one in five of the shorter ones is split in two all the same.
        const int fragments = m.size() > 336 ? 2 + static_cast<int>(random_() % 2) : (random_() % 5 == 0 ? 2 : 1);
        for (int f = 1, left = characters; f < fragments; ++f) {
            // At least one character stays for each fragment still to come: of 71 characters in
            // three fragments the first takes 1 to 69, and after 69 the second can take just 1.
            const int take = 1 + static_cast<int>(random_() % static_cast<unsigned>(left - (fragments - f)));
            message->split.push_back(take);
            left -= take;
        }
        // Comes after the split is filled in, since that decides whether there is a sequence
        // digit.
        setSequence(*message);
        const unsigned channel = random_() % 10;
        message->channel = channel == 0 ? 'C' : channel < 5 ? 'A' : 'B';
        messages_.push_back(std::move(message));
        return messages_.back().get();
    }

    // The same message heard again, on either channel, with another sequence identifier.
    Message* repeatOfRecent() {
        // Picks among the latest 12, so that repeats can come within the duplicate limit. The pick
        // may also be a message left unfinished before, which then goes out whole for the first
        // time.
        const std::size_t recent = std::min<std::size_t>(messages_.size(), 12);
        const Message& original = *messages_[messages_.size() - 1 - random_() % recent];
        auto repeat = std::make_unique<Message>(original);
        // A repeat may move between A and B and still be a duplicate, as the test compares bits
        // alone.
        if (random_() % 3 == 0 && repeat->channel != 'C')
            repeat->channel = repeat->channel == 'A' ? 'B' : 'A';
        setSequence(*repeat);
        messages_.push_back(std::move(repeat));
        return messages_.back().get();
    }

    void setSequence(Message& message) {
        message.sequence = message.split.empty() ? "" : std::to_string(nextSequence_++ % 10);
    }

    void sendMessage(const Message* message, bool) {
        const std::vector<std::string> sentences = sentencesOf(*message, message->channel);
        const std::vector<std::string> oracle = sentencesOf(*message, message->channel == 'C' ? 'A' : message->channel);
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            Line line;
            line.text = sentences[i];
            line.oracleText = oracle[i];
            line.vdm = true;
            line.completes = i + 1 == sentences.size() ? message : nullptr;
            add(line);
        }
    }

    // The first fragment of a message whose rest never comes.
    void sendUnfinishedMessage(Message* message) {
        // A single fragment would be a complete message, so a cut is forced, and then the sequence
        // digit that newMessage left out is added. Both stay on the stored message, so a later
        // repeat is split there too.
        if (message->split.empty())
            message->split.push_back(1 + static_cast<int>(random_() % 10));
        if (message->sequence.empty())
            setSequence(*message);
        if (message->channel == 'C')
            message->channel = 'A';
        Line line;
        line.text = line.oracleText = sentencesOf(*message, message->channel).front();
        line.vdm = true;
        add(line);
    }

    // A fragment whose checksum does not match: a wrong digit, or a changed character.
    void sendBadLine() {
        const Message& message = *messages_[random_() % messages_.size()];
        std::string text = sentencesOf(message, message.channel == 'C' ? 'A' : message.channel).back();
        // The last two characters are the checksum digits. '0' turns to '7' and anything else to
        // '0', so the digit always differs.
        if (random_() % 2) {
            char& digit = text[text.size() - 1 - random_() % 2];
            digit = digit == '0' ? '7' : '0';
        } else {
            // Index 15 is the first armoured character after a header with a sequence digit, such
            // as !AIVDM,2,2,3,A, and changing one character always breaks an XOR checksum.
            char& character = text[15 + random_() % 5];
            character = character == 'w' ? '0' : static_cast<char>(character + 1);
        }
        Line line;
        line.text = line.oracleText = text;
        line.goodChecksum = false;
        add(line);
    }

    void sendOtherSentence() {
        char body[128];
        switch (random_() % 3) {
        case 0:
            std::snprintf(body, sizeof body, "GPGGA,%02u%02u%02u,%04u.%03u,N,%05u.%03u,E,1,%02u,0.9,%u.4,M,46.9,M,,",
                          static_cast<unsigned>(random_() % 24), static_cast<unsigned>(random_() % 60),
                          static_cast<unsigned>(random_() % 60), static_cast<unsigned>(random_() % 9000),
                          static_cast<unsigned>(random_() % 1000), static_cast<unsigned>(random_() % 18000),
                          static_cast<unsigned>(random_() % 1000), static_cast<unsigned>(random_() % 12),
                          static_cast<unsigned>(random_() % 900));
            break;
        case 1:
            std::snprintf(body, sizeof body, "GPRMC,%06u,A,5321.%04u,N,00630.%04u,W,%u.5,%u.0,120126,,,A",
                          static_cast<unsigned>(random_() % 235959), static_cast<unsigned>(random_() % 10000),
                          static_cast<unsigned>(random_() % 10000), static_cast<unsigned>(random_() % 30),
                          static_cast<unsigned>(random_() % 360));
            break;
        default:
            std::snprintf(body, sizeof body, "AIALR,%06u.00,%03u,V,V,AIS: station check",
                          static_cast<unsigned>(random_() % 235959), static_cast<unsigned>(random_() % 100));
            break;
        }
        Line line;
        line.text = line.oracleText = aistest::withChecksum(body, '$');
        add(line);
    }

    void add(Line line) {
        // The first line of an event takes the delay set in write, the lines after it the short
        // one drawn below.
        line.delayMs = nextDelay_;
        nextDelay_ = random_() % 300; // the fragments of one message come close together
        lines_.push_back(std::move(line));
    }

    std::mt19937 random_;
    // Held by pointer so that a message keeps its address while the vector grows; Line::completes
    // relies on it.
    std::vector<std::unique_ptr<Message>> messages_;
    std::vector<Line> lines_;
    unsigned nextSequence_ = 0;
    rtl::Ticks nextDelay_ = 0;
};

// Message types of the completed messages, in order, as gpsdecode reads the stream.
std::vector<int> oracleTypes(const std::vector<Line>& lines) {
    // Bad and unfinished lines are passed along too: gpsdecode has to reject them and assemble the
    // fragments by itself.
    std::vector<std::string> texts;
    for (const Line& line : lines)
        texts.push_back(line.oracleText);
    std::vector<int> types;
    for (const std::string& object : gpsdecodeAis(texts)) {
        const std::string type = jsonField(object, "type");
        EXPECT_FALSE(type.empty()) << object;
        // A missing type adds 0 rather than nothing, so later entries stay in step with their
        // messages.
        types.push_back(std::atoi(type.c_str()));
    }
    return types;
}

struct Expected {
    std::uint64_t vdm = 0, other = 0, crc = 0, duplicates = 0, bytes = 0;
    std::uint64_t channelA = 0, channelB = 0, channelC = 0;
    std::uint64_t types[27] = {};
};

class CorpusTest : public StationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CorpusTest, EveryCounterMatchesTheStreamWorkedOutIndependently) {
    ASSERT_TRUE(gpsdecodeInstalled()) << "gpsdecode is not installed: this test needs the Debian package gpsd-clients";
    const bool channelC = GetParam();
    window.channelC = channelC;
    window.dumpCollapsed = false;

    CorpusWriter writer(20261212); // owns the messages that the lines point to
    const std::vector<Line> lines = writer.write(1500);
    const std::vector<int> types = oracleTypes(lines);
    const auto completed = std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.completes; });
    // Stops the test, since the loop below takes one entry of types for each completing line.
    ASSERT_EQ(types.size(), static_cast<std::size_t>(completed)) << "gpsdecode must decode every completed message";

    Expected expected;
    std::map<std::string, std::time_t> firstSeen; // message bits -> second of the first sighting
    std::size_t completedIndex = 0;
    for (const Line& line : lines) {
        clock->advance(line.delayMs);
        window.dispatchLine(line.text);

        if (!line.goodChecksum) {
            ++expected.crc;
            continue;
        }
        // The 2 stands for CR and LF, which the text does not contain. Lines with a bad checksum
        // add no bytes.
        expected.bytes += line.text.size() + 2;
        if (!line.vdm) {
            ++expected.other;
            continue;
        }
        if (!line.completes)
            continue;
        // gpsdecode reports repeats as well, so the index must advance before the duplicate check,
        // or each duplicate would shift the types of all later messages.
        const int type = types[completedIndex++];
        const std::time_t now = UnixTime();
        const auto seen = firstSeen.find(line.completes->bits);
        // The limit is inclusive and runs from the last counted sighting; duplicates do not extend
        // it. After a count at second 100, a repeat at 110 is a duplicate even if another came at
        // 105, while one at 111 counts and starts a new limit.
        if (seen != firstSeen.end() && now - seen->second <= 10) {
            ++expected.duplicates;
            continue;
        }
        firstSeen[line.completes->bits] = now;
        ++expected.vdm;
        const char channel = line.completes->channel;
        expected.channelA += channel == 'A';
        expected.channelB += channel == 'B';
        expected.channelC += channel == 'C';
        // With channelC set, a message on C still counts as VDM and for its channel, but not for
        // its type.
        if (channel == 'C' && channelC)
            continue;
        if (type >= 1 && type <= 27)
            ++expected.types[type - 1];
    }

    EXPECT_EQ(window.lblVDMcount->value(), expected.vdm);
    EXPECT_EQ(window.lblOtherCount->value(), expected.other);
    EXPECT_EQ(window.lblCRCCount->value(), expected.crc);
    EXPECT_EQ(window.lblDup->value(), expected.duplicates);
    EXPECT_EQ(window.lblChannelACount->value(), expected.channelA);
    EXPECT_EQ(window.lblChannelBCount->value(), expected.channelB);
    EXPECT_EQ(window.lblChannelCCount->value(), expected.channelC);
    for (int type = 1; type <= 27; ++type)
        EXPECT_EQ(window.lblM[static_cast<std::size_t>(type - 1)]->value(), expected.types[type - 1]) << "type " << type;
    EXPECT_EQ(window.inputByteTotal, expected.bytes);
    EXPECT_EQ(window.lblInBytesCount->Caption(), byteTotalCaption(expected.bytes));

    // The stream is meant to reach every road: make sure it did.
    EXPECT_GT(expected.duplicates, 50u);
    EXPECT_GT(expected.channelC, 10u);
    EXPECT_GT(expected.crc, 50u);
    EXPECT_GT(expected.other, 50u);
    // Holds for both runs: with C ignored, every type still has to turn up on A or B.
    for (int type = 1; type <= 27; ++type)
        EXPECT_GT(expected.types[type - 1], 0u) << "type " << type << " never counted";
    EXPECT_EQ(window.parser->heldFragments(), 0);
    EXPECT_LE(window.memoNMEA->Text().size(), static_cast<std::size_t>(window.memoNMEA->MaxLength()));
}

// The parameter becomes window.channelC, so true runs as Ignored and false as Counted.
INSTANTIATE_TEST_SUITE_P(ChannelC, CorpusTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Ignored") : std::string("Counted");
                         });

} // namespace
