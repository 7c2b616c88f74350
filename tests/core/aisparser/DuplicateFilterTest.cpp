// The duplicate filter alone: its ten-second window, oldest-first expiry, messages whose keys
// collide, and a long feed with peaks and quiet spells checked call by call against a plain list.

#include "core/duplicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace duplicate_filter_test {

// A message as the filter sees it: its key, its bits and their bytes.
struct HeardMessage {
    std::uint32_t key = 0;
    int bits = 0;
    std::vector<std::uint8_t> bytes;
};

HeardMessage heard(std::uint32_t key, std::vector<std::uint8_t> bytes, int bits = -1) {
    const int bitCount = bits >= 0 ? bits : static_cast<int>(bytes.size()) * 8;
    return HeardMessage{key, bitCount, std::move(bytes)};
}

bool isNew(TDuplicateFilter& filter, std::time_t now, const HeardMessage& m) {
    return filter.isNew(now, m.key, m.bytes.data(), m.bits);
}

// What the list of the last ten seconds holds, kept plainly: entries oldest first, and how many of
// them carry each message.
class PlainList {
public:
    bool isNew(std::time_t now, const HeardMessage& m) {
        while (!entries_.empty() && static_cast<std::uint32_t>(now - entries_.front().first) > 10) {
            const auto held = held_.find(entries_.front().second);
            if (--held->second == 0)
                held_.erase(held);
            entries_.pop_front();
        }
        const Identity identity{m.key, m.bits, m.bytes};
        if (held_.count(identity) > 0)
            return false;
        ++held_[identity];
        entries_.emplace_back(now, identity);
        return true;
    }
    std::size_t size() const { return entries_.size(); }

private:
    using Identity = std::tuple<std::uint32_t, int, std::vector<std::uint8_t>>;
    std::deque<std::pair<std::time_t, Identity>> entries_;
    std::map<Identity, int> held_;
};

TEST(DuplicateFilter, RepeatIsADuplicateUpToTenWholeSecondsAfterTheFirstSighting) {
    const HeardMessage report = heard(0x1234ABCD, {0x04, 0x4E, 0xB5, 0x2A, 0x70, 0x11, 0x22, 0x33});
    const struct {
        int after;
        bool duplicate;
    } cases[] = {{0, true}, {1, true}, {10, true}, {11, false}, {60, false}};
    std::time_t start = 1000000;
    for (const auto& c : cases) {
        TDuplicateFilter filter;
        EXPECT_TRUE(isNew(filter, start, report));
        EXPECT_EQ(isNew(filter, start + c.after, report), !c.duplicate) << c.after << " s later";
        start += 100;
    }
}

TEST(DuplicateFilter, RepeatDoesNotExtendTheWindowOfTheFirstSighting) {
    TDuplicateFilter filter;
    const HeardMessage report = heard(7, {1, 2, 3, 4, 5});
    std::string seen;
    for (std::time_t second = 0; second <= 35; second += 5)
        seen += isNew(filter, 500 + second, report) ? 'N' : 'D';
    EXPECT_EQ(seen, "NDDNDDND");
    EXPECT_EQ(filter.size(), 1u);
}

TEST(DuplicateFilter, EntriesExpireOldestFirstUpToTheFirstThatIsStillWithinTheWindow) {
    TDuplicateFilter filter;
    const HeardMessage x = heard(1, {0x10, 0x20, 0x30, 0x40});
    const HeardMessage y = heard(2, {0x11, 0x21, 0x31, 0x41});
    const HeardMessage z = heard(3, {0x12, 0x22, 0x32, 0x42});
    EXPECT_TRUE(isNew(filter, 100, x));
    EXPECT_TRUE(isNew(filter, 105, y));
    // The clock is set back to 101: x, the oldest, is 1 s old and stays, so y stays behind it
    // although 101 - 105 as unsigned seconds is far more than 10.
    EXPECT_TRUE(isNew(filter, 101, z));
    EXPECT_FALSE(isNew(filter, 101, y));
    EXPECT_EQ(filter.size(), 3u);
    // At 111 x is 11 s old and goes; y is 6 s old and stops the expiry; z (101) stays behind it.
    EXPECT_FALSE(isNew(filter, 111, y));
    EXPECT_FALSE(isNew(filter, 111, z));
    EXPECT_TRUE(isNew(filter, 111, x));
    // At 116 y (105) is 11 s old: it goes, and so does z (101), now at the front.
    EXPECT_TRUE(isNew(filter, 116, y));
    EXPECT_TRUE(isNew(filter, 116, z));
    EXPECT_EQ(filter.size(), 3u); // x of 111, y and z of 116
}

TEST(DuplicateFilter, EveryEntryGoesWhenTheClockIsSetBackBeforeTheOldest) {
    TDuplicateFilter filter;
    const HeardMessage x = heard(1, {0x10, 0x20, 0x30, 0x40});
    EXPECT_TRUE(isNew(filter, 200, x));
    EXPECT_TRUE(isNew(filter, 195, x)); // 195 - 200 as unsigned seconds exceeds 10
    EXPECT_FALSE(isNew(filter, 205, x));
    EXPECT_EQ(filter.size(), 1u);
}

TEST(DuplicateFilter, MessagesAreToldApartByKeyBitCountAndBits) {
    TDuplicateFilter filter;
    const std::vector<std::uint8_t> bytes = {0x44, 0x55, 0x66, 0x77, 0x80};
    const HeardMessage first = heard(0xCAFE, bytes, 33);
    const HeardMessage cases[] = {
        heard(0xCAFE, {0x44, 0x55, 0x66, 0x77, 0x00}, 33), // same key, other bits
        heard(0xCAFE, bytes, 34),                          // same key and bytes, one bit more
        heard(0xCAFF, bytes, 33),                          // same bits, other key
    };
    EXPECT_TRUE(isNew(filter, 10, first));
    for (const HeardMessage& m : cases)
        EXPECT_TRUE(isNew(filter, 10, m)) << m.key << " " << m.bits;
    EXPECT_FALSE(isNew(filter, 12, first));
    for (const HeardMessage& m : cases)
        EXPECT_FALSE(isNew(filter, 12, m)) << m.key << " " << m.bits;
    // A message known by its key alone (no bits) is its own message.
    EXPECT_TRUE(filter.isNew(12, 0xCAFE, nullptr, 0));
    EXPECT_FALSE(filter.isNew(13, 0xCAFE, nullptr, 0));
}

TEST(DuplicateFilter, ShortMessagesWithKeyZeroAreEachTheirOwn) {
    // Messages under four bytes all have key 0: 4,096 different ones of 24 bits, then again.
    TDuplicateFilter filter;
    std::vector<HeardMessage> messages;
    for (std::uint32_t i = 0; i < 4096; ++i)
        messages.push_back(heard(0, {static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0x5A}));
    for (const HeardMessage& m : messages)
        EXPECT_TRUE(isNew(filter, 50, m));
    for (const HeardMessage& m : messages)
        EXPECT_FALSE(isNew(filter, 51, m));
    EXPECT_EQ(filter.size(), 4096u);
}

TEST(DuplicateFilter, ClearForgetsEveryMessage) {
    TDuplicateFilter filter;
    const HeardMessage x = heard(9, {9, 9, 9, 9});
    EXPECT_TRUE(isNew(filter, 1, x));
    filter.clear();
    EXPECT_EQ(filter.size(), 0u);
    EXPECT_TRUE(isNew(filter, 2, x));
    EXPECT_FALSE(isNew(filter, 3, x));
}

TEST(DuplicateFilter, LongFeedWithPeaksAndQuietSpellsAgreesWithAPlainList) {
    // Every call's answer and the number of entries held, against the list of the last ten
    // seconds kept plainly. The feed has a quiet spell, a peak of 12,000 messages a second, quiet
    // again (the filter shrinks back), messages of 0 to 2,000 bytes, keys that collide, repeats
    // near and far, and the clock set back once.
    std::mt19937_64 random(47);
    std::vector<HeardMessage> pool;
    for (int i = 0; i < 200000; ++i) {
        const int bits = random() % 50 == 0 ? static_cast<int>(random() % 16000) : static_cast<int>(random() % 440);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bits + 7) / 8);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        if (bits % 8 != 0)
            bytes.back() &= static_cast<std::uint8_t>(0xFF << (8 - bits % 8));
        // Few distinct keys, so that collisions abound; under four bytes the key is 0.
        const auto key = bytes.size() < 4 ? 0u : static_cast<std::uint32_t>(random() % 2000);
        pool.push_back(HeardMessage{key, bits, std::move(bytes)});
    }
    const struct {
        int seconds;
        int perSecond;
    } phases[] = {{15, 300}, {13, 12000}, {25, 200}, {15, 5}};
    TDuplicateFilter filter;
    PlainList plain;
    std::time_t now = 1700000000;
    std::size_t calls = 0;
    int peak = 0;
    for (const auto& phase : phases) {
        for (int second = 0; second < phase.seconds; ++second) {
            for (int i = 0; i < phase.perSecond; ++i) {
                // Mostly recent messages of a moving part of the pool, sometimes any of it.
                const std::size_t pick = random() % 4 == 0 ? random() % pool.size()
                                                           : (calls / 3 + random() % 500) % pool.size();
                const HeardMessage& m = pool[pick];
                const bool expected = plain.isNew(now, m);
                ASSERT_EQ(isNew(filter, now, m), expected) << "call " << calls;
                ++calls;
            }
            ASSERT_EQ(filter.size(), plain.size()) << "after call " << calls;
            peak = std::max(peak, static_cast<int>(filter.size()));
            ++now;
            if (phase.perSecond == 12000 && second == 9)
                now -= 3; // the clock set back within the peak
        }
    }
    EXPECT_GT(peak, 50000);
    EXPECT_LT(filter.size(), 100u);
}

} // namespace duplicate_filter_test
