/*
 * Keeps a tree of named keys and their values in memory. Keys live in one array and are known by
 * their position in it, with the root at 0; siblings are chained in the order they were added. Two
 * hash tables lead from an owner's number and a name to a child key or a value, so a path is
 * resolved one part at a time without scanning siblings. Key numbers and value pointers last until
 * the store is changed: erasing a key rebuilds the whole store and renumbers what is left.
 */
#include "platform/rtl/RegistryStore.h"

namespace rtl::registry {

namespace {

// Characters of a UTF-8 text: the bytes that do not continue a character.
std::size_t characters(std::string_view text) {
    // A continuation byte has 10 as its top two bits: "é" is C3 A9, where A9 & C0 gives 80, so it
    // counts once.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

} // namespace

// Bytes are never fewer than characters, so the count runs just for names past the limit in bytes:
// 200 two-byte letters take 400 bytes yet pass a limit of 255.
bool longerThan(std::string_view name, std::size_t limit) { return name.size() > limit && characters(name) > limit; }

String cleanPath(std::string_view path) {
    String out;
    forEachPart(path, [&](std::string_view part) {
        if (!out.empty()) out += '\\';
        out += part;
    });
    return out;
}

String pathFault(std::string_view path) {
    std::size_t depth = 0;
    bool longName = false;
    forEachPart(path, [&](std::string_view part) {
        ++depth;
        longName = longName || longerThan(part, maxKeyNameLength);
    });
    if (depth > maxDepth) return "a key nested deeper than the limit of " + std::to_string(maxDepth) + " levels";
    if (longName) return "a key name longer than the limit of " + std::to_string(maxKeyNameLength) + " characters";
    return {};
}

// Names that sameName holds equal must hash alike, or a lookup misses them: "Ab" and "aB" both go
// in as "ab". Hashing the owner first spreads equal names under different keys.
std::size_t foldedHash(std::uint32_t owner, std::string_view name) {
    const String folded = isAscii(name) ? String() : AnsiLowerCase(String(name));
    std::uint64_t hash = 14695981039346656037ull;
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (owner >> shift) & 0xFF;
        hash *= 1099511628211ull;
    }
    for (char c : folded.empty() ? name : std::string_view(folded)) {
        hash ^= static_cast<unsigned char>(foldAscii(c));
        hash *= 1099511628211ull;
    }
    // The table takes the low bits: mix the high ones in.
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool sameName(const String& a, std::string_view b) {
    // The size test also keeps std::equal from reading past the end of b.
    if (isAscii(a) && isAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return foldAscii(x) == foldAscii(y);
               });
    return AnsiSameText(a, String(b));
}

void Store::reserve(std::size_t keys, std::size_t values) {
    keys_.reserve(keys + 1);
    keyTable_.reserve(keys);
    valueTable_.reserve(values);
}

std::uint32_t Store::find(std::string_view path) const {
    std::uint32_t key = 0;
    forEachPart(path, [&](std::string_view part) {
        if (key != noKey) key = child(key, part);
    });
    return key;
}

std::uint32_t Store::obtain(std::string_view path) {
    // Checked before the first key is added, so a refused path leaves no half-made branch behind.
    if (!pathFault(path).empty()) return noKey;
    std::uint32_t key = 0;
    forEachPart(path, [&](std::string_view part) {
        const std::uint32_t found = child(key, part);
        key = found != noKey ? found : add(key, part);
    });
    return key;
}

// Numbers held from before are void afterwards: with A=1, B=2 and A's child C=3, erasing B makes C
// number 2.
void Store::erase(std::uint32_t gone) {
    Store kept;
    kept.reserve(keys_.size(), valueCount_);
    copyBelow(0, 0, gone, kept);
    *this = std::move(kept);
}

std::vector<String> Store::childNames(std::uint32_t key) const {
    std::vector<String> names;
    for (std::uint32_t k = keys_[key].firstChild; k != noKey; k = keys_[k].next) names.push_back(keys_[k].name);
    return names;
}

RegValue* Store::findValue(std::uint32_t key, std::string_view name) {
    std::vector<RegValue>& values = keys_[key].values;
    const ValueAt* at = valueTable_.find(foldedHash(key, name), [&](const ValueAt& entry) {
        return entry.key == key && sameName(values[entry.position].name, name);
    });
    return at ? &values[at->position] : nullptr;
}

void Store::addValue(std::uint32_t key, RegValue value) {
    std::vector<RegValue>& values = keys_[key].values;
    const std::size_t hash = foldedHash(key, value.name);
    // A repeated name is stored but not indexed, so findValue keeps answering with the first one.
    const bool first = findValue(key, value.name) == nullptr;
    values.push_back(std::move(value));
    ++valueCount_;
    if (first) valueTable_.insert(hash, ValueAt{key, static_cast<std::uint32_t>(values.size() - 1)});
}

// Needed after values are removed or moved within a key, since the table holds positions: take b
// out of a, b, c and c sits at 1, not 2.
void Store::reindexValues() {
    valueTable_.clear();
    valueCount_ = 0;
    for (std::uint32_t key = 0; key < keys_.size(); ++key) {
        std::vector<RegValue> values;
        values.swap(keys_[key].values);
        for (RegValue& value : values) addValue(key, std::move(value));
    }
}

std::uint32_t Store::child(std::uint32_t parent, std::string_view name) const {
    const std::uint32_t* found = keyTable_.find(foldedHash(parent, name), [&](const std::uint32_t k) {
        return keys_[k].parent == parent && sameName(keys_[k].name, name);
    });
    return found ? *found : noKey;
}

std::uint32_t Store::add(std::uint32_t parent, std::string_view name) {
    const auto key = static_cast<std::uint32_t>(keys_.size());
    RegKey made;
    made.name = String(name);
    made.parent = parent;
    made.depth = keys_[parent].depth + 1;
    keys_.push_back(std::move(made));
    // Taken after push_back, which may move the array and leave an earlier reference dangling.
    RegKey& above = keys_[parent];
    if (above.lastChild == noKey) above.firstChild = key;
    else keys_[above.lastChild].next = key;
    above.lastChild = key;
    keyTable_.insert(foldedHash(parent, name), key);
    return key;
}

// Moves the values out of this store, which is therefore fit just to be replaced afterwards.
void Store::copyBelow(std::uint32_t from, std::uint32_t into, std::uint32_t gone, Store& to) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{from, into}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        for (RegValue& value : keys_[source].values) to.addValue(target, std::move(value));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> below;
        for (std::uint32_t k = keys_[source].firstChild; k != noKey; k = keys_[k].next)
            if (k != gone) below.emplace_back(k, to.add(target, keys_[k].name));
        // Pushed in reverse so that the first sibling's branch is copied first.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

} // namespace rtl::registry
