#include "core/duplicates.h"

#include <cstring>

bool TDuplicateFilter::isNew(std::time_t now, std::uint32_t key, const std::uint8_t* message, int bits) {
    // Compared as unsigned seconds, so that an entry from a clock set back is dropped as well.
    while (!entries_.empty() && static_cast<std::uint32_t>(now - entries_.front().seen.time) > windowSeconds) {
        const Entry* oldest = &entries_.front();
        auto [first, last] = byKey_.equal_range(oldest->seen.key);
        for (auto it = first; it != last; ++it) {
            if (it->second == oldest) {
                byKey_.erase(it);
                break;
            }
        }
        entries_.pop_front();
    }
    const std::size_t byteCount = bits > 0 ? static_cast<std::size_t>(bits + 7) / 8 : 0;
    auto [first, last] = byKey_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const Entry& entry = *it->second;
        // A repeat keeps the first sighting's time: it does not extend the window.
        if (entry.bits == bits && entry.bytes.size() == byteCount &&
            (byteCount == 0 || std::memcmp(entry.bytes.data(), message, byteCount) == 0))
            return false;
    }
    Entry& entry = entries_.emplace_back();
    entry.seen = NMEABE{now, key};
    entry.bits = bits;
    if (byteCount > 0)
        entry.bytes.assign(reinterpret_cast<const char*>(message), byteCount);
    byKey_.emplace(key, &entry);
    return true;
}

void TDuplicateFilter::clear() {
    byKey_.clear();
    std::deque<Entry>().swap(entries_);
}
