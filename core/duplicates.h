#pragma once
// The duplicate filter: which messages were first seen within the last ten seconds. A message is
// known by its key (AISParser::crc); a key match is confirmed on the message's own bits, so that
// two different messages whose keys collide are not taken for one.
//
// Threads: one thread at a time (the road holds the station mutex).

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>

// One entry of the duplicate filter: when a message was first seen and its key (AISParser::crc).
struct NMEABE {
    std::time_t time = 0; // seconds since 1970
    std::uint32_t key = 0;
};

class TDuplicateFilter {
public:
    // A message is a repeat when first seen at most this many whole seconds earlier.
    static constexpr std::uint32_t windowSeconds = 10;

    // True, and the message recorded as seen at `now`, when no message with this key and these
    // bits (`bits` bits from `message`, most significant first) was first seen within the last
    // windowSeconds whole seconds; false when one was (a repeat does not extend the window).
    // Entries older than the window are dropped first. Constant work per call on average, however
    // many messages the window holds.
    bool isNew(std::time_t now, std::uint32_t key, const std::uint8_t* message, int bits);

    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        NMEABE seen;
        int bits = 0;
        std::string bytes; // the message, whole bytes; bits past the message are zero
    };

    // Oldest first. A deque keeps its entries in place as it grows at the back and shrinks at
    // the front, so the index may point at them.
    std::deque<Entry> entries_;
    std::unordered_multimap<std::uint32_t, const Entry*> byKey_;
};
