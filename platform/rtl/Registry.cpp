#include "platform/rtl/Registry.h"

#include "platform/rtl/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

// ---- The store: keys with ordered values, kept as text
//
//   [Software\Maker\Program]
//   Name=sz:text          (also expand:, dword:<decimal>, hex:<two hex digits per byte>)
// In names and texts "\\" stands for a backslash, "\e" for '=', "\n" and "\r" for line breaks.
// The keys above a key are made with it when it is read, so a key is written only when it has
// values or no key below it.

// What the user's store takes. Nesting and name lengths are the host registry's own limits, so
// that no store written for it is refused; the deepest key a program of the set names is 5
// levels down. The size: this station keeps a few dozen bytes here and any program of the set a
// few kilobytes; a megabyte is several hundred times that, and loads in well under a second and
// a few tens of megabytes, sanitizers included.
constexpr std::size_t maxStoreBytes = std::size_t{1} << 20;
constexpr std::size_t maxDepth = 512;
constexpr std::size_t maxKeyNameLength = 255;
constexpr std::size_t maxValueNameLength = 16383;

// Characters of a UTF-8 text: the bytes that do not continue a character.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool longerThan(std::string_view name, std::size_t limit) { return name.size() > limit && characters(name) > limit; }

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
String cleanPath(std::string_view path) {
    String out;
    forEachPart(path, [&](std::string_view part) {
        if (!out.empty()) out += '\\';
        out += part;
    });
    return out;
}

// Why the store cannot hold a key at `path`, or "" when it can.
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

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A hash of `owner` (a key) and `name` that names equal without case (as AnsiSameText compares
// them) share.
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
    if (isAscii(a) && isAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return foldAscii(x) == foldAscii(y);
               });
    return AnsiSameText(a, String(b));
}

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

constexpr std::uint32_t noKey = UINT32_MAX;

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
    void reserve(std::size_t keys, std::size_t values) {
        keys_.reserve(keys + 1);
        keyTable_.reserve(keys);
        valueTable_.reserve(values);
    }

    RegKey& operator[](std::uint32_t key) { return keys_[key]; }
    const RegKey& operator[](std::uint32_t key) const { return keys_[key]; }

    // The key at `path` ("\" or "/" parting its keys, "" for the root), or noKey.
    std::uint32_t find(std::string_view path) const {
        std::uint32_t key = 0;
        forEachPart(path, [&](std::string_view part) {
            if (key != noKey) key = child(key, part);
        });
        return key;
    }
    // Makes the key at `path` and every key above it; noKey, with nothing made, when pathFault
    // finds fault with the path.
    std::uint32_t obtain(std::string_view path) {
        if (!pathFault(path).empty()) return noKey;
        std::uint32_t key = 0;
        forEachPart(path, [&](std::string_view part) {
            const std::uint32_t found = child(key, part);
            key = found != noKey ? found : add(key, part);
        });
        return key;
    }
    // Removes the key and every key below it (not the root).
    void erase(std::uint32_t gone) {
        Store kept;
        kept.reserve(keys_.size(), valueCount_);
        copyBelow(0, 0, gone, kept);
        *this = std::move(kept);
    }
    std::vector<String> childNames(std::uint32_t key) const {
        std::vector<String> names;
        for (std::uint32_t k = keys_[key].firstChild; k != noKey; k = keys_[k].next) names.push_back(keys_[k].name);
        return names;
    }

    // The first value of `key` named `name` without case.
    RegValue* findValue(std::uint32_t key, std::string_view name) {
        std::vector<RegValue>& values = keys_[key].values;
        const ValueAt* at = valueTable_.find(foldedHash(key, name), [&](const ValueAt& entry) {
            return entry.key == key && sameName(values[entry.position].name, name);
        });
        return at ? &values[at->position] : nullptr;
    }
    void addValue(std::uint32_t key, RegValue value) {
        std::vector<RegValue>& values = keys_[key].values;
        const std::size_t hash = foldedHash(key, value.name);
        const bool first = findValue(key, value.name) == nullptr;
        values.push_back(std::move(value));
        ++valueCount_;
        if (first) valueTable_.insert(hash, ValueAt{key, static_cast<std::uint32_t>(values.size() - 1)});
    }
    // After values were removed or renamed.
    void reindexValues() {
        valueTable_.clear();
        valueCount_ = 0;
        for (std::uint32_t key = 0; key < keys_.size(); ++key) {
            std::vector<RegValue> values;
            values.swap(keys_[key].values);
            for (RegValue& value : values) addValue(key, std::move(value));
        }
    }

    // The store as its file holds it: the keys in tree order, each key's values in their order.
    String text() const {
        std::ostringstream out;
        String path;
        std::vector<std::size_t> pathLengths;  // the length of `path` above each key entered
        std::uint32_t key = 0;
        for (;;) {
            const RegKey& current = keys_[key];
            if (!current.values.empty() || current.firstChild == noKey) writeKey(out, path, current);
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
        return out.str();
    }

private:
    struct ValueAt {
        std::uint32_t key = noKey;
        std::uint32_t position = 0;
    };

    std::uint32_t child(std::uint32_t parent, std::string_view name) const {
        const std::uint32_t* found = keyTable_.find(foldedHash(parent, name), [&](const std::uint32_t k) {
            return keys_[k].parent == parent && sameName(keys_[k].name, name);
        });
        return found ? *found : noKey;
    }
    std::uint32_t add(std::uint32_t parent, std::string_view name) {
        const auto key = static_cast<std::uint32_t>(keys_.size());
        RegKey made;
        made.name = String(name);
        made.parent = parent;
        made.depth = keys_[parent].depth + 1;
        keys_.push_back(std::move(made));
        RegKey& above = keys_[parent];
        if (above.lastChild == noKey) above.firstChild = key;
        else keys_[above.lastChild].next = key;
        above.lastChild = key;
        keyTable_.insert(foldedHash(parent, name), key);
        return key;
    }
    // Moves the values of `from` and the keys below it, all but `gone`, into `to`'s key `into`.
    void copyBelow(std::uint32_t from, std::uint32_t into, std::uint32_t gone, Store& to) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{from, into}};
        while (!pending.empty()) {
            const auto [source, target] = pending.back();
            pending.pop_back();
            for (RegValue& value : keys_[source].values) to.addValue(target, std::move(value));
            std::vector<std::pair<std::uint32_t, std::uint32_t>> below;
            for (std::uint32_t k = keys_[source].firstChild; k != noKey; k = keys_[k].next)
                if (k != gone) below.emplace_back(k, to.add(target, keys_[k].name));
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
    }
    static void writeKey(std::ostringstream& out, const String& path, const RegKey& key);

    std::vector<RegKey> keys_;
    HashTable<std::uint32_t> keyTable_;    // keys below the root
    HashTable<ValueAt> valueTable_;        // the first value of each name in each key
    std::size_t valueCount_ = 0;
};

std::mutex registryLock;
String deviceRoot = "/dev";
String sysRoot = "/sys";

// A line that begins with "[" and ends with "]" heads a key, so a value's name that begins with
// "[" is written "\[" (which any reader of the file unescapes to "[").
String escape(std::string_view text) {
    String out;
    for (char c : text) {
        switch (c) {
        case '[': out += out.empty() ? "\\[" : "["; break;
        case '\\': out += "\\\\"; break;
        case '=': out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

String unescape(std::string_view text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'e' ? '=' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// A key's name holds no "\" (it parts keys), but may hold line breaks, which would end the line
// that heads it: in a key path, "%0A" and "%0D" stand for them and "%25" for "%". Nothing else is
// read as an escape, so that a "%" of a file written before is read as it was.
String escapeKeyPath(std::string_view path) {
    String out;
    for (char c : path) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
    return out;
}

String unescapeKeyPath(std::string_view path) {
    String out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::string_view code = path.substr(i, 3);
        const char c = code == "%25" ? '%' : code == "%0A" ? '\n' : code == "%0D" ? '\r' : '\0';
        if (c == '\0') {
            out += path[i];
            continue;
        }
        out += c;
        i += 2;
    }
    return out;
}

void Store::writeKey(std::ostringstream& out, const String& path, const RegKey& key) {
    out << '[' << escapeKeyPath(path) << "]\n";
    for (const RegValue& value : key.values) {
        out << escape(value.name) << '=';
        switch (value.type) {
        case rdString:
        case rdExpandString:
            out << (value.type == rdString ? "sz:" : "expand:")
                << escape(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
            break;
        case rdInteger: {
            std::int32_t v = 0;
            std::memcpy(&v, value.data.data(), std::min<std::size_t>(4, value.data.size()));
            out << "dword:" << v;
            break;
        }
        default:
            out << "hex:";
            for (std::uint8_t b : value.data) out << IntToHex(b, 2);
        }
        out << '\n';
    }
    out << '\n';
}

// Reads the store from the text of its file into `store`; gives "" or what keeps it from being
// used (a limit, and the line past it).
String parseStore(std::string_view text, Store& store) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t headers = text.starts_with('[') ? 1 : 0;
    for (std::size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 1)) ++headers;
    store.reserve(headers, lines - std::min(lines, headers));
    std::uint32_t current = noKey;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto past = [&](const String& limit) { return "holds " + limit + " (line " + std::to_string(number) + ")"; };
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // Read as the interface would name it, so that every key read can be opened again.
            const String path = unescapeKeyPath(line.substr(1, line.size() - 2));
            if (const String fault = pathFault(path); !fault.empty()) return past(fault);
            current = store.obtain(path);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == noKey || equals == std::string_view::npos) continue;
        const std::size_t colon = line.find(':', equals);
        if (colon == std::string_view::npos) continue;
        RegValue value;
        value.name = unescape(line.substr(0, equals));
        const std::string_view type = line.substr(equals + 1, colon - equals - 1);
        const std::string_view data = line.substr(colon + 1);
        if (type == "sz" || type == "expand") {
            value.type = type == "sz" ? rdString : rdExpandString;
            const String text = unescape(data);
            value.data.assign(text.begin(), text.end());
        } else if (type == "dword") {
            value.type = rdInteger;
            const std::int32_t v = StrToIntDef(String(data), 0);
            value.data.resize(4);
            std::memcpy(value.data.data(), &v, 4);
        } else if (type == "hex") {
            value.type = rdBinary;
            for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
                unsigned byte = 0;
                std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
                value.data.push_back(static_cast<std::uint8_t>(byte));
            }
        } else {
            continue;
        }
        if (longerThan(value.name, maxValueNameLength))
            return past("a value name longer than the limit of " + std::to_string(maxValueNameLength) + " characters");
        store.addValue(current, std::move(value));
    }
    return {};
}

String storeFile() { return IncludeTrailingPathDelimiter(TRegistry::StoreFolder()) + "user-registry.txt"; }

// What stat tells of the user's file: enough to see that it changed.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;
    bool operator==(const FileState&) const = default;
};

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

FileState stateOf(const struct stat& info) {
    return FileState{true, info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

FileState stateOf(const String& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? stateOf(info) : FileState{};
}

// A file system stamps changes with a coarse clock: a tick of the kernel's (at most 10 ms), or
// whole seconds (2 s on some) where the stamps have no fraction. A file read within that time of
// its last change may change again under the same stamp, so such a read is not trusted, as git
// does not trust a racily clean file: the next use reads the file again.
bool readLongAfterChange(std::int64_t readAt, std::int64_t modified) {
    const std::int64_t tolerance = modified % 1'000'000'000 == 0 ? 2'000'000'000 : 50'000'000;
    return readAt - modified > tolerance;
}

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The user's store as last read, under registryLock.
struct UserStore {
    bool loaded = false;
    String file;
    FileState state;
    bool trusted = false;  // read long enough after its last change that an equal state means equal text
    Store store;
    String refusal;  // why the file is not used; "" when it is
};

UserStore userStore;
// The refusal last told, so that it is told once for each state of the file.
String refusedFile;
FileState refusedState;

void readUserStore(const String& file) {
    userStore = UserStore{};
    userStore.loaded = true;
    userStore.file = file;
    const std::int64_t readAt = nowNanoseconds();
    // Not blocking: a pipe named as the store must not hold up the program that reads it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        userStore.state = stateOf(file);
        userStore.trusted = !userStore.state.exists || readLongAfterChange(readAt, userStore.state.modified);
        if (error != ENOENT) userStore.refusal = String("cannot be read (") + std::strerror(error) + ")";
        return;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        userStore.refusal = String("cannot be read (") + std::strerror(errno) + ")";
        return;
    }
    userStore.state = stateOf(info);
    userStore.trusted = readLongAfterChange(readAt, userStore.state.modified);
    const String tooLarge = "is larger than the limit of " + std::to_string(maxStoreBytes) + " bytes";
    if (!S_ISREG(info.st_mode)) {
        userStore.refusal = "is not a plain file";
        return;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxStoreBytes) {
        userStore.refusal = tooLarge;
        return;
    }
    // Room for one byte more than it holds, to tell a file that grew since (up to the limit).
    String text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            if (size > maxStoreBytes) break;
            text.resize(std::min(size * 2, maxStoreBytes + 1));
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            userStore.refusal = String("cannot be read (") + std::strerror(errno) + ")";
            return;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    if (size > maxStoreBytes) {
        userStore.refusal = tooLarge;
        return;
    }
    text.resize(size);
    userStore.refusal = parseStore(text, userStore.store);
    if (!userStore.refusal.empty()) userStore.store = Store();
}

// The user's store, read again when its file changed; a refusal is told on standard error.
UserStore& currentUserStore() {
    const String file = storeFile();
    if (userStore.loaded && userStore.trusted && userStore.file == file && userStore.state == stateOf(file))
        return userStore;
    readUserStore(file);
    if (!userStore.refusal.empty() && (refusedFile != file || refusedState != userStore.state)) {
        refusedFile = file;
        refusedState = userStore.state;
        const String sentence = "The user's settings store " + file + " " + userStore.refusal +
                                ", so it is left unread and unchanged and defaults are used instead.\n";
        std::fputs(sentence.c_str(), stderr);
        std::fflush(stderr);
    }
    return userStore;
}

// Writes the user's store whole, through a link at its name to the file the link ends at (the
// user's own link: a settings folder kept elsewhere). On failure the store is read again at its
// next use: the file holds what it held.
void saveUserStore() {
    const String file = userStore.file;
    userStore.loaded = false;
    const String text = userStore.store.text();
    if (text.size() > maxStoreBytes)
        throw ERegistryException("Failed to write " + file + ": it would be larger than the limit of " +
                                 std::to_string(maxStoreBytes) + " bytes");
    const String folder = ExtractFileDir(file);
    if (!ForceDirectories(folder)) throw ERegistryException("Failed to create key " + folder);
    // Settings are the user's own: a new store is readable by the user alone.
    if (const TReplaceFailure failure = ReplaceFileContents(file, text, TLinkAtName::WriteThrough, 0600))
        throw ERegistryException("Failed to write " + failure.Reason());
    userStore.state = stateOf(file);
    userStore.trusted = readLongAfterChange(nowNanoseconds(), userStore.state.modified);
    userStore.loaded = true;
}

// The lock that a process holds on the user's store from reading it for a change to writing it,
// so that two processes changing it at once each keep the other's change: a whole-file lock on a
// file of its own beside the store (the store itself is replaced at every write). A holder is
// waited for, but not longer than any change takes (a holder that was stopped): then the change
// is refused, with the reason on standard error.
class StoreChangeLock {
public:
    explicit StoreChangeLock(const String& storeFile) {
        const String path = storeFile + ".lock";
        if (!ForceDirectories(ExtractFileDir(path))) return;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        struct stat info {};
        String refusal;
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) refusal = ErrnoMessage(errno);
        else if (!S_ISREG(info.st_mode)) refusal = "not a regular file";
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (refusal.empty() && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) refusal = ErrnoMessage(errno);
            else if (std::chrono::steady_clock::now() >= limit) refusal = "held by another process for 10 seconds";
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!refusal.empty()) {
            const String sentence = "The user's settings store cannot be locked for a change (" + path + ": " +
                                    refusal + "), so the change is not made.\n";
            std::fputs(sentence.c_str(), stderr);
            std::fflush(stderr);
            return;
        }
        held_ = true;
    }
    ~StoreChangeLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreChangeLock(const StoreChangeLock&) = delete;
    StoreChangeLock& operator=(const StoreChangeLock&) = delete;

    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

std::vector<String> listFolder(const String& folder) {
    std::vector<String> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

String readFirstLine(const String& fileName) {
    std::ifstream in(fileName);
    String line;
    std::getline(in, line);
    return Trim(line);
}

// The machine's description, read from the system at every use.
Store machineStore() {
    Store store;
    store.obtain("SOFTWARE");
    const std::uint32_t serial = store.obtain("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    std::vector<std::pair<String, String>> ports;  // device name, device path
    const auto add = [&](const String& name, const String& path) {
        for (const auto& port : ports)
            if (port.first == name) return;
        ports.emplace_back(name, path);
    };
    const String root = IncludeTrailingPathDelimiter(deviceRoot);
    for (const String& link : listFolder(root + "serial/by-id")) {
        if (link == "." || link == "..") continue;
        // The stable name keeps meaning the same receiver when devices are plugged in another
        // order; a link whose device is gone names nothing.
        const String stable = root + "serial/by-id/" + link;
        char resolved[4096];
        if (!::realpath(stable.c_str(), resolved)) continue;
        add("serial\\by-id\\" + link, stable);
        add(ExtractFileName(resolved), resolved);
    }
    for (const String& name : listFolder(root)) {
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
            add(name, root + name);
        } else if (name.starts_with("ttyS")) {
            // Most machines list ttyS0-31 whether or not a UART is there; sysfs says which are real.
            const String type = readFirstLine(IncludeTrailingPathDelimiter(sysRoot) + "class/tty/" + name + "/type");
            if (!type.empty() && type != "0") add(name, root + name);
        }
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [name, path] : ports) {
        RegValue value;
        value.name = "\\Device\\" + name;
        value.type = rdString;
        value.data.assign(path.begin(), path.end());
        store.addValue(serial, std::move(value));
    }
    return store;
}

// What an operation does with its store: reads it, or may change it (and holds the store's lock
// across processes from the read to the write).
enum class StoreUse { read, change };

// The store of a root for one operation, under registryLock: the user's as last read, the
// machine's read anew, any other root's empty.
class StoreAccess {
public:
    explicit StoreAccess(HKEY root, StoreUse use = StoreUse::read) : guard_(registryLock) {
        if (root == HKEY_CURRENT_USER) {
            if (use == StoreUse::change) changeLock_.emplace(storeFile());
            user_ = &currentUserStore();
            store_ = &user_->store;
        } else if (root == HKEY_LOCAL_MACHINE) {
            own_ = machineStore();
        }
    }
    Store* operator->() const { return store_; }
    Store& operator*() const { return *store_; }
    // The key at `path`, or noKey.
    std::uint32_t find(const String& path) const { return store_->find(path); }
    RegValue* findValue(const String& path, const String& name) const {
        const std::uint32_t key = find(path);
        return key == noKey ? nullptr : store_->findValue(key, name);
    }
    // Whether a change may be written: to the user's store, when its file is used and the
    // store's lock is held.
    bool changeable() const {
        return user_ && user_->refusal.empty() && changeLock_ && changeLock_->Held();
    }
    void save() const { saveUserStore(); }

private:
    std::lock_guard<std::mutex> guard_;
    std::optional<StoreChangeLock> changeLock_;
    UserStore* user_ = nullptr;
    Store own_;
    Store* store_ = &own_;
};

[[noreturn]] void getDataFailed(const String& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}

[[noreturn]] void setDataFailed(const String& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}

[[noreturn]] void invalidType(const String& name) { throw ERegistryException("Invalid data type for '" + name + "'"); }

} // namespace

void SetRegistryDeviceRoot(const String& folder) {
    std::lock_guard guard(registryLock);
    deviceRoot = folder.empty() ? String("/dev") : folder;
    sysRoot = folder.empty() ? String("/sys") : ExtractFilePath(ExcludeTrailingPathDelimiter(folder)) + "sys";
}

String TRegistry::StoreFolder() {
    const String own = GetEnvironmentVariable("QUAYMOR_REGISTRY_DIR");
    if (!own.empty()) return ExcludeTrailingPathDelimiter(own);
    const String config = GetEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.empty()) return IncludeTrailingPathDelimiter(config) + "quaymor";
    return IncludeTrailingPathDelimiter(GetEnvironmentVariable("HOME")) + ".config/quaymor";
}

TRegistry::TRegistry(std::uint32_t access) : access_(access) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY key) {
    CloseKey();
    rootKey_ = key;
}

HKEY TRegistry::CurrentKey() const { return open_ ? rootKey_ : nullptr; }

String TRegistry::resolve(const String& key) const {
    const String cleaned = cleanPath(key);
    const bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
    if (absolute || !open_ || currentPath_.empty()) return cleaned;
    return cleaned.empty() ? currentPath_ : currentPath_ + "\\" + cleaned;
}

bool TRegistry::writable() const {
    return rootKey_ == HKEY_CURRENT_USER && !readOnly_ && (access_ & KEY_SET_VALUE) != 0;
}

bool TRegistry::OpenKey(const String& key, bool canCreate) {
    const String path = resolve(key);
    const StoreAccess store(rootKey_, canCreate ? StoreUse::change : StoreUse::read);
    if (store.find(path) == noKey) {
        if (!canCreate || rootKey_ != HKEY_CURRENT_USER || (access_ & KEY_CREATE_SUB_KEY) == 0 || !store.changeable())
            return false;
        // A key deeper or of a longer name than the store takes is not made.
        if (store->obtain(path) == noKey) return false;
        store.save();
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
    const String path = resolve(key);
    const StoreAccess store(rootKey_);
    if (store.find(path) == noKey) return false;
    currentPath_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::CreateKey(const String& key) {
    if (rootKey_ != HKEY_CURRENT_USER) throw ERegistryException("Failed to create key " + key);
    const String path = resolve(key);
    const StoreAccess store(rootKey_, StoreUse::change);
    if (store.find(path) != noKey) return true;
    if (!store.changeable() || store->obtain(path) == noKey) throw ERegistryException("Failed to create key " + key);
    store.save();
    return true;
}

bool TRegistry::DeleteKey(const String& key) {
    if (rootKey_ != HKEY_CURRENT_USER) return false;
    const String path = resolve(key);
    if (path.empty()) return false;
    const StoreAccess store(rootKey_, StoreUse::change);
    const std::uint32_t found = store.find(path);
    if (found == noKey || !store.changeable()) return false;
    store->erase(found);
    store.save();
    return true;
}

bool TRegistry::KeyExists(const String& key) {
    const String path = resolve(key);
    const StoreAccess store(rootKey_);
    return store.find(path) != noKey;
}

void TRegistry::GetKeyNames(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    {
        const StoreAccess store(rootKey_);
        if (const std::uint32_t key = store.find(currentPath_); key != noKey)
            for (const String& name : store->childNames(key)) strings->Add(name);
    }
    strings->EndUpdate();
}

bool TRegistry::HasSubKeys() {
    TStringList names;
    GetKeyNames(&names);
    return names.Count() > 0;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = TRegKeyInfo{};
    TStringList names;
    GetKeyNames(&names);
    info.NumSubKeys = names.Count();
    for (int i = 0; i < names.Count(); ++i) info.MaxSubKeyLen = std::max<int>(info.MaxSubKeyLen, static_cast<int>(names[i].size()));
    const StoreAccess store(rootKey_);
    const std::uint32_t key = store.find(currentPath_);
    if (key == noKey) return false;
    const std::vector<RegValue>& values = (*store)[key].values;
    info.NumValues = static_cast<int>(values.size());
    for (const RegValue& value : values) {
        info.MaxValueLen = std::max<int>(info.MaxValueLen, static_cast<int>(value.name.size()));
        info.MaxDataLen = std::max<int>(info.MaxDataLen, static_cast<int>(value.data.size()) + 1);
    }
    return true;
}

void TRegistry::GetValueNames(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    {
        const StoreAccess store(rootKey_);
        if (const std::uint32_t key = store.find(currentPath_); key != noKey)
            for (const RegValue& value : (*store)[key].values) strings->Add(value.name);
    }
    strings->EndUpdate();
}

bool TRegistry::ValueExists(const String& name) { return GetDataSize(name) >= 0; }

bool TRegistry::DeleteValue(const String& name) {
    if (!writable()) return false;
    const StoreAccess store(rootKey_, StoreUse::change);
    const std::uint32_t key = store.find(currentPath_);
    if (key == noKey || !store.changeable() || !store->findValue(key, name)) return false;
    std::erase_if((*store)[key].values, [&](const RegValue& v) { return AnsiSameText(v.name, name); });
    store->reindexValues();
    store.save();
    return true;
}

void TRegistry::RenameValue(const String& oldName, const String& newName) {
    if (!writable()) setDataFailed(newName);
    const StoreAccess store(rootKey_, StoreUse::change);
    const std::uint32_t key = store.find(currentPath_);
    if (key == noKey || store->findValue(key, newName)) return;
    if (RegValue* value = store->findValue(key, oldName)) {
        if (!store.changeable() || longerThan(newName, maxValueNameLength)) setDataFailed(newName);
        value->name = newName;
        store->reindexValues();
        store.save();
    }
}

TRegDataType TRegistry::GetDataType(const String& name) {
    const StoreAccess store(rootKey_);
    const RegValue* value = store.findValue(currentPath_, name);
    return value ? value->type : rdUnknown;
}

int TRegistry::GetDataSize(const String& name) {
    const StoreAccess store(rootKey_);
    const RegValue* value = store.findValue(currentPath_, name);
    if (!value) return -1;
    const int size = static_cast<int>(value->data.size());
    return value->type == rdString || value->type == rdExpandString ? size + 1 : size;
}

namespace {

// Reads a value of the key at `path` under the lock; false when missing.
bool readValue(HKEY root, const String& path, const String& name, RegValue& out) {
    const StoreAccess store(root);
    const RegValue* value = store.findValue(path, name);
    if (!value) return false;
    out = *value;
    return true;
}

void writeValue(HKEY root, const String& path, const String& name, TRegDataType type, const void* data, int size) {
    const StoreAccess store(root, StoreUse::change);
    const std::uint32_t key = store.find(path);
    if (key == noKey || !store.changeable() || longerThan(name, maxValueNameLength)) setDataFailed(name);
    RegValue* value = store->findValue(key, name);
    if (!value) {
        store->addValue(key, RegValue{name, type, {}});
        value = &(*store)[key].values.back();
    }
    value->type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    value->data.assign(bytes, bytes + std::max(size, 0));
    store.save();
}

} // namespace

String TRegistry::ReadString(const String& name) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) return {};
    if (value.type != rdString && value.type != rdExpandString) invalidType(name);
    return String(value.data.begin(), value.data.end());
}

void TRegistry::WriteString(const String& name, const String& value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdString, value.data(), static_cast<int>(value.size()));
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdExpandString, value.data(), static_cast<int>(value.size()));
}

std::int32_t TRegistry::ReadInteger(const String& name) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) getDataFailed(name);
    if (value.type != rdInteger || value.data.size() < 4) invalidType(name);
    std::int32_t result;
    std::memcpy(&result, value.data.data(), 4);
    return result;
}

void TRegistry::WriteInteger(const String& name, std::int32_t value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdInteger, &value, 4);
}

bool TRegistry::ReadBool(const String& name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(const String& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const String& name) {
    double result = 0;
    if (ReadBinaryData(name, &result, sizeof result) != sizeof result) invalidType(name);
    return result;
}

void TRegistry::WriteFloat(const String& name, double value) { WriteBinaryData(name, &value, sizeof value); }

int TRegistry::ReadBinaryData(const String& name, void* buffer, int size) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) getDataFailed(name);
    if (value.type != rdBinary && value.type != rdUnknown) invalidType(name);
    if (static_cast<int>(value.data.size()) > size) getDataFailed(name);
    // An empty value has no bytes to copy (and may have no storage at all).
    if (!value.data.empty()) std::memcpy(buffer, value.data.data(), value.data.size());
    return static_cast<int>(value.data.size());
}

void TRegistry::WriteBinaryData(const String& name, const void* buffer, int size) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdBinary, buffer, size);
}

// ---- TRegIniFile

TRegIniFile::TRegIniFile(const String& fileName, std::uint32_t access) : TRegistry(access), fileName_(fileName) {
    OpenKey(fileName, (access & KEY_CREATE_SUB_KEY) != 0);
}

bool TRegIniFile::withSection(const String& section, bool create, const std::function<void()>& action) {
    // Sections lie below the open key (the one named at creation), or below the root once the
    // root was changed, as the host's registry INI object does.
    const bool wasOpen = CurrentKey() != nullptr;
    const String base = wasOpen ? CurrentPath() : String();
    const String path = section.empty() ? base : (base.empty() ? String() : base + "\\") + section;
    const auto restore = [&] {
        if (wasOpen) OpenKey("\\" + base, false);
        else CloseKey();
    };
    const bool opened = create ? OpenKey("\\" + path, true) : OpenKeyReadOnly("\\" + path);
    if (!opened) {
        restore();
        return false;
    }
    try {
        action();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

String TRegIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
    String result = defaultValue;
    withSection(section, false, [&] {
        if (TRegistry::ValueExists(ident)) result = TRegistry::ReadString(ident);
    });
    return result;
}

void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    if (!withSection(section, true, [&] { TRegistry::WriteString(ident, value); })) setDataFailed(ident);
}

std::int32_t TRegIniFile::ReadInteger(const String& section, const String& ident, std::int32_t defaultValue) {
    std::int32_t result = defaultValue;
    withSection(section, false, [&] {
        const TRegDataType type = GetDataType(ident);
        if (type == rdInteger) result = TRegistry::ReadInteger(ident);
        else if (type == rdString) result = StrToIntDef(TRegistry::ReadString(ident), defaultValue);
    });
    return result;
}

void TRegIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    if (!withSection(section, true, [&] { TRegistry::WriteInteger(ident, value); })) setDataFailed(ident);
}

bool TRegIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteInteger(section, ident, value ? 1 : 0);
}

void TRegIniFile::ReadSection(const String& section, TStrings* strings) {
    strings->Clear();
    withSection(section, false, [&] { GetValueNames(strings); });
}

void TRegIniFile::ReadSections(TStrings* strings) {
    strings->Clear();
    withSection("", false, [&] { GetKeyNames(strings); });
}

void TRegIniFile::ReadSectionValues(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    withSection(section, false, [&] {
        TStringList names;
        GetValueNames(&names);
        for (int i = 0; i < names.Count(); ++i) {
            const TRegDataType type = GetDataType(names[i]);
            const String value = type == rdInteger ? IntToStr(TRegistry::ReadInteger(names[i]))
                                 : type == rdString || type == rdExpandString ? TRegistry::ReadString(names[i])
                                                                              : String();
            strings->Add(names[i] + "=" + value);
        }
    });
    strings->EndUpdate();
}

void TRegIniFile::EraseSection(const String& section) { TRegistry::DeleteKey(section); }

void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    withSection(section, false, [&] { DeleteValue(ident); });
}
