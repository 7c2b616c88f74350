/*
 * Carries out registry calls as short operations on a store in memory. A TRegistry keeps only a
 * root, a path and flags; an operation builds a StoreAccess, which takes registryLock and picks
 * the store, and then looks the key up by its path again, so a key deleted meanwhile is simply not
 * found. A change asks for StoreUse::change, checks changeable(), alters the store and saves it
 * before the locks go. TRegIniFile moves the open key to a section for one action and then back.
 * Since registryLock is not recursive, no method may call another that locks while its own
 * StoreAccess lives.
 */
#include "platform/rtl/Registry.h"

#include "platform/rtl/MachineRegistry.h"
#include "platform/rtl/RegistryFile.h"
#include "platform/rtl/RegistryLock.h"
#include "platform/rtl/RegistryStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

// The interface over the stores: the store in memory (RegistryStore.h), its text
// (RegistryText.h), the user's file (RegistryFile.h), the lock across processes (RegistryLock.h)
// and the machine's store (MachineRegistry.h).

namespace {

using namespace rtl::registry;

// Every operation works under it: the user's store as last read is the process's.
std::mutex registryLock;

// What an operation does with its store: reads it, or may change it (and holds the store's lock
// across processes from the read to the write).
enum class StoreUse { read, change };

// The store of a root for one operation, under registryLock: the user's as last read, the
// machine's read anew, any other root's empty.
class StoreAccess {
public:
    // The order matters: the process's mutex, then for a change the lock across processes, and
    // only then the user's store, so that the change starts from what was read under that lock.
    explicit StoreAccess(HKEY root, StoreUse use = StoreUse::read) : guard_(registryLock) {
        if (root == HKEY_CURRENT_USER) {
            if (use == StoreUse::change) changeLock_.emplace(userStoreFile());
            user_ = &currentUserStore();
            store_ = &user_->store;
        } else if (root == HKEY_LOCAL_MACHINE) {
            own_ = machineStore();
        }
    }
    // Only the accessor is const: a const StoreAccess still hands out a store that can be changed.
    Store* operator->() const { return store_; }
    Store& operator*() const { return *store_; }
    // The key at `path`, or noKey.
    std::uint32_t find(const String& path) const { return store_->find(path); }
    // The pointer leads into the store, so it is good only while this object holds the lock and
    // the key's values are neither added to nor erased.
    RegValue* findValue(const String& path, const String& name) const {
        const std::uint32_t key = find(path);
        return key == noKey ? nullptr : store_->findValue(key, name);
    }
    // Whether a change may be written: to the user's store, when its file is used and the
    // store's lock is held.
    bool changeable() const {
        // Access for reading has no changeLock_ and other roots have no user_, so both answer
        // false here.
        return user_ && user_->refusal.empty() && changeLock_ && changeLock_->Held();
    }
    // Writes the user's store whatever the root, so callers come here only after changeable() was
    // true.
    void save() const { saveUserStore(); }

private:
    // Declared first and so destroyed last: the lock across processes is dropped before another
    // thread can enter.
    std::lock_guard<std::mutex> guard_;
    std::optional<StoreChangeLock> changeLock_;
    UserStore* user_ = nullptr;
    Store own_;
    // Points at the empty own_ until the constructor picks the user's store, so an unknown root
    // reads as one without keys.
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

TRegistry::TRegistry(std::uint32_t access) : access_(access) {}

TRegistry::~TRegistry() = default;

// The open path belongs to the old root, so it is closed before the root changes.
void TRegistry::SetRootKey(HKEY key) {
    CloseKey();
    rootKey_ = key;
}

HKEY TRegistry::CurrentKey() const { return open_ ? rootKey_ : nullptr; }

// A key that begins with a separator counts from the root, any other from the open key: with
// Software\App open, Ui becomes Software\App\Ui, and an empty key means Software\App itself.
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
    // Where creation is allowed, the lock for changes is taken even if the key turns out to exist,
    // so that the lookup and the creation are one step for other processes. On failure the key
    // open before stays open.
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

// Sets readOnly_, which makes writable() refuse changes to values until the object opens or closes
// a key again.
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

// Makes the key without opening it: the object's open key stays as it was. A key that already
// exists counts as success, and nothing is saved for it.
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
    // An empty path is the root itself, which is not erased.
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
        // The inner block ends the lock before EndUpdate, so whatever that call sets off may use
        // the registry again. A missing key leaves the list empty.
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
    // The names are gathered before the StoreAccess below, because GetKeyNames takes registryLock
    // itself and would wait for its own thread.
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
        // One is added whatever the type, so a longest data of 4 bytes gives 5; GetDataSize adds
        // it for strings only.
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

// Only a missing value has size -1; an empty one has 0, or 1 for a string, and so exists.
bool TRegistry::ValueExists(const String& name) { return GetDataSize(name) >= 0; }

bool TRegistry::DeleteValue(const String& name) {
    if (!writable()) return false;
    const StoreAccess store(rootKey_, StoreUse::change);
    const std::uint32_t key = store.find(currentPath_);
    if (key == noKey || !store.changeable() || !store->findValue(key, name)) return false;
    std::erase_if((*store)[key].values, [&](const RegValue& v) { return AnsiSameText(v.name, name); });
    // The list of values was altered directly, so the store must be reindexed before names are
    // looked up again.
    store->reindexValues();
    store.save();
    return true;
}

void TRegistry::RenameValue(const String& oldName, const String& newName) {
    if (!writable()) setDataFailed(newName);
    const StoreAccess store(rootKey_, StoreUse::change);
    const std::uint32_t key = store.find(currentPath_);
    // A new name already in use leaves both values as they are, without an exception; a missing
    // old name is passed over in the same way.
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
    // Strings are stored without their terminator but counted with it: abc holds 3 bytes and gives
    // 4, while an integer gives its plain 4.
    return value->type == rdString || value->type == rdExpandString ? size + 1 : size;
}

namespace {

// Reads a value of the key at `path` under the lock; false when missing.
bool readValue(HKEY root, const String& path, const String& name, RegValue& out) {
    const StoreAccess store(root);
    const RegValue* value = store.findValue(path, name);
    if (!value) return false;
    // Copied out because the pointer is not good once the lock is released; callers check the type
    // and size, and may throw, without holding it.
    out = *value;
    return true;
}

// Expects writable() to have been checked by the caller. The key must exist, since only the value
// is made when missing; an existing value takes the new type along with the new data.
void writeValue(HKEY root, const String& path, const String& name, TRegDataType type, const void* data, int size) {
    const StoreAccess store(root, StoreUse::change);
    const std::uint32_t key = store.find(path);
    if (key == noKey || !store.changeable() || longerThan(name, maxValueNameLength)) setDataFailed(name);
    RegValue* value = store->findValue(key, name);
    if (!value) {
        store->addValue(key, RegValue{name, type, {}});
        // The lookup gave null, so the new value is taken from the end of the key's list, where
        // addValue has put it.
        value = &(*store)[key].values.back();
    }
    value->type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A negative size counts as 0 and stores an empty value, instead of forming a range that ends
    // before it begins.
    value->data.assign(bytes, bytes + std::max(size, 0));
    store.save();
}

} // namespace

String TRegistry::ReadString(const String& name) {
    RegValue value;
    // A missing string reads as empty, whereas a missing integer or binary value raises an
    // exception.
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
    // Copied bytewise, as the stored bytes have no promised alignment for an integer; WriteInteger
    // stores them in the same native order.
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
    // A double is kept as its raw bytes in a binary value. Fewer bytes than a double are refused
    // here, more already by ReadBinaryData.
    if (ReadBinaryData(name, &result, sizeof result) != sizeof result) invalidType(name);
    return result;
}

void TRegistry::WriteFloat(const String& name, double value) { WriteBinaryData(name, &value, sizeof value); }

int TRegistry::ReadBinaryData(const String& name, void* buffer, int size) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) getDataFailed(name);
    if (value.type != rdBinary && value.type != rdUnknown) invalidType(name);
    // Data larger than the buffer is refused whole, never cut: 10 bytes into a buffer of 8 raise
    // the exception and copy nothing.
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
    // The result is not checked: if the key cannot be opened, none is open and withSection counts
    // sections from the root.
    OpenKey(fileName, (access & KEY_CREATE_SUB_KEY) != 0);
}

bool TRegIniFile::withSection(const String& section, bool create, const std::function<void()>& action) {
    // Sections lie below the open key (the one named at creation), or below the root once the
    // root was changed, as the host's registry INI object does.
    const bool wasOpen = CurrentKey() != nullptr;
    const String base = wasOpen ? CurrentPath() : String();
    // With Software\App open, section Ui gives Software\App\Ui and an empty section gives
    // Software\App; with no key open, the section alone is the path.
    const String path = section.empty() ? base : (base.empty() ? String() : base + "\\") + section;
    const auto restore = [&] {
        // The leading separator makes resolve count from the root; without it the base would be
        // appended to the section that is open now.
        if (wasOpen) OpenKey("\\" + base, false);
        else CloseKey();
    };
    // Only a writing caller makes a missing section. For a reader it means false, with the action
    // not run, so the caller's default stands.
    const bool opened = create ? OpenKey("\\" + path, true) : OpenKeyReadOnly("\\" + path);
    if (!opened) {
        restore();
        return false;
    }
    try {
        // No StoreAccess is alive here, because the action's own registry calls each take
        // registryLock. An exception passes on only after the former key is restored.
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
        // The default stands for a missing section or value only; a value that is not a string
        // raises the invalid type exception.
        if (TRegistry::ValueExists(ident)) result = TRegistry::ReadString(ident);
    });
    return result;
}

void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    // False means that the section could not be opened or made; a failure of the write itself
    // comes as an exception out of the action.
    if (!withSection(section, true, [&] { TRegistry::WriteString(ident, value); })) setDataFailed(ident);
}

std::int32_t TRegIniFile::ReadInteger(const String& section, const String& ident, std::int32_t defaultValue) {
    std::int32_t result = defaultValue;
    withSection(section, false, [&] {
        const TRegDataType type = GetDataType(ident);
        // Checking the type first keeps other types from raising an exception. A string is parsed,
        // so 42 as text gives 42, while text that is no number, or a value of another type, gives
        // the default.
        if (type == rdInteger) result = TRegistry::ReadInteger(ident);
        else if (type == rdString) result = StrToIntDef(TRegistry::ReadString(ident), defaultValue);
    });
    return result;
}

void TRegIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    if (!withSection(section, true, [&] { TRegistry::WriteInteger(ident, value); })) setDataFailed(ident);
}

bool TRegIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    // Booleans are kept as integers: the default travels as 1 or 0, and a stored 2 also reads as
    // true.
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
    // The empty section stands for the base key, whose direct subkeys are the sections.
    withSection("", false, [&] { GetKeyNames(strings); });
}

void TRegIniFile::ReadSectionValues(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    withSection(section, false, [&] {
        // The names go into a list of their own first, since reading each value takes the lock
        // again. An integer Port of 3 becomes Port=3; a type that is neither integer nor string
        // leaves nothing after the sign.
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

// The section is resolved below the open key and the result is dropped, so a missing section is no
// error.
void TRegIniFile::EraseSection(const String& section) { TRegistry::DeleteKey(section); }

void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    withSection(section, false, [&] { DeleteValue(ident); });
}
