// Seeded random lines down the check, assembly and decoding road: well-formed sentences, mutated
// ones and garbage. The road must never read or write out of bounds (the test suite runs under
// AddressSanitizer and UndefinedBehaviorSanitizer) and its state must stay within its limits.

#include "core/aisparser.h"

#include "tests/core/aisparser/AisSentenceWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using aistest::MessageBits;

// Holds a queue of lines, so the sentences of one message come out one after another. Each random
// choice draws from the same generator: adding, removing or reordering a draw changes the lines
// that follow and the counts the test expects.
class LineSource {
public:
    explicit LineSource(unsigned seed) : random_(seed) {}

    std::string next()
    {
        // A loop, not a single call, because a refill may queue nothing when every sentence of a
        // short message is dropped.
        while (pending_.empty())
            refill();
        std::string line = pending_.front();
        pending_.erase(pending_.begin());
        return line;
    }

private:
    // Gives 0 to n - 1; n must not be 0, as the remainder would divide by zero.
    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }

    void refill()
    {
        // One refill in ten is garbage, one is an oversized fragment and eight are encoded
        // messages.
        switch (below(10)) {
        case 0:
            pending_.push_back(garbage());
            return;
        case 1:
            pending_.push_back(hugeFragment());
            return;
        default:
            break;
        }
        // One message in eight may reach 6000 bits; the others stay at 1100 or fewer.
        const int bits = 1 + static_cast<int>(below(below(8) == 0 ? 6000 : 1100));
        MessageBits m;
        m.put(below(64), 6 < bits ? 6 : bits).putRandom(random_, bits > 6 ? bits - 6 : 0);
        const int characters = (m.size() + 5) / 6;
        // Capped at the character count so that no fragment is empty: 7 bits make 2 characters and
        // so at most 2 fragments.
        const int fragments = std::min(characters, 1 + static_cast<int>(below(9)));
        // Sizes of all fragments but the last: 20 characters in 3 fragments give {6, 6}, which
        // leaves 8.
        std::vector<int> split(static_cast<std::size_t>(fragments - 1), characters / fragments);
        const std::string sequence = below(3) ? std::to_string(below(10)) : "";
        const std::string channels[] = {"A", "B", "", "C", "1", "2"};
        auto lines = aistest::toSentences(m.bits(), split, sequence, channels[below(6)]);
        for (std::string& line : lines) {
            if (below(4) == 0)
                mutate(line);
            // Dropping a tenth of the sentences leaves gaps that the assembly has to survive.
            if (below(10) != 0)
                pending_.push_back(line);
        }
        // The queue was empty when the refill began, so this mixes only the fragments of one
        // message.
        if (below(5) == 0)
            std::shuffle(pending_.begin(), pending_.end(), random_);
    }

    // A change to one or a few characters, with the checksum mended most of the time so that the
    // line gets past the checksum test.
    void mutate(std::string& line)
    {
        const std::size_t star = line.rfind('*');
        std::string body = star == std::string::npos ? line.substr(1) : line.substr(1, star - 1);
        const int edits = 1 + static_cast<int>(below(3));
        // An erase or resize can empty the body; the loop must then stop, because below(0) is not
        // allowed.
        for (int i = 0; i < edits && !body.empty(); ++i) {
            const std::size_t at = below(static_cast<unsigned>(body.size()));
            switch (below(6)) {
            // A zero byte is possible here and ends the line early for whatever reads it through
            // c_str().
            case 0: body[at] = static_cast<char>(below(256)); break;
            case 1: body.erase(at, 1 + below(4)); break;
            case 2: body.insert(at, 1, static_cast<char>(32 + below(95))); break;
            case 3: body[body.size() - 1] = static_cast<char>('0' + below(10)); break; // fill digit
            case 4: body.resize(below(static_cast<unsigned>(body.size()) + 1)); break;
            default: body[at] = ','; break;
            }
        }
        // One line in five gets a fixed 00, which is right only if the body happens to sum to
        // zero.
        line = below(5) ? aistest::withChecksum(body) : "!" + body + "*00";
    }

    std::string garbage()
    {
        std::string line(below(120), ' ');
        // Starts from 1, so no zero byte shortens the line when it is read as a C string.
        for (char& c : line)
            c = static_cast<char>(1 + below(255));
        if (below(2))
            line = aistest::withChecksum(line);
        return line;
    }

    std::string hugeFragment()
    {
        std::string payload(1990 + below(30), '0');
        for (char& c : payload)
            c = aistest::armour(static_cast<int>(below(64)));
        const int count = 1 + static_cast<int>(below(9));
        // Lies between 1 and count, so the fragment number never exceeds the announced total.
        const int number = 1 + static_cast<int>(below(static_cast<unsigned>(count)));
        return aistest::withChecksum("AIVDM," + std::to_string(count) + "," + std::to_string(number) + ",1,A," +
                                     payload + "," + std::to_string(below(10)));
    }

    std::mt19937 random_;
    std::vector<std::string> pending_;
};

TEST(AisRandomLines, RoadStaysWithinItsLimits)
{
    LineSource source(424242);
    AISParser parser;
    parser.reset();
    int checked = 0;
    int vdm = 0;
    int completed = 0;
    for (int i = 0; i < 60000; ++i) {
        const std::string line = source.next();
        // The parser's own guards also hold for lines that skipped the tests before it.
        if (i % 16 == 0) {
            // A fresh parser each time, so that unchecked lines cannot disturb the state that the
            // main parser carries from line to line.
            AISParser unguarded;
            unguarded.reset();
            if (unguarded.parse(line.c_str()))
                unguarded.decode();
            ASSERT_LE(unguarded.totalBits(), AISParser::PAYLOAD_BYTES * 8);
        }
        if (checkNmeaChecksum(line.c_str()) != 0)
            continue;
        ++checked;
        if (!isVdmSentence(line.c_str()))
            continue;
        ++vdm;
        const bool complete = parser.parse(line.c_str());
        ASSERT_LE(parser.totalBits(), AISParser::PAYLOAD_BYTES * 8) << line;
        ASSERT_GE(parser.totalBits(), 0) << line;
        ASSERT_LE(parser.heldFragments(), 9) << line;
        // Bits may be held only together with the fragments that brought them.
        if (parser.heldFragments() == 0) {
            ASSERT_EQ(parser.totalBits(), 0) << line;
        }
        if (!complete)
            continue;
        ++completed;
        ASSERT_EQ(parser.heldFragments(), parser.fragmentCount) << line;
        const std::uint8_t type = parser.decode();
        // The message type is the top six bits of the first payload byte: 0x04 >> 2 is type 1.
        ASSERT_EQ(type, parser.payload()[0] >> 2);
        ASSERT_EQ(parser.mmsi, AISParser::getBits(parser.payload(), 8, 30));
        // The result is dropped; the call is here so that the sanitizers watch it run.
        parser.crc();
        parser.reset();
    }
    // The mix must exercise every stage.
    EXPECT_GT(checked, 30000);
    // These floors guard against a change in the line mix that would leave the later stages almost
    // untested while the test still passes.
    EXPECT_GT(vdm, 20000);
    EXPECT_GT(completed, 2000);
}

} // namespace
