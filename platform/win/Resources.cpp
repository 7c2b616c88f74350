// The program's resource table: the registered tables of every library, searched newest first.
#include "platform/win/Resources.h"

#include "platform/win/SystemLibraries.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Both fields are borrowed: the array belongs to the library that registered it and must outlive
// the registration. Its address is also the key by which UnregisterResourceTable finds it.
struct EntryTable {
    const ResourceEntry* entries;
    std::size_t count;
};

struct Registry {
    std::mutex mutex;
    std::vector<EntryTable> tables;
};

// Built on first use so that tables registered by static objects of any library find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

bool isProgramModule(HMODULE module) { return !module || module == HInstance; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An id, or a name given as "#123", as a number; -1 for a real name.
long idOf(LPCSTR name) {
    // This test must come first, because an id is a small number stored in the pointer and name[0]
    // would read through it.
    if (IS_INTRESOURCE(name)) return static_cast<long>(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] != '#' || !name[1]) return -1;
    long value = 0;
    for (const char* p = name + 1; *p; ++p) {
        // Checking value before it grows keeps a long digit string from overflowing. A stray
        // character, as in "#12a", makes the whole text a real name.
        if (*p < '0' || *p > '9' || value > 0xFFFF) return -1;
        value = value * 10 + (*p - '0');
    }
    // The last digit can still pass the limit: "#65536" leaves the loop with 65536 and becomes -1,
    // while "#65535" is a valid id.
    return value <= 0xFFFF ? value : -1;
}

bool sameName(LPCSTR a, LPCSTR b) {
    const long ia = idOf(a), ib = idOf(b);
    // An id never equals a real name, since the name's side is -1. "#6" and MAKEINTRESOURCE(6)
    // both give 6 and match.
    if (ia >= 0 || ib >= 0) return ia == ib;
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    // At least one string has ended here, so they match only if both have: "ICON" against "ICONS"
    // compares 0 with 'S'.
    return *a == *b;
}

}  // namespace

HMODULE GetModuleHandle(LPCSTR moduleName) {
    if (!moduleName || SameText(moduleName, "quaymor") || SameText(moduleName, "quaymor.exe")) return HInstance;
    return win::systemLibrary(moduleName);
}

void RegisterResourceTable(const ResourceEntry* entries, std::size_t count) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.tables.push_back({entries, count});
}

void UnregisterResourceTable(const ResourceEntry* entries) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.tables, [&](const EntryTable& t) { return t.entries == entries; });
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!isProgramModule(module) || !name || !type) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto table = r.tables.rbegin(); table != r.tables.rend(); ++table)
        for (std::size_t i = 0; i < table->count; ++i) {
            // The handle returned below is the address of this entry, so nothing is allocated and
            // it stays usable only as long as the registered array exists.
            const ResourceEntry& e = table->entries[i];
            if (sameName(e.type, type) && sameName(e.name, name))
                return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e));
        }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!isProgramModule(module) || !resource) return nullptr;
    const auto* e = reinterpret_cast<const ResourceEntry*>(resource);
    // The data's own address serves as the handle, which is why LockResource can return it
    // unchanged and FreeResource has nothing to release.
    return reinterpret_cast<HGLOBAL>(const_cast<BYTE*>(e->data));
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!isProgramModule(module) || !resource) return 0;
    return static_cast<DWORD>(reinterpret_cast<const ResourceEntry*>(resource)->size);
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace {

// String `id` of its table block (16 counted UTF-16 strings per block, block id = id / 16 + 1).
bool findString(HINSTANCE instance, UINT id, std::u16string& text) {
    // For id 35 the block is 35 / 16 + 1 = 3 and the slot inside it is 35 % 16 = 3.
    HRSRC res = FindResource(instance, MAKEINTRESOURCE(static_cast<int>(id / 16 + 1)), RT_STRING);
    if (!res) return false;
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    const BYTE* end = p + SizeofResource(instance, res);
    // Joins two bytes, low byte first, so the data need not be aligned for 16-bit reads.
    auto word = [](const BYTE* q) { return static_cast<char16_t>(q[0] | (q[1] << 8)); };
    for (UINT i = 0; i < 16; ++i) {
        if (end - p < 2) return false;
        const std::size_t length = word(p);
        p += 2;
        // The length counts 16-bit units, hence the doubling. A block cut short counts as a
        // missing string instead of being read past its end.
        if (static_cast<std::size_t>(end - p) < 2 * length) return false;
        if (i == id % 16) {
            text.clear();
            for (std::size_t k = 0; k < length; ++k) text.push_back(word(p + 2 * k));
            return true;
        }
        // Strings have no index, so each earlier one must be stepped over; an empty slot takes
        // only its two length bytes.
        p += 2 * length;
    }
    return false;
}

}  // namespace

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer) return 0;
    std::u16string wide;
    if (!findString(instance, id, wide)) {
        if (bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    const String text = Utf16ToUtf8(wide);
    if (bufferMax == 0) return static_cast<int>(text.size());
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

String LoadStr(UINT id) {
    std::u16string wide;
    return findString(HInstance, id, wide) ? Utf16ToUtf8(wide) : String();
}

// ---- TResourceStream ----

TResourceStream::TResourceStream(HINSTANCE instance, const String& name, LPCSTR type) {
    initialize(instance, name.c_str(), type, name);
}

TResourceStream::TResourceStream(HINSTANCE instance, int id, LPCSTR type) {
    initialize(instance, MAKEINTRESOURCE(id), type, IntToStr(id));
}

void TResourceStream::initialize(HINSTANCE instance, LPCSTR name, LPCSTR type, const String& shown) {
    HRSRC res = FindResource(instance, name, type);
    if (!res) throw EResNotFound("Resource %s not found", {shown});
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    // The bytes are copied into the stream, which therefore no longer depends on the table once it
    // is built.
    data_.assign(bytes, bytes + SizeofResource(instance, res));
    position_ = 0;
}

std::int32_t TResourceStream::Write(const void*, std::int32_t) {
    throw EStreamError("Can't write to a read-only resource stream");
}
