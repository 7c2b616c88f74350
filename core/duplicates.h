#pragma once
// The duplicate filter: which messages were first seen within the last ten seconds. A message is
// known by its key (AISParser::crc); a key match is confirmed on the message's own bits, so that
// two different messages whose keys collide are not taken for one.
//
// Threads: one thread at a time (the road holds the station mutex).

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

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
    // Entries older than the window are dropped first, oldest first, up to the first that is
    // not. Constant work per call on average, however many messages the window holds, and no
    // allocation once the filter has grown to the window's traffic.
    bool isNew(std::time_t now, std::uint32_t key, const std::uint8_t* message, int bits);

    // Forgets every message and gives the memory back.
    void clear();
    std::size_t size() const { return static_cast<std::size_t>(entriesEnd_ - entriesBegin_); }

private:
    // Entries and message bytes sit in two rings, oldest first, each addressed by a position that
    // only grows: position p lives at p modulo the ring's size (a power of two). Entries leave
    // only at the oldest end, so the bytes of the entries left stay one run of positions.
    struct Entry {
        NMEABE seen;
        int bits = 0;
        std::uint32_t hash = 0;      // of key, bits and (for keys of short messages) the bytes
        std::uint64_t bytesFrom = 0; // position of the message's first byte; bits past it are zero
    };
    // One slot of the index, an open-addressing table probed linearly from hash modulo its size.
    // `hash` has its top bit set in a used slot; `entry` is the low half of the entry's position.
    // An entry that leaves the window leaves its slot behind: the slot counts as free once its
    // position is no longer among those held (the index is rebuilt before such slots crowd it).
    // Were the low half of an old position ever that of an entry held now, the slot would name
    // that entry, which is compared on its own key and bits: never a wrong answer.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };

    Entry& entryAt(std::uint64_t position) { return entries_[position & (entries_.size() - 1)]; }
    const std::uint8_t* bytesAt(std::uint64_t position) const { return bytes_.data() + (position & (bytes_.size() - 1)); }

    void dropOldest();
    // Room for `count` bytes in one run that does not wrap round the ring; their first position.
    std::uint64_t placeBytes(std::size_t count);
    bool holds(const Slot& slot) const {
        return static_cast<std::uint32_t>(slot.entry - static_cast<std::uint32_t>(entriesBegin_)) < size();
    }
    // New sizes (powers of two): rings double when full, the index is rebuilt when half of its
    // slots are taken (by entries held or left behind), and all halve when at most an eighth is
    // used, so that memory goes back after a peak.
    void resizeEntries(std::size_t size);
    void repackBytes(std::size_t size);
    void rebuildIndex(std::size_t slots);
    void shrinkToFit();

    std::vector<Entry> entries_;
    std::uint64_t entriesBegin_ = 0;
    std::uint64_t entriesEnd_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bytesBegin_ = 0;
    std::uint64_t bytesEnd_ = 0;
    std::vector<Slot> index_;
    std::size_t takenSlots_ = 0;
};
