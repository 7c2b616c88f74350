#include "core/duplicates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Smallest sizes, so that a quiet feed does not resize at every message.
constexpr std::size_t minimumEntries = 256;
constexpr std::size_t minimumSlots = 2 * minimumEntries;
constexpr std::size_t minimumBytes = 64 * minimumEntries;
// Set in the hash of every used slot of the index; the home slot takes only lower bits.
constexpr std::uint32_t usedSlot = 0x80000000u;

std::size_t byteCountOf(int bits) { return bits > 0 ? static_cast<std::size_t>(bits + 7) / 8 : 0; }

// The index's hash of a message. The key is a CRC over the message from its fourth byte on, so
// it tells messages apart; messages under four bytes all have key 0, and their bytes stand in.
std::uint32_t messageHash(std::uint32_t key, const std::uint8_t* message, std::size_t byteCount, int bits) {
    std::uint64_t value = key;
    if (byteCount < 4)
        for (std::size_t i = 0; i < byteCount; ++i)
            value = value << 8 | message[i];
    value = value << 32 | static_cast<std::uint32_t>(bits);
    // A 64-bit finaliser: every input bit moves about half of the output bits.
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDu;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53u;
    value ^= value >> 33;
    return static_cast<std::uint32_t>(value) | usedSlot;
}

// `size` halved as often as it stays at least `minimum` and at most an eighth of it is used.
std::size_t shrunk(std::size_t size, std::size_t minimum, std::size_t used) {
    while (size / 2 >= minimum && 8 * used <= size)
        size /= 2;
    return size;
}

} // namespace

bool TDuplicateFilter::isNew(std::time_t now, std::uint32_t key, const std::uint8_t* message, int bits) {
    // Compared as unsigned seconds, so that an entry from a clock set back is dropped as well.
    const std::uint64_t before = entriesBegin_;
    while (entriesBegin_ != entriesEnd_ &&
           static_cast<std::uint32_t>(now - entryAt(entriesBegin_).seen.time) > windowSeconds)
        dropOldest();
    if (entriesBegin_ != before)
        shrinkToFit();

    const std::size_t byteCount = byteCountOf(bits);
    const std::uint32_t hash = messageHash(key, message, byteCount, bits);
    std::size_t freeSlot = SIZE_MAX; // the first slot on the way that an old entry left behind
    std::size_t slot = 0;
    if (!index_.empty()) {
        const std::size_t mask = index_.size() - 1;
        for (slot = hash & mask; index_[slot].hash != 0; slot = (slot + 1) & mask) {
            if (!holds(index_[slot])) {
                if (freeSlot == SIZE_MAX)
                    freeSlot = slot;
                continue;
            }
            if (index_[slot].hash != hash)
                continue;
            const Entry& entry = entryAt(index_[slot].entry);
            // A repeat keeps the first sighting's time: it does not extend the window.
            if (entry.seen.key == key && entry.bits == bits &&
                (byteCount == 0 || std::memcmp(bytesAt(entry.bytesFrom), message, byteCount) == 0))
                return false;
        }
    }

    if (size() == entries_.size())
        resizeEntries(std::max(minimumEntries, 2 * entries_.size()));
    if (freeSlot == SIZE_MAX && 2 * (takenSlots_ + 1) > index_.size()) {
        // Rebuilt for what is held now and the message to come: its slot is found afresh.
        std::size_t slots = minimumSlots;
        while (slots < 4 * (size() + 1))
            slots *= 2;
        rebuildIndex(slots);
        const std::size_t mask = index_.size() - 1;
        slot = hash & mask;
        while (index_[slot].hash != 0)
            slot = (slot + 1) & mask;
    }
    if (freeSlot != SIZE_MAX) {
        slot = freeSlot;
    } else {
        ++takenSlots_;
    }
    const std::uint64_t bytesFrom = placeBytes(byteCount);
    if (byteCount > 0)
        std::memcpy(bytes_.data() + (bytesFrom & (bytes_.size() - 1)), message, byteCount);
    Entry& entry = entryAt(entriesEnd_);
    entry.seen = NMEABE{now, key};
    entry.bits = bits;
    entry.hash = hash;
    entry.bytesFrom = bytesFrom;
    index_[slot] = Slot{hash, static_cast<std::uint32_t>(entriesEnd_)};
    ++entriesEnd_;
    return true;
}

void TDuplicateFilter::clear() {
    std::vector<Entry>().swap(entries_);
    std::vector<std::uint8_t>().swap(bytes_);
    std::vector<Slot>().swap(index_);
    takenSlots_ = 0;
    entriesBegin_ = entriesEnd_ = 0;
    bytesBegin_ = bytesEnd_ = 0;
}

void TDuplicateFilter::dropOldest() {
    const Entry& oldest = entryAt(entriesBegin_);
    bytesBegin_ = oldest.bytesFrom + byteCountOf(oldest.bits);
    ++entriesBegin_;
    if (entriesBegin_ == entriesEnd_)
        bytesBegin_ = bytesEnd_;
}

std::uint64_t TDuplicateFilter::placeBytes(std::size_t count) {
    if (count == 0)
        return bytesEnd_;
    for (;;) {
        const std::size_t size = bytes_.size();
        if (size > 0) {
            std::uint64_t from = bytesEnd_;
            const std::size_t offset = static_cast<std::size_t>(from & (size - 1));
            if (offset + count > size)
                from += size - offset; // the rest of the ring stays unused until it comes round
            if (from + count - bytesBegin_ <= size) {
                bytesEnd_ = from + count;
                return from;
            }
        }
        std::size_t grown = std::max(minimumBytes, 2 * size);
        while (grown < static_cast<std::size_t>(bytesEnd_ - bytesBegin_) + count)
            grown *= 2;
        repackBytes(grown);
    }
}

void TDuplicateFilter::resizeEntries(std::size_t size) {
    // Each entry keeps its position; only where it lives changes.
    std::vector<Entry> resized(size);
    for (std::uint64_t position = entriesBegin_; position != entriesEnd_; ++position)
        resized[position & (size - 1)] = entryAt(position);
    entries_.swap(resized);
}

void TDuplicateFilter::repackBytes(std::size_t size) {
    // The messages move to the start of the new ring, one after another; positions start afresh.
    std::vector<std::uint8_t> packed(size);
    std::uint64_t end = 0;
    for (std::uint64_t position = entriesBegin_; position != entriesEnd_; ++position) {
        Entry& entry = entryAt(position);
        const std::size_t count = byteCountOf(entry.bits);
        if (count > 0)
            std::memcpy(packed.data() + end, bytesAt(entry.bytesFrom), count);
        entry.bytesFrom = end;
        end += count;
    }
    bytes_.swap(packed);
    bytesBegin_ = 0;
    bytesEnd_ = end;
}

void TDuplicateFilter::rebuildIndex(std::size_t slots) {
    std::vector<Slot>(slots).swap(index_); // a smaller index gives its memory back
    const std::size_t mask = slots - 1;
    for (std::uint64_t position = entriesBegin_; position != entriesEnd_; ++position) {
        const std::uint32_t hash = entryAt(position).hash;
        std::size_t slot = hash & mask;
        while (index_[slot].hash != 0)
            slot = (slot + 1) & mask;
        index_[slot] = Slot{hash, static_cast<std::uint32_t>(position)};
    }
    takenSlots_ = size();
}

void TDuplicateFilter::shrinkToFit() {
    const std::size_t count = size();
    if (const std::size_t fitting = shrunk(entries_.size(), minimumEntries, count); fitting != entries_.size())
        resizeEntries(fitting);
    if (const std::size_t fitting = shrunk(index_.size(), minimumSlots, count); fitting != index_.size())
        rebuildIndex(fitting);
    const auto usedBytes = static_cast<std::size_t>(bytesEnd_ - bytesBegin_);
    if (const std::size_t fitting = shrunk(bytes_.size(), minimumBytes, usedBytes); fitting != bytes_.size())
        repackBytes(fitting);
}
