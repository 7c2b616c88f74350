#pragma once
// The registry's store in memory: keys with ordered values, as a tree (see Registry.h for what the
// interface makes of it, RegistryText.h for its text). Not for other callers.
//
// Threads: one thread at a time per store (the registry's process-wide lock).

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Registry.h"

namespace rtl::registry {

// What the user's store takes. Nesting and name lengths are the host registry's own limits, so
// that no store written for it is refused; the deepest key a program of the set names is 5
// levels down. The size: this station keeps a few dozen bytes here and any program of the set a
// few kilobytes; a megabyte is several hundred times that, and loads in well under a second and
// a few tens of megabytes, sanitizers included.
inline constexpr std::size_t maxStoreBytes = std::size_t{1} << 20;
inline constexpr std::size_t maxDepth = 512;
inline constexpr std::size_t maxKeyNameLength = 255;
inline constexpr std::size_t maxValueNameLength = 16383;

// Whether `name` holds more than `limit` characters (UTF-8).
bool longerThan(std::string_view name, std::size_t limit);

// Calls `each` with every part of a key path, parted by "\" or "/"; empty parts are dropped.
template <class Each>
void forEachPart(std::string_view path, Each&& each) {
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        if (end > start) each(path.substr(start, end - start));
        start = end + 1;
    }
}

// A key path as the interface takes it: "/" and "\\" both part keys, and empty parts are dropped.
String cleanPath(std::string_view path);
// Why the store cannot hold a key at `path`, or "" when it can.
String pathFault(std::string_view path);

// A hash of `owner` (a key) and `name` that names equal without case (as AnsiSameText compares
// them) share.
std::size_t foldedHash(std::uint32_t owner, std::string_view name);
// Whether two names are equal without case, as AnsiSameText compares them.
bool sameName(const String& a, std::string_view b);

// Entries found by a hash and a test of the entry, in one block of slots kept at most half full.
template <class Entry>
class HashTable {
public:
    template <class Matches>
    const Entry* find(std::size_t hash, Matches&& matches) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].used; i = (i + 1) & mask)
            if (slots_[i].hash == hash && matches(slots_[i].entry)) return &slots_[i].entry;
        return nullptr;
    }
    void insert(std::size_t hash, Entry entry) {
        if ((count_ + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
        place(hash, entry);
        ++count_;
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }
    void reserve(std::size_t entries) {
        std::size_t size = std::max<std::size_t>(16, slots_.size());
        while ((entries + 1) * 2 > size) size *= 2;
        if (size > slots_.size()) grow(size);
    }

private:
    struct Slot {
        std::size_t hash = 0;
        Entry entry{};
        bool used = false;
    };
    void place(std::size_t hash, Entry entry) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = Slot{hash, entry, true};
    }
    void grow(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.used) place(slot.hash, slot.entry);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

struct RegValue {
    String name;
    TRegDataType type = rdUnknown;
    std::vector<std::uint8_t> data;  // strings without their terminating zero
};

inline constexpr std::uint32_t noKey = UINT32_MAX;

struct RegKey {
    String name;  // its own part of the path; "" for the root
    std::uint32_t parent = noKey;
    std::uint32_t depth = 0;
    std::uint32_t firstChild = noKey;
    std::uint32_t lastChild = noKey;
    std::uint32_t next = noKey;  // the key made after it below the same parent
    std::vector<RegValue> values;
};

// The keys as a tree, the root first, the keys below each key in the order they were made. A key
// is found from the key above it by its name without case, and a value from its key by its name,
// through hash tables: a path costs what its text costs however deep it goes, and a value what
// its name costs however many its key holds.
class Store {
public:
    Store() { keys_.emplace_back(); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    Store(Store&&) = default;
    Store& operator=(Store&&) = default;

    // Room for about `keys` keys and `values` values: a long store is read without moving them.
    void reserve(std::size_t keys, std::size_t values);

    RegKey& operator[](std::uint32_t key) { return keys_[key]; }
    const RegKey& operator[](std::uint32_t key) const { return keys_[key]; }

    // The key at `path` ("\" or "/" parting its keys, "" for the root), or noKey.
    std::uint32_t find(std::string_view path) const;
    // Makes the key at `path` and every key above it; noKey, with nothing made, when pathFault
    // finds fault with the path.
    std::uint32_t obtain(std::string_view path);
    // Removes the key and every key below it (not the root).
    void erase(std::uint32_t gone);
    std::vector<String> childNames(std::uint32_t key) const;

    // The first value of `key` named `name` without case.
    RegValue* findValue(std::uint32_t key, std::string_view name);
    void addValue(std::uint32_t key, RegValue value);
    // After values were removed or renamed.
    void reindexValues();

    // Calls `visit(path, key)` for every key in tree order (a key before the keys below it, those
    // in the order they were made), `path` its keys' names parted by "\" ("" for the root).
    template <class Visit>
    void forEachKey(Visit&& visit) const {
        String path;
        std::vector<std::size_t> pathLengths;  // the length of `path` above each key entered
        std::uint32_t key = 0;
        for (;;) {
            const RegKey& current = keys_[key];
            visit(static_cast<const String&>(path), current);
            std::uint32_t next = current.firstChild;
            // Past the last key below: on to the next key beside it, or beside a key above it.
            while (next == noKey && key != 0) {
                path.resize(pathLengths.back());
                pathLengths.pop_back();
                next = keys_[key].next;
                key = keys_[key].parent;
            }
            if (next == noKey) break;
            pathLengths.push_back(path.size());
            if (!path.empty()) path += '\\';
            path += keys_[next].name;
            key = next;
        }
    }

private:
    struct ValueAt {
        std::uint32_t key = noKey;
        std::uint32_t position = 0;
    };

    std::uint32_t child(std::uint32_t parent, std::string_view name) const;
    std::uint32_t add(std::uint32_t parent, std::string_view name);
    // Moves the values of `from` and the keys below it, all but `gone`, into `to`'s key `into`.
    void copyBelow(std::uint32_t from, std::uint32_t into, std::uint32_t gone, Store& to);

    std::vector<RegKey> keys_;
    HashTable<std::uint32_t> keyTable_;    // keys below the root
    HashTable<ValueAt> valueTable_;        // the first value of each name in each key
    std::size_t valueCount_ = 0;
};

} // namespace rtl::registry
